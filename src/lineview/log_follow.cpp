#include "lineview/log_follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lineview/log_record.h"

namespace {

// One read's worth; a backlog of a long log is read in such steps.
constexpr size_t kChunk = 256 * 1024;
// The bytes before the offset that must still be there: a file truncated
// and written again past the offset between two looks has other bytes there.
constexpr size_t kTail = 64;

void Lose(LogFollow* f, LogFile* file) {
  if (!file->partial.empty() || file->overlong) ++f->lost;
  file->partial.clear();
  file->overlong = false;
}

void CloseFile(LogFile* file) {
  if (file->fd >= 0) close(file->fd);
  *file = LogFile{};
}

bool Open(LogFollow* f, LogFile* file) {
  int fd = open(f->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    f->problem = std::string("cannot be opened: ") + strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    f->problem = "is not a plain file";
    close(fd);
    return false;
  }
  *file = LogFile{};
  file->fd = fd;
  file->dev = st.st_dev;
  file->ino = st.st_ino;
  f->problem.clear();
  return true;
}

void Take(LogFollow* f, LogFile* file, const char* data, size_t n, const LogLineSink& sink) {
  size_t at = 0;
  while (at < n) {
    const char* nl = static_cast<const char*>(memchr(data + at, '\n', n - at));
    size_t end = nl ? static_cast<size_t>(nl - data) : n;
    if (!file->overlong) {
      if (file->partial.size() + (end - at) > LOG_LINE_MAX) {
        file->overlong = true;
        file->partial.clear();
      } else {
        file->partial.append(data + at, end - at);
      }
    }
    if (!nl) break;
    if (file->overlong) {
      ++f->lost;
      file->overlong = false;
    } else {
      std::string_view line = file->partial;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++f->lines;
      sink(line);
      file->partial.clear();
    }
    at = end + 1;
  }
}

// Reads the open file from the offset to its end.
void ReadToEnd(LogFollow* f, LogFile* file, const LogLineSink& sink) {
  static thread_local char buffer[kChunk];
  for (;;) {
    ssize_t n = pread(file->fd, buffer, sizeof buffer, file->offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) f->problem = std::string("cannot be read: ") + strerror(errno);
      return;
    }
    file->offset += n;
    size_t keep = std::min(kTail, static_cast<size_t>(n));
    file->tail.append(buffer + n - keep, keep);
    if (file->tail.size() > kTail) file->tail.erase(0, file->tail.size() - kTail);
    Take(f, file, buffer, static_cast<size_t>(n), sink);
  }
}

// Whether the file no longer holds what was read of it: shorter than the
// offset, or other bytes just before it.
bool Rewritten(const LogFile* file) {
  struct stat st;
  if (fstat(file->fd, &st) != 0) return false;
  if (st.st_size < file->offset) return true;
  if (file->tail.empty()) return false;
  char now[kTail];
  ssize_t n = pread(file->fd, now, file->tail.size(), file->offset - static_cast<off_t>(file->tail.size()));
  return n == static_cast<ssize_t>(file->tail.size()) && memcmp(now, file->tail.data(), file->tail.size()) != 0;
}

}  // namespace

void LogFollowPoll(LogFollow* f, const LogLineSink& sink) {
  if (f->previous.fd >= 0) {
    ReadToEnd(f, &f->previous, sink);
    if (--f->previousPolls <= 0) {
      Lose(f, &f->previous);
      CloseFile(&f->previous);
    }
  }
  if (f->current.fd < 0 && !Open(f, &f->current)) return;
  if (Rewritten(&f->current)) {
    // Truncated (or copied away and emptied): it starts again from the top.
    Lose(f, &f->current);
    f->current.offset = 0;
    f->current.tail.clear();
  }
  ReadToEnd(f, &f->current, sink);
  // Rotated: the path names another file now. The new one is read from its
  // start; the old one a while longer, for the lines still on their way.
  struct stat now;
  if (stat(f->path.c_str(), &now) == 0 && (now.st_dev != f->current.dev || now.st_ino != f->current.ino)) {
    if (f->previous.fd >= 0) {
      Lose(f, &f->previous);
      CloseFile(&f->previous);
    }
    f->previous = f->current;
    f->previousPolls = LOG_ROTATION_GRACE_POLLS;
    f->current = LogFile{};
    if (Open(f, &f->current)) ReadToEnd(f, &f->current, sink);
  }
}

void LogFollowFinish(LogFollow* f) {
  Lose(f, &f->previous);
  Lose(f, &f->current);
}

void LogFollowClose(LogFollow* f) {
  CloseFile(&f->previous);
  CloseFile(&f->current);
}
