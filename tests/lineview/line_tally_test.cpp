// The line view's tally: which lines are boards, retries and first passes,
// the summary's figures, and memory that stays bounded however long the log.
#include <malloc.h>

#include <gtest/gtest.h>

#include "lineview/line_summary.h"
#include "lineview/line_tally.h"
#include "lineview/line_view_harness.h"

namespace {

using linetest::LogLine;
using linetest::MinutesAgo;
using linetest::LoggedRun;

void Add(LineTally* t, const LoggedRun& r) {
  std::string line = LogLine(r);
  line.pop_back();
  TallyAddLine(t, line);
}

LoggedRun At(const std::string& host, double minutesAgo, int status, const std::string& before = "02:00:00:00:00:01") {
  LoggedRun r;
  r.host = host;
  r.timeMs = MinutesAgo(minutesAgo);
  r.status = status;
  r.before = before;
  if (status == 0) r.mac = "02:C0:DE:30:00:01";
  return r;
}

nlohmann::json SummaryOf(const LineTally& t, long long shiftStartMs) {
  LineSummaryInput in;
  in.tally = &t;
  in.nowMs = linetest::NowMs();
  in.shiftStartMs = shiftStartMs;
  return nlohmann::json::parse(LineSummary(in).dump());
}

using linetest::StationIn;

// A: a pass, then a failure retried to a pass. B: a board that fails twice
// and is set aside, then the next board (another identity) passes. C: the
// flash and eFuse lines of /flash /efuse, one board whose eFuse failed and
// one that passed. Lines that only read, and junk, are no boards.
TEST(LineTally, BoardsRetriesAndFirstPasses) {
  LineTally t;
  Add(&t, At("A", 50, 0));
  Add(&t, At("A", 45, 1));
  Add(&t, At("A", 44, 0));
  Add(&t, At("B", 40, 21));
  Add(&t, At("B", 39, 21));
  Add(&t, At("B", 35, 0, "02:00:00:00:00:02"));
  LoggedRun flash = At("C", 30, 0, "02:00:00:00:00:07");
  flash.mode = "flash";
  flash.action = "WriteFlash";
  LoggedRun efuse = flash;
  efuse.mode = "efuse";
  efuse.action = "WriteEEPROM";
  efuse.status = 51;
  efuse.mac.clear();
  Add(&t, flash);
  Add(&t, efuse);
  flash.before = efuse.before = "02:00:00:00:00:08";
  flash.timeMs = efuse.timeMs = MinutesAgo(20);
  efuse.status = 0;
  Add(&t, flash);
  Add(&t, efuse);
  LoggedRun read = At("A", 10, 0);
  read.action = "ReadEEPROM";
  Add(&t, read);
  TallyAddLine(&t, "not json");
  TallyAddLine(&t, "{\"host\": \"A\", \"status\": 0}");  // no time
  TallyAddLine(&t, "   ");

  EXPECT_EQ(t.counts.boards, 6);
  EXPECT_EQ(t.counts.passed, 4);
  EXPECT_EQ(t.counts.firstPass, 3);
  EXPECT_EQ(t.otherLines, 1);
  EXPECT_EQ(t.unreadable, 2);

  auto s = SummaryOf(t, MinutesAgo(120));
  EXPECT_EQ(s["boards"], 6);
  EXPECT_DOUBLE_EQ(s["first_pass_yield"].get<double>(), 0.5);
  EXPECT_EQ(s["shift"]["boards"], 6);
  EXPECT_EQ(s["shift"]["passed"], 4);
  EXPECT_EQ(s["last_hour"]["boards"], 6);
  struct Expect {
    const char* host;
    int boards, passed;
    double fpy;
    const char* verdict;
  };
  for (const Expect& e : {Expect{"A", 2, 2, 0.5, "PASS"}, Expect{"B", 2, 1, 0.5, "PASS"},
                          Expect{"C", 2, 1, 0.5, "PASS"}}) {
    SCOPED_TRACE(e.host);
    const auto& st = StationIn(s, e.host);
    EXPECT_EQ(st["boards"], e.boards);
    EXPECT_EQ(st["passed"], e.passed);
    EXPECT_DOUBLE_EQ(st["first_pass_yield"].get<double>(), e.fpy);
    EXPECT_EQ(st["last"]["verdict"], e.verdict);
    EXPECT_EQ(st["state"], "idle");  // the last board is older than five minutes
  }
  ASSERT_EQ(s["failures"].size(), 3u);
  EXPECT_EQ(s["failures"][0]["status"], 21);
  EXPECT_EQ(s["failures"][0]["count"], 2);
  EXPECT_EQ(s["failures"][0]["name"], "flash verify failed");
  EXPECT_EQ(s["last_failures"].size(), 4u);
  EXPECT_EQ(s["last_failures"][0]["station"], "C");
}

// The shift and the last hour count only their own boards; the chart has
// one bucket per ten minutes of the shift for each station.
TEST(LineTally, ShiftLastHourAndChart) {
  LineTally t;
  Add(&t, At("A", 200, 0));  // before the shift
  Add(&t, At("A", 90, 0));
  Add(&t, At("A", 30, 0, "02:00:00:00:00:05"));
  Add(&t, At("B", 2, 3));
  auto s = SummaryOf(t, MinutesAgo(120));
  EXPECT_EQ(s["boards"], 4);
  EXPECT_EQ(s["shift"]["boards"], 3);
  EXPECT_EQ(s["last_hour"]["boards"], 2);
  EXPECT_EQ(StationIn(s, "A")["boards_per_hour"], 1);
  EXPECT_EQ(StationIn(s, "B")["state"], "active");
  EXPECT_EQ(StationIn(s, "B")["last"]["verdict"], "FAIL");
  const auto& chart = s["chart"];
  EXPECT_EQ(chart["bucket_minutes"], 10);
  long long buckets = chart["buckets"];
  EXPECT_GE(buckets, 12);
  EXPECT_LE(buckets, 14);
  for (const auto& series : chart["series"]) {
    ASSERT_EQ(static_cast<long long>(series["counts"].size()), buckets);
    long long sum = 0;
    for (const auto& v : series["counts"]) sum += v.get<long long>();
    EXPECT_EQ(sum, series["host"] == "A" ? 2 : 1) << series["host"];
  }
}

// The identities left of a configuration file come from the newest line
// that says them; their time left is at the last hour's rate.
TEST(LineTally, IdentitiesLeftAndTheirOutlook) {
  struct Case {
    long long left;
    int takenLastHour;
    const char* level;
  };
  for (const Case& c : {Case{1000, 10, "ok"}, Case{50, 10, "amber"}, Case{5, 10, "red"}, Case{0, 1, "red"},
                        Case{40, 0, "ok"}}) {
    SCOPED_TRACE(c.left);
    LineTally t;
    for (int k = 0; k < c.takenLastHour; ++k) {
      LoggedRun r = At("A", 50 - k, 0, "02:00:00:00:10:" + std::to_string(10 + k));
      r.identityState = "used";
      r.identityMac = r.mac;
      r.left = c.left + (c.takenLastHour - k);
      Add(&t, r);
    }
    LoggedRun last = At("A", c.takenLastHour ? 1 : 200, 7);
    last.identityState = "returned";
    last.left = c.left;
    Add(&t, last);
    auto s = SummaryOf(t, MinutesAgo(300));
    ASSERT_EQ(s["identities_left"].size(), 1u);
    const auto& id = s["identities_left"][0];
    EXPECT_EQ(id["source"], "F3.cfg");
    EXPECT_EQ(id["left"], c.left);
    EXPECT_EQ(id["level"], c.level);
    if (c.takenLastHour > 0 && c.left > 0) {
      EXPECT_NEAR(id["hours_left"].get<double>(), static_cast<double>(c.left) / c.takenLastHour, 1e-9);
    }
  }
}

// Made-up hosts and statuses are pooled past their bounds, and a million
// lines take no more memory than the first ten thousand.
TEST(LineTally, AMillionLinesInBoundedMemory) {
  // The bound the tally keeps to, whatever the log: stations, statuses,
  // sources and the recent boards are all capped.
  constexpr size_t kBoundBytes = 8u << 20;
  size_t start = mallinfo2().uordblks;
  auto tally = std::make_unique<LineTally>();
  long long base = MinutesAgo(600);
  char line[512];
  size_t afterWarmUp = 0;
  const int kLines = 1000000;
  for (int k = 0; k < kLines; ++k) {
    long long ms = base + k * 30LL;
    time_t s = static_cast<time_t>(ms / 1000);
    struct tm utc;
    gmtime_r(&s, &utc);
    char when[32];
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &utc);
    int status = k % 17 == 0 ? k % 400 : 0;
    snprintf(line, sizeof line,
             "{\"time\": \"%s.%03lldZ\", \"host\": \"station%d\", \"pci\": \"01:00.%d\", \"model\": \"VXF3\","
             " \"mode\": \"eeprom\", \"action\": \"WriteEEPROM\", \"before\": {\"mac\": \"02:00:00:%02X:%02X:%02X\"},"
             " \"after\": {\"mac\": \"02:C0:DE:%02X:%02X:%02X\", \"sn\": null}, \"config\": \"F%d.cfg\","
             " \"status\": %d, \"wall_us\": 42429}",
             when, ms % 1000, k % 300, k % 8, (k >> 16) & 0xFF, (k >> 8) & 0xFF, k & 0xFF, (k >> 16) & 0xFF,
             (k >> 8) & 0xFF, k & 0xFF, k % 100, status);
    TallyAddLine(tally.get(), line);
    if (k == 10000) afterWarmUp = mallinfo2().uordblks;
  }
  size_t end = mallinfo2().uordblks;
  EXPECT_EQ(tally->counts.boards, kLines);
  EXPECT_EQ(tally->stations.size(), TALLY_STATIONS);
  EXPECT_GT(tally->otherStations.counts.boards, 0);
  EXPECT_LE(tally->failures.size(), TALLY_STATUSES + 1);
  EXPECT_EQ(tally->recent.size(), TALLY_RECENT);
  EXPECT_LT(end - start, kBoundBytes);
  EXPECT_LT(end - afterWarmUp, kBoundBytes / 8) << "the tally grew with the log";
}

}  // namespace
