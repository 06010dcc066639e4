#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/regular_file.h"
#include "platform/run_file_cache.h"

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

bool g_sync = true;

// The file a replacement of path replaces: a symbolic link is followed to
// its target, so that a file shared through a link stays shared. *found and
// *st: whether that name is there and what lstat says of it.
std::string TargetOf(const char* path, struct stat* st, bool* found) {
  *found = lstat(path, st) == 0;
  if (!*found || !S_ISLNK(st->st_mode)) return path;
  char* real = realpath(path, nullptr);
  if (!real) return path;  // a dangling link is replaced itself
  std::string target = real;
  free(real);
  *found = lstat(target.c_str(), st) == 0;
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
  if (!g_sync) return true;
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

const char kTempMark[] = ".new-";
const size_t kTempRandomChars = 6;  // mkstemp's XXXXXX

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a folder entry is a replacement's temporary name (of the file
// whose name starts it, when prefix is given).
bool IsTempName(const char* name, const std::string& prefix) {
  std::string n = name;
  size_t mark = n.rfind(kTempMark);
  if (mark == std::string::npos || mark == 0 || n.size() != mark + strlen(kTempMark) + kTempRandomChars) return false;
  return prefix.empty() || n.compare(0, mark, prefix) == 0;
}

void RemoveStale(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name, prefix)) continue;
    std::string path = folder + "/" + entry->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Held by a run that is still preparing or committing it: left alone.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

// A new temporary file beside target, locked; -1 (errno set) when none can
// be made. A stale-file sweep of another run may take a new name in the
// moment before its lock, so the name is checked to be still this file's.
int CreateLockedTemp(const std::string& target, std::vector<char>* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string temp = target + kTempMark + std::string(kTempRandomChars, 'X');
    name->assign(temp.begin(), temp.end());
    name->push_back('\0');
    int fd = mkostemp(name->data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat mine, there;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && stat(name->data(), &there) == 0 &&
        mine.st_ino == there.st_ino && mine.st_dev == there.st_dev)
      return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// ownerOnly: the new file is readable and writable by its owner only,
// whatever the mode of the file it replaces. followLinks: a symbolic link at
// path is followed to its target; otherwise the link itself is replaced.
bool Prepare(const char* path, const void* data, size_t size, PreparedFile* out, std::string* why, bool ownerOnly,
             bool followLinks = true) {
  out->target[0] = '\0';
  out->temp[0] = '\0';
  out->lock = -1;
  struct stat old;
  bool exists;
  std::string target;
  if (followLinks) {
    target = TargetOf(path, &old, &exists);
  } else {
    target = path;
    exists = lstat(path, &old) == 0;
  }
  if (exists && S_ISLNK(old.st_mode)) exists = false;  // a link (dangling, or not followed) is replaced itself
  if (exists && !S_ISREG(old.st_mode)) {
    *why = target + ": " + (S_ISDIR(old.st_mode) ? "is a folder" : "is not a plain file");
    return false;
  }
  if (!Copy(out->target, sizeof out->target, target) ||
      target.size() + strlen(kTempMark) + kTempRandomChars + 1 > sizeof out->temp) {
    *why = target + ": the path is too long";
    return false;
  }
  // What an earlier run of this file left behind goes before a new one comes.
  if (g_sync) RemoveStale(FolderOf(target), BaseOf(target));
  std::vector<char> name;
  int fd = CreateLockedTemp(target, &name);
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
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fchmod(fd, mode) == 0 &&
            (!g_sync || fsync(fd) == 0);
  if (!ok) {
    *why = target + ": cannot write the new content: " + strerror(errno);
    unlink(name.data());
    close(fd);
    return false;
  }
  // The descriptor stays open, holding the lock, until the rename or the
  // abandon.
  Copy(out->temp, sizeof out->temp, name.data());
  out->lock = fd;
  return true;
}

void ReleaseLock(PreparedFile* prepared) {
  if (prepared->lock >= 0) close(prepared->lock);
  prepared->lock = -1;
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
  prepared->temp[0] = '\0';
  ReleaseLock(prepared);
  return SyncFolder(FolderOf(prepared->target), why);
}

void AbandonFileReplace(PreparedFile* prepared) {
  // A zero-filled record was never prepared: its lock field is no descriptor.
  if (prepared->temp[0] != '\0') {
    unlink(prepared->temp);
    ReleaseLock(prepared);
  }
  prepared->temp[0] = '\0';
}

namespace {

bool PrepareAndCommit(const char* path, const void* data, size_t size, std::string* why, bool ownerOnly,
                      bool followLinks) {
  std::string reason;
  PreparedFile prepared;
  bool ok = Prepare(path, data, size, &prepared, &reason, ownerOnly, followLinks) &&
            CommitFileReplace(&prepared, &reason);
  if (!ok && why) *why = reason;
  return ok;
}

}  // namespace

bool ReplaceFileContent(const char* path, const void* data, size_t size, std::string* why) {
  return PrepareAndCommit(path, data, size, why, false, true);
}

bool ReplaceOutputFile(const char* path, const void* data, size_t size, std::string* why) {
  return PrepareAndCommit(path, data, size, why, false, false);
}

bool ReplacePrivateFileContent(const char* path, const void* data, size_t size, std::string* why) {
  return PrepareAndCommit(path, data, size, why, true, false);
}

void RemoveStaleReplacements(const char* folder) { RemoveStale(folder, ""); }

void SetFileReplaceSync(bool sync) { g_sync = sync; }

namespace {

bool ReadAll(FILE* file, std::string* content) {
  content->clear();
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) content->append(buffer, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

}  // namespace

bool ReadWholeFile(const char* path, std::string* content) {
  FILE* file = fopen(path, "rb");
  return file && ReadAll(file, content);
}

FILE* OpenRegularFileForReading(const char* path) {
  struct stat st;
  if (!StatRegularFile(path, &st)) return nullptr;
  int fd = OpenStatedRegularFile(path, &st);
  if (fd < 0) return nullptr;
  if (fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

bool ReadWholeRegularFile(const char* path, std::string* content) {
  RunFileContent read;
  if (!ReadRegularFileNow(path, &read, SIZE_MAX) || read.readError) return false;
  *content = std::move(read.bytes);
  return true;
}

unsigned long FileLinkCount(const char* path) {
  struct stat st;
  // A folder's links are its subfolders, not names of one file.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<unsigned long>(st.st_nlink) : 0;
}

bool FileIsWritable(const char* path, std::string* why) {
  struct stat st;
  return stat(path, &st) != 0 || FileIsWritable(path, st, why);
}

bool FileIsWritable(const char* path, const struct stat& st, std::string* why) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path, W_OK) != 0) {
    *why = std::string(path) + ": is read-only";
    return false;
  }
  return true;
}
