// The line view's follower of a station's log: arbitrary bytes as a log that
// grows in two steps (its first byte says where the first ends), every whole
// line handed on once and exactly as written, whatever the lines hold.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "lineview/log_follow.h"
#include "lineview/log_record.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  // The lines as written: what ends in a line feed, without it (and without
  // a carriage return before it); longer ones are lost, never cut.
  size_t at = 0;
  long long expectedLost = 0;
  std::vector<std::string_view> expected;
  for (size_t nl; (nl = log.find('\n', at)) != std::string_view::npos; at = nl + 1) {
    std::string_view line = log.substr(at, nl - at);
    if (line.size() > LOG_LINE_MAX) {
      ++expectedLost;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    expected.push_back(line);
  }
  size_t seen = 0;
  LogFollow follow;
  auto sink = [&](std::string_view line) {
    if (seen >= expected.size() || line != expected[seen]) abort();
    ++seen;
  };
  fuzz::GrowStationLog(data, size, [&](const std::string& path) {
    follow.path = path;
    LogFollowPoll(&follow, sink);
  });
  LogFollowFinish(&follow);
  LogFollowClose(&follow);
  if (seen != expected.size()) abort();
  if (follow.lines != static_cast<long long>(seen)) abort();
  // The end without a line feed is a line still being written: lost at the finish.
  if (follow.lost != expectedLost + (at < size ? 1 : 0)) abort();
  return 0;
}
