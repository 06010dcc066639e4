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

void Lose(LogFollow* f) {
  if (!f->partial.empty() || f->overlong) ++f->lost;
  f->partial.clear();
  f->overlong = false;
}

bool Open(LogFollow* f) {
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
  f->fd = fd;
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->offset = 0;
  f->tail.clear();
  f->problem.clear();
  return true;
}

void Take(LogFollow* f, const char* data, size_t n, const LogLineSink& sink) {
  size_t at = 0;
  while (at < n) {
    const char* nl = static_cast<const char*>(memchr(data + at, '\n', n - at));
    size_t end = nl ? static_cast<size_t>(nl - data) : n;
    if (!f->overlong) {
      if (f->partial.size() + (end - at) > LOG_LINE_MAX) {
        f->overlong = true;
        f->partial.clear();
      } else {
        f->partial.append(data + at, end - at);
      }
    }
    if (!nl) break;
    if (f->overlong) {
      ++f->lost;
      f->overlong = false;
    } else {
      std::string_view line = f->partial;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++f->lines;
      sink(line);
      f->partial.clear();
    }
    at = end + 1;
  }
}

// Reads the open file from the offset to its end.
void ReadToEnd(LogFollow* f, const LogLineSink& sink) {
  static thread_local char buffer[kChunk];
  for (;;) {
    ssize_t n = pread(f->fd, buffer, sizeof buffer, f->offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) f->problem = std::string("cannot be read: ") + strerror(errno);
      return;
    }
    f->offset += n;
    size_t keep = std::min(kTail, static_cast<size_t>(n));
    f->tail = (f->tail + std::string(buffer + n - keep, keep));
    if (f->tail.size() > kTail) f->tail.erase(0, f->tail.size() - kTail);
    Take(f, buffer, static_cast<size_t>(n), sink);
  }
}

// Whether the file no longer holds what was read of it: shorter than the
// offset, or other bytes just before it.
bool Rewritten(LogFollow* f) {
  struct stat st;
  if (fstat(f->fd, &st) != 0) return false;
  if (st.st_size < f->offset) return true;
  if (f->tail.empty()) return false;
  char now[kTail];
  ssize_t n = pread(f->fd, now, f->tail.size(), f->offset - static_cast<off_t>(f->tail.size()));
  return n == static_cast<ssize_t>(f->tail.size()) && memcmp(now, f->tail.data(), f->tail.size()) != 0;
}

}  // namespace

void LogFollowPoll(LogFollow* f, const LogLineSink& sink) {
  if (f->fd < 0 && !Open(f)) return;
  if (Rewritten(f)) {
    // Truncated (or copied away and emptied): it starts again from the top.
    Lose(f);
    f->offset = 0;
    f->tail.clear();
  }
  ReadToEnd(f, sink);
  // Rotated: the path names another file now. What the old one held is
  // read; the new one is read from its start.
  struct stat now;
  if (stat(f->path.c_str(), &now) == 0 && (now.st_dev != f->dev || now.st_ino != f->ino)) {
    Lose(f);
    LogFollowClose(f);
    if (Open(f)) ReadToEnd(f, sink);
  }
}

void LogFollowFinish(LogFollow* f) { Lose(f); }

void LogFollowClose(LogFollow* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
}
