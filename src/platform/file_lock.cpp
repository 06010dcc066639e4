#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace {

// Between two tries: short against a holder's run of tens of milliseconds.
const long kPollNs = 10 * 1000 * 1000;

unsigned long long NowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<unsigned long long>(t.tv_sec) * 1000u + static_cast<unsigned long long>(t.tv_nsec) / 1000000u;
}

bool TryLock(int fd) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool SameFile(int fd, const char* path) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && stat(path, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

FileLockResult LockFileExclusive(const char* path, unsigned waitMs, FILE_LOCK* lock, std::string* why,
                                 void (*onWait)(const char* path)) {
  UnlockFile(lock);
  const unsigned long long deadline = NowMs() + waitMs;
  bool told = false;
  for (;;) {
    int fd = open(path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return FILE_LOCK_NOT_WRITABLE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return FILE_LOCK_NOT_WRITABLE;
    }
    if (TryLock(fd)) {
      if (SameFile(fd, path)) {
        lock->held = true;
        lock->fd = fd;
        return FILE_LOCK_TAKEN;
      }
      // Replaced while this station waited: lock the file the path names now.
      close(fd);
      if (NowMs() >= deadline) return FILE_LOCK_BUSY;
      continue;
    }
    int error = errno;
    close(fd);
    if (error != EAGAIN && error != EACCES) {
      *why = strerror(error);
      return FILE_LOCK_UNSUPPORTED;
    }
    if (PlatStopSignal() != 0) return FILE_LOCK_STOPPED;
    if (NowMs() >= deadline) return FILE_LOCK_BUSY;
    if (!told && onWait) onWait(path);
    told = true;
    struct timespec pause = {0, kPollNs};
    nanosleep(&pause, nullptr);  // a stop signal cuts it short; looked at above
  }
}

void UnlockFile(FILE_LOCK* lock) {
  if (!lock->held) return;
  close(lock->fd);  // closing the last descriptor of the open file releases its lock
  lock->held = false;
  lock->fd = -1;
}
