// Following a log file while stations append to it, as `tail -F` does: the
// file may grow, be rotated (renamed away and made anew), be truncated, or
// end in a line a station is still writing. Only whole lines are handed on.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// After a rotation the old file is still read for this many looks: a
// station that opened the log before the rename writes its line there.
constexpr int LOG_ROTATION_GRACE_POLLS = 20;

// One file of a followed log: the one the path names, or the one it named
// before a rotation.
struct LogFile {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t offset = 0;
  std::string partial;    // the start of a line not yet ended
  bool overlong = false;  // the line being read is past LOG_LINE_MAX: skipped to its end
  std::string tail;       // the last bytes read, to tell a file rewritten from the top
};

struct LogFollow {
  std::string path;
  LogFile current;
  LogFile previous;        // the rotated file, read for a few more looks
  int previousPolls = 0;
  std::string problem;     // why the file cannot be read now; empty while it can
  long long lines = 0;     // whole lines handed on
  long long lost = 0;      // lines cut short: overlong, or torn by a rotation or truncation
};

// Called for each whole line (without its line feed).
using LogLineSink = std::function<void(std::string_view line)>;

// Reads what was added since the last call and hands on each whole line; a
// line that can never be whole (too long, torn off by a truncation or a
// rotation) counts in lost. A missing or unreadable file is no error: it
// is tried again on the next call, with the reason in problem.
void LogFollowPoll(LogFollow* follow, const LogLineSink& sink);
// The end: a line left without its line feed is torn, and counts as lost.
void LogFollowFinish(LogFollow* follow);
void LogFollowClose(LogFollow* follow);
