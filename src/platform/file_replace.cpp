/*
 * Swaps a file's content by writing a complete temporary file beside the target and renaming it
 * over the target. Prepare resolves links, writes, sets the mode and syncs; CommitFileReplace
 * renames and then syncs the folder; AbandonFileReplace unlinks instead. The steps share only a
 * PreparedFile, in which a non-empty temp means that a file is waiting. The one-step functions
 * chain both halves, and two helpers read a file and test whether it may be changed.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Refuses instead of cutting short, since a truncated path would name another file. The terminator
// counts: 1023 characters fit in 1024 bytes.
bool Copy(char* to, size_t size, const std::string& from) {
  if (from.size() + 1 > size) return false;
  memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

// "a.bin" gives ".", "/a.bin" gives "/" and "/d/a.bin" gives "/d".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a replacement of path replaces: a symbolic link is followed to
// its target, so that a file shared through a link stays shared.
std::string TargetOf(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path, nullptr);
  if (!real) return path;  // a dangling link is replaced itself
  std::string target = real;
  free(real);
  return target;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for the caller's message.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncFolder(const std::string& folder, std::string* why) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    *why = folder + ": " + strerror(errno);
    return false;
  }
  // A file system that cannot sync a folder has nothing to sync there.
  bool ok = fsync(fd) == 0 || errno == EINVAL;
  if (!ok) *why = folder + ": " + strerror(errno);
  close(fd);
  return ok;
}

// ownerOnly: the new file is readable and writable by its owner only,
// whatever the mode of the file it replaces.
bool Prepare(const char* path, const void* data, size_t size, PreparedFile* out, std::string* why, bool ownerOnly) {
  // Emptied before the first check, so that after any failure a commit is refused and an abandon
  // does nothing.
  out->target[0] = '\0';
  out->temp[0] = '\0';
  std::string target = TargetOf(path);
  struct stat old;
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    *why = target + ": " + (S_ISDIR(old.st_mode) ? "is a folder" : "is not a plain file");
    return false;
  }
  // It has to be in the target's folder because rename cannot cross file systems.
  std::string temp = target + ".new-XXXXXX";
  // The temporary name is 11 characters longer than the target, so a target may have at most 1012.
  // Checking before the file is created means the later copy into out->temp cannot fail.
  if (!Copy(out->target, sizeof out->target, target) || temp.size() + 1 > sizeof out->temp) {
    *why = target + ": the path is too long";
    return false;
  }
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *why = FolderOf(target) + ": cannot create a file there: " + strerror(errno);
    return false;
  }
  mode_t mode;
  if (ownerOnly) {
    mode = 0600;
  } else if (exists) {
    mode = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives a new
    // file mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly. The sync comes
  // before any rename, so that the target's name does not reach content that is not yet on disk.
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // Kept because close may overwrite the errno of the step that failed.
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    *why = target + ": cannot write the new content: " + strerror(error ? error : errno);
    unlink(name.data());
    return false;
  }
  Copy(out->temp, sizeof out->temp, name.data());
  return true;
}

}  // namespace

bool PrepareFileReplace(const char* path, const void* data, size_t size, PreparedFile* out, std::string* why) {
  return Prepare(path, data, size, out, why, false);
}

bool CommitFileReplace(PreparedFile* prepared, std::string* why) {
  if (prepared->temp[0] == '\0') {
    *why = std::string(prepared->target) + ": nothing prepared";
    return false;
  }
  if (rename(prepared->temp, prepared->target) != 0) {
    *why = std::string(prepared->target) + ": cannot be replaced: " + strerror(errno);
    AbandonFileReplace(prepared);
    return false;
  }
  // The temporary name no longer exists, so a later abandon must not unlink it. If the folder sync
  // then fails, the result is false although the new content is already in place.
  prepared->temp[0] = '\0';
  return SyncFolder(FolderOf(prepared->target), why);
}

void AbandonFileReplace(PreparedFile* prepared) {
  if (prepared->temp[0] != '\0') unlink(prepared->temp);
  prepared->temp[0] = '\0';
}

namespace {

bool PrepareAndCommit(const char* path, const void* data, size_t size, std::string* why, bool ownerOnly) {
  std::string reason;
  PreparedFile prepared;
  bool ok = Prepare(path, data, size, &prepared, &reason, ownerOnly) && CommitFileReplace(&prepared, &reason);
  if (!ok && why) *why = reason;
  return ok;
}

}  // namespace

bool ReplaceFileContent(const char* path, const void* data, size_t size, std::string* why) {
  return PrepareAndCommit(path, data, size, why, false);
}

bool ReplacePrivateFileContent(const char* path, const void* data, size_t size, std::string* why) {
  return PrepareAndCommit(path, data, size, why, true);
}

bool ReadWholeFile(const char* path, std::string* content) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  content->clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) content->append(buffer, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. After an error,
  // content holds the part read so far.
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool FileIsWritable(const char* path, std::string* why) {
  struct stat st;
  if (stat(path, &st) != 0) return true;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path, W_OK) != 0) {
    *why = std::string(path) + ": is read-only";
    return false;
  }
  return true;
}
