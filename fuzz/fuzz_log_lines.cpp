// The line view from a station's log to its page: arbitrary bytes as a log
// that grows in two steps (its first byte says where the first ends), read
// by the follower, added to the tally and summed up as the page's data,
// which must never hold markup. (The follower and the reader of a line have
// targets of their own, log_follow and log_record, which try them faster.)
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
  LineTally tally;
  LogFollow follow;
  auto sink = [&](std::string_view line) { TallyAddLine(&tally, line); };
  fuzz::GrowStationLog(data, size, [&](const std::string& path) {
    follow.path = path;
    LogFollowPoll(&follow, sink);
  });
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
