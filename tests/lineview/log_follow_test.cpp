// Following a log as stations append to it: growth, a line still being
// written, rotation, truncation, overlong lines and a log that is not there yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "lineview/log_follow.h"
#include "lineview/log_record.h"
#include "support/temp_dir.h"

namespace {

struct Followed {
  LogFollow follow;
  std::vector<std::string> lines;
  void Poll() {
    LogFollowPoll(&follow, [this](std::string_view l) { lines.emplace_back(l); });
  }
};

void Append(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << text;
}

TEST(LogFollow, GrowthTornLinesRotationAndTruncation) {
  testsupport::TempDir dir;
  std::string path = dir.Path("line.log");
  Followed f;
  f.follow.path = path;

  f.Poll();  // not there yet: no error, tried again
  EXPECT_FALSE(f.follow.problem.empty());
  EXPECT_TRUE(f.lines.empty());

  Append(path, "one\ntwo\r\nthr");
  f.Poll();
  EXPECT_TRUE(f.follow.problem.empty());
  EXPECT_EQ(f.lines, (std::vector<std::string>{"one", "two"}));
  Append(path, "ee\n");  // the torn line is finished by its station
  f.Poll();
  EXPECT_EQ(f.lines.back(), "three");

  // Rotated: a station that opened the log before the rename finishes its
  // line in the old file, another writes to the new one; later the old file
  // gets a line that is never finished.
  Append(path, "four\nfi");
  f.Poll();
  std::string old = dir.Path("line.log.1");
  ASSERT_EQ(rename(path.c_str(), old.c_str()), 0);
  Append(path, "six\n");
  f.Poll();
  Append(old, "ve\n");
  Append(old, "to");
  f.Poll();
  EXPECT_EQ(f.lines, (std::vector<std::string>{"one", "two", "three", "four", "six", "five"}));
  EXPECT_EQ(f.follow.lost, 0);
  for (int k = 0; k < LOG_ROTATION_GRACE_POLLS; ++k) f.Poll();
  EXPECT_EQ(f.follow.lost, 1);  // "to", torn off when the old file is let go

  // Truncated in place (copy and truncate): read again from the top.
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  Append(path, "seven\n");
  f.Poll();
  EXPECT_EQ(f.lines.back(), "seven");
  EXPECT_EQ(f.follow.lines, 7);

  // A line past the longest a log writes is skipped whole, and counted.
  Append(path, std::string(LOG_LINE_MAX + 10, 'x'));
  f.Poll();
  Append(path, "x\neight\n");
  f.Poll();
  EXPECT_EQ(f.lines.back(), "eight");
  EXPECT_EQ(f.follow.lost, 2);

  // At the end of a snapshot a line without its line feed is torn.
  Append(path, "{\"time\"");
  f.Poll();
  LogFollowFinish(&f.follow);
  EXPECT_EQ(f.follow.lost, 3);
  LogFollowClose(&f.follow);
}

}  // namespace
