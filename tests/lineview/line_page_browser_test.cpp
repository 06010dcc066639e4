// The page in a real browser: headless Chromium loads it from a running
// ethburn-line, runs its script, and the rendered document shows the tiles,
// the verdicts, the numbers and the host names as text; a screenshot is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "lineview/line_view_harness.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using linetest::LogLine;
using linetest::MinutesAgo;
using linetest::LoggedRun;

// Debian's headless shell, else the full browser; empty when neither is there.
std::string Browser() {
  for (const char* name : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"}) {
    if (access(name, X_OK) == 0) return name;
  }
  return "";
}

testsupport::RunResult RunBrowser(const testsupport::TempDir& dir, std::vector<std::string> args) {
  // Its own profile folder, so that browsers of tests running at once do not meet.
  std::vector<std::string> all = {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                  "--user-data-dir=" + dir.Path("profile"), "--hide-scrollbars"};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::RunTool(Browser(), all, "", dir.path(), 90);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LinePageBrowser, RendersTheLineAndPolls) {
  if (Browser().empty()) {
    GTEST_SKIP() << "no headless Chromium (/usr/bin/chromium-headless-shell or /usr/bin/chromium): "
                    "scripts/setup installs chromium-headless-shell";
  }
  testsupport::TempDir dir;
  std::string log;
  for (int k = 0; k < 6; ++k) {
    LoggedRun r;
    r.host = "station" + std::to_string(k % 3 + 1);
    r.timeMs = MinutesAgo(30 - k);
    r.before = "02:00:00:00:00:0" + std::to_string(k);
    r.mac = "02:C0:DE:30:00:1" + std::to_string(k);
    log += LogLine(r);
  }
  LoggedRun failed;
  failed.host = "<b>bad</b><script>document.title='owned'</script>";
  failed.timeMs = MinutesAgo(1);
  failed.status = 21;
  log += LogLine(failed);
  log += "junk\n";
  std::string path = dir.Write("line.log", log);
  linetest::ServedLineView view({"--ledger", "host=" + dir.Path("none") + " connect_timeout=2", path});
  ASSERT_TRUE(view.running());
  view.WaitForSummary([](const nlohmann::json& j) {
    return j["caught_up"] == true && j["ledger"]["state"] == "unreachable";
  });

  // The browser's virtual time runs the page's two-second poll at least once.
  testsupport::RunResult dom = RunBrowser(dir, {"--virtual-time-budget=5000", "--dump-dom", view.Url("/")});
  ASSERT_EQ(dom.exitCode, 0) << dom.err;
  const std::string& d = dom.out;
  EXPECT_EQ(Count(d, "class=\"tile "), 4u) << d;
  EXPECT_EQ(Count(d, "class=\"verdict pass\">PASS<"), 3u);
  EXPECT_EQ(Count(d, "class=\"verdict fail\">FAIL<"), 1u);
  EXPECT_NE(d.find("&lt;b&gt;bad&lt;/b&gt;&lt;script&gt;document.title='owned'&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(d.find("<b>bad</b>"), std::string::npos);
  EXPECT_EQ(d.find("owned</title>"), std::string::npos);
  EXPECT_NE(d.find(">ledger unreachable<"), std::string::npos);
  EXPECT_NE(d.find("flash verify failed"), std::string::npos);
  // The figures: 7 boards in the log, 6 first passes of them; 1 unreadable line.
  EXPECT_NE(d.find("<span class=\"value\">7 / 85.7&nbsp;%</span>"), std::string::npos);
  EXPECT_NE(d.find("<span class=\"value\">1</span><span class=\"label\">unreadable lines"), std::string::npos);
  std::smatch polls;
  ASSERT_TRUE(std::regex_search(d, polls, std::regex("data-polls=\"([0-9]+)\"")));
  EXPECT_GE(std::stoi(polls[1]), 1) << "the page did not poll /api/summary";
  EXPECT_NE(d.find("<svg viewBox"), std::string::npos);

  testsupport::RunResult shot =
      RunBrowser(dir, {"--window-size=1600,1000", "--screenshot=" + dir.Path("page.png"), view.Url("/")});
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  std::string png = dir.Read("page.png");
  ASSERT_GT(png.size(), 10000u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
