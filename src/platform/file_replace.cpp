#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool WriteAndRename(const char* path, const void* data, size_t size, bool ownerOnly) {
  std::string temp = std::string(path) + ".new-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  struct stat old;
  mode_t mode = 0644;
  if (ownerOnly) {
    mode = 0600;
  } else if (stat(path, &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(name.data(), path) == 0;
  if (!ok) unlink(name.data());
  return ok;
}

}  // namespace

bool ReplaceFileContent(const char* path, const void* data, size_t size) {
  return WriteAndRename(path, data, size, false);
}

bool ReplacePrivateFileContent(const char* path, const void* data, size_t size) {
  return WriteAndRename(path, data, size, true);
}

bool ReadWholeFile(const char* path, std::string* content) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  content->clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) content->append(buffer, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}
