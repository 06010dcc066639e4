// The line view from a station's log to its page: arbitrary bytes as a log
// that grows in two steps (its first byte says where the first ends), read
// by the follower, added to the tally and summed up as the page's data,
// which must never hold markup. (The follower and the reader of a line have
// targets of their own, log_follow and log_record, which try them faster.)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "lineview/line_page.h"
#include "lineview/line_summary.h"
#include "lineview/line_tally.h"
#include "lineview/log_follow.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One log file for every input, emptied each time: the follower opens it
  // by name as a station's log.
  static const std::string path = fuzz::InputFolder() + "/station.log";
  static const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, 0) != 0) abort();
  size_t first = size > 0 ? data[0] * size / 256 : 0;
  LineTally tally;
  LogFollow follow;
  follow.path = path;
  auto sink = [&](std::string_view line) { TallyAddLine(&tally, line); };
  if (pwrite(fd, data, first, 0) != static_cast<ssize_t>(first)) abort();
  LogFollowPoll(&follow, sink);
  if (pwrite(fd, data + first, size - first, static_cast<off_t>(first)) != static_cast<ssize_t>(size - first)) abort();
  LogFollowPoll(&follow, sink);
  LogFollowFinish(&follow);
  LogFollowClose(&follow);

  LineSummaryInput in;
  in.tally = &tally;
  in.nowMs = 1767225600000LL;
  in.shiftStartMs = in.nowMs - 8 * 3600 * 1000LL;
  std::string json = LineJsonForHtml(LineSummary(in));
  if (json.find_first_of("<>&") != std::string::npos) abort();
  return 0;
}
