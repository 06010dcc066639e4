#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool StatRegularFile(const char* path, struct stat* st) {
  if (stat(path, st) != 0) return false;
  if (S_ISREG(st->st_mode)) return true;
  errno = EINVAL;
  return false;
}

int OpenStatedRegularFile(const char* path, struct stat* st) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}
