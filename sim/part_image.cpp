// Part images and atomic file replacement.
#include "sim/part_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

PartImage::PartImage(size_t size) : bytes_(size, 0xFF) {}

bool PartImage::Load(const std::string& path, std::string* error) {
  // Recorded before the file is looked at, so a part whose image is missing can still be saved to
  // this path later.
  path_ = path;
  written_ = false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // a missing image is a blank part
    *error = path + ": cannot be read: " + strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path + ": " + (S_ISDIR(st.st_mode) ? "is a folder" : "is not a plain file") + ", not an image file";
    return false;
  }
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) {
    *error = path + ": cannot be read: " + strerror(errno);
    return false;
  }
  std::vector<uint8_t> content;
  uint8_t buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) content.insert(content.end(), buffer, buffer + n);
  bool failed = ferror(in) != 0;
  fclose(in);
  if (failed) {
    *error = path + ": cannot be read";
    return false;
  }
  // Checked before bytes_ is touched: a refused file leaves the content as it was, and the part
  // never changes size.
  if (content.size() != bytes_.size()) {
    *error = path + ": holds " + std::to_string(content.size()) + " bytes, the part holds " +
             std::to_string(bytes_.size());
    return false;
  }
  bytes_ = std::move(content);
  return true;
}

void PartImage::Set(size_t index, uint8_t value) {
  // Writing the value already there does not count as a change. Once set, the flag stays set even
  // if a later write restores the old byte.
  if (bytes_[index] != value) written_ = true;
  bytes_[index] = value;
}

bool PartImage::SaveIfWritten(std::string* error) const {
  // A blank part that was never changed therefore creates no file.
  if (!written_ || path_.empty()) return true;
  return WriteFileAtomically(path_, std::string(bytes_.begin(), bytes_.end()), error);
}

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error) {
  // mkstemp replaces the six X characters in place, hence the writable, null-terminated copy.
  // Staying in the target's folder keeps the rename within one directory.
  std::string temp = path + ".tmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = path + ": cannot create a temporary file: " + strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      // A signal interrupted the call before any byte was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      *error = path + ": write failed: " + strerror(errno);
      close(fd);
      unlink(name.data());
      return false;
    }
    // write may take fewer bytes than asked; the loop goes on from there.
    done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable and writable by its owner only; this lets others read the
  // image too.
  fchmod(fd, 0644);
  // The descriptor is closed whether or not the sync took.
  const bool synced = fsync(fd) == 0;
  // Saved at once because close may overwrite errno.
  const int syncError = errno;
  const bool closed = close(fd) == 0;
  if (!synced || !closed) {
    *error = path + ": write failed: " + strerror(synced ? errno : syncError);
    unlink(name.data());
    return false;
  }
  // The old file stays untouched until this point, so each earlier failure only has to remove the
  // temporary one.
  if (rename(name.data(), path.c_str()) != 0) {
    *error = path + ": cannot be replaced: " + strerror(errno);
    unlink(name.data());
    return false;
  }
  return true;
}

}  // namespace sim
