// ethburn-line as a supervisor runs it: the summary of a log against the
// numbers it must show, the log growing under it, requests it refuses, and
// clients that misbehave.
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "lineview/line_view_harness.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using linetest::LogLine;
using linetest::MinutesAgo;
using linetest::LoggedRun;
using Json = nlohmann::json;

// One run of a board in the log. The tests give two runs the same before address to make them the
// same board, the second being its retry. A failed run still names the identity it was given, as
// skipped, but has no mac or sn set here.
LoggedRun Board(const std::string& host, double minutesAgo, int status, const std::string& mac, const std::string& before) {
  LoggedRun r;
  r.host = host;
  r.timeMs = MinutesAgo(minutesAgo);
  r.status = status;
  r.before = before;
  r.identityMac = mac;
  r.identityState = status == 0 ? "used" : "skipped";
  if (status == 0) r.mac = mac;
  if (status == 0) r.sn = "46 33 2D 30 30 30 30 31";
  return r;
}

// Three stations: st1 passes three boards, st2 fails one (skipped identity)
// and passes its retry, st3 fails once with another status.
std::string SampleLog() {
  // Oldest run first: six readable runs of five boards, with two unreadable lines between them.
  // The counts in the tests below rest on this, so a changed line here changes them.
  std::string log;
  LoggedRun a = Board("st1", 40, 0, "02:C0:DE:30:00:01", "02:00:00:00:00:01");
  a.left = 99;
  log += LogLine(a);
  log += LogLine(Board("st1", 30, 0, "02:C0:DE:30:00:02", "02:00:00:00:00:02"));
  log += LogLine(Board("st2", 20, 11, "02:C0:DE:30:00:03", "02:00:00:00:00:03"));
  log += "this is no log line\n";
  log += LogLine(Board("st2", 19, 0, "02:C0:DE:30:00:04", "02:00:00:00:00:03"));
  log += "{\"time\": 3}\n";
  LoggedRun last = Board("st1", 10, 0, "02:C0:DE:30:00:05", "02:00:00:00:00:04");
  last.left = 95;
  log += LogLine(last);
  log += LogLine(Board("st3", 2, 23, "02:C0:DE:30:00:06", "02:00:00:00:00:05"));
  return log;
}

TEST(LineServer, SummaryOfALogAsItGrows) {
  testsupport::TempDir dir;
  // The added piece has no newline at its end, so the server sees a line that is still being
  // written.
  std::string log = dir.Write("line.log", SampleLog() + "{\"time\": \"2026-");  // a station is writing
  linetest::ServedLineView view({"--shift-start", "00:00", log});
  ASSERT_TRUE(view.running());
  Json s = view.WaitForSummary([](const Json& j) { return j["caught_up"] == true; });
  // Six runs but five boards, because both st2 runs start from the same address. Four boards end
  // in a pass, the retried one among them.
  EXPECT_EQ(s["boards"], 5);
  EXPECT_EQ(s["passed"], 4);
  // Passed at the first try are st1's three boards; st2's board needed a retry and st3's failed,
  // which leaves 3 of 5.
  EXPECT_DOUBLE_EQ(s["first_pass_yield"].get<double>(), 3.0 / 5.0);
  EXPECT_EQ(s["unreadable_lines"], 2);  // the torn last line is not counted while it may be finished
  ASSERT_EQ(s["stations"].size(), 3u);
  const Json& st1 = linetest::StationIn(s, "st1");
  EXPECT_EQ(st1["boards"], 3);
  EXPECT_EQ(st1["passed"], 3);
  EXPECT_EQ(st1["boards_per_hour"], 3);
  EXPECT_EQ(st1["last"]["verdict"], "PASS");
  EXPECT_EQ(st1["last"]["model"], "VXF3");
  EXPECT_EQ(st1["last"]["mac"], "02:C0:DE:30:00:05");
  EXPECT_EQ(st1["last"]["sn"], "46 33 2D 30 30 30 30 31");
  // The last run of st1 is 10 minutes old and that of st3 2 minutes, so the limit between idle and
  // active must lie between the two.
  EXPECT_EQ(st1["state"], "idle");
  const Json& st2 = linetest::StationIn(s, "st2");
  // Two runs of one board count once: it is passed in the end, yet the first-pass yield stays 0
  // because its first run failed.
  EXPECT_EQ(st2["boards"], 1);
  EXPECT_EQ(st2["passed"], 1);
  EXPECT_DOUBLE_EQ(st2["first_pass_yield"].get<double>(), 0.0);
  const Json& st3 = linetest::StationIn(s, "st3");
  EXPECT_EQ(st3["last"]["verdict"], "FAIL");
  EXPECT_EQ(st3["state"], "active");
  // One entry per failing status, 11 and 23, each seen once.
  ASSERT_EQ(s["failures"].size(), 2u);
  EXPECT_EQ(s["failures"][0]["count"], 1);
  EXPECT_EQ(s["failures"][1]["status"], 23);
  EXPECT_EQ(s["failures"][1]["name"], "flash program failed");
  EXPECT_EQ(s["last_failures"][0]["identity"]["state"], "skipped");
  ASSERT_EQ(s["identities_left"].size(), 1u);
  EXPECT_EQ(s["identities_left"][0]["source"], "F3.cfg");
  // The log gives 99 first and 95 later; the newest figure counts.
  EXPECT_EQ(s["identities_left"][0]["left"], 95);
  // Six taken (used or skipped) in the last hour: 95 left at six an hour.
  EXPECT_NEAR(s["identities_left"][0]["hours_left"].get<double>(), 95.0 / 6.0, 1e-9);
  // This list counts runs, not boards, and has the newest first.
  EXPECT_EQ(s["recent"].size(), 6u);
  EXPECT_EQ(s["recent"][0]["station"], "st3");
  // Null, not a state such as "unreachable", because no --ledger was given.
  EXPECT_EQ(s["ledger"], nullptr);

  // The torn line is finished (as junk) and a board is added.
  std::ofstream(log, std::ios::app) << "12\"}\n" << LogLine(Board("st3", 0, 0, "02:C0:DE:30:00:07", "02:00:00:00:00:05"));
  // The appended run retries st3's failed board, so boards stays at 5 while passed goes from 4 to
  // 5. Waiting for passed is what shows that the new lines were read.
  s = view.WaitForSummary([](const Json& j) { return j["boards"] == 5 && j["passed"] == 5; });
  EXPECT_EQ(s["passed"], 5);
  // The finished line is valid JSON but no readable run, so it joins the two junk lines already
  // counted.
  EXPECT_EQ(s["unreadable_lines"], 3);
  EXPECT_EQ(linetest::StationIn(s, "st3")["last"]["verdict"], "PASS");

  std::string body;
  ASSERT_EQ(view.Get("/api/boards?after=5", &body), 200);
  Json boards = Json::parse(body);
  // Numbers go to readable runs only: the sample's six are 1 to 6 and the appended one is 7, so
  // after=5 returns st3's failure and its retry.
  ASSERT_EQ(boards["boards"].size(), 2u);
  EXPECT_EQ(boards["boards"][0]["seq"], 6);
  EXPECT_EQ(boards["boards"][1]["retry"], true);
  EXPECT_EQ(boards["last_seq"], 7);
}

TEST(LineServer, RefusesWhatItDoesNotServe) {
  testsupport::TempDir dir;
  linetest::ServedLineView view({dir.Write("line.log", SampleLog())});
  ASSERT_TRUE(view.running());
  struct Case {
    const char* path;
    int status;
  };
  // A bad value for a known endpoint gives 400, an unknown path 404. The encoded slashes must not
  // turn the path into one that leads out of /api/summary.
  for (const Case& c : {Case{"/api/boards?after=x", 400}, Case{"/api/boards?after=-1", 400}, Case{"/nothing", 404},
                        Case{"/api/summary/..%2f..%2fetc%2fpasswd", 404}, Case{"/api/boards", 200}}) {
    EXPECT_EQ(view.Get(c.path, nullptr), c.status) << c.path;
  }
  // Nothing changes anything: other methods find no endpoint.
  int fd = linetest::ConnectLocal(view.port());
  ASSERT_GE(fd, 0);
  // The length matches the two-byte body, so the request is well formed and the method alone is
  // the reason for the refusal.
  std::string post = "POST /api/summary HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
  ASSERT_EQ(write(fd, post.data(), post.size()), static_cast<ssize_t>(post.size()));
  // Reading one byte less than the array holds keeps a zero at the end, so answer can be used as a
  // string.
  char answer[64] = {};
  ASSERT_GT(read(fd, answer, sizeof answer - 1), 0);
  close(fd);
  EXPECT_EQ(std::string(answer).rfind("HTTP/1.1 404", 0), 0u) << answer;
}

// Clients that hold connections open without a request, send half of one,
// or junk, do not keep the others from being served.
TEST(LineServer, MisbehavingClientsDoNotStopTheOthers) {
  testsupport::TempDir dir;
  linetest::ServedLineView view({dir.Write("line.log", SampleLog())});
  ASSERT_TRUE(view.running());
  std::vector<int> held;
  // Of the eight connections 0, 3 and 6 stay silent, 1, 4 and 7 stop inside a header, and 2 and 5
  // send junk.
  for (int k = 0; k < 8; ++k) {
    int fd = linetest::ConnectLocal(view.port());
    ASSERT_GE(fd, 0);
    if (k % 3 == 1) {
      std::string half = "GET /api/summary HTTP/1.1\r\nHost: x\r\nX-Slow: ";
      ASSERT_EQ(write(fd, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    } else if (k % 3 == 2) {
      std::string junk(20000, '\x01');
      // Part of the junk being written is enough, since the server need not read all 20000 bytes.
      ASSERT_GT(write(fd, junk.data(), junk.size()), 0);
    }
    held.push_back(fd);
  }
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 5; ++k) EXPECT_EQ(view.Get("/api/summary", nullptr), 200);
  // The limit covers all five requests together, while the eight connections are still open.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  for (int fd : held) close(fd);
}

// Names from the log reach the page as data, never as markup.
TEST(LineServer, PageAndSnapshotCarryTheLogAsData) {
  testsupport::TempDir dir;
  LoggedRun r = Board("<script>alert(1)</script>", 1, 0, "02:C0:DE:30:00:01", "02:00:00:00:00:01");
  // The model tries to close the script element that carries the data, and has an entity that must
  // come back undecoded.
  r.model = "</script><img src=x onerror=alert(2)>&amp;";
  std::string log = dir.Write("line.log", LogLine(r));
  testsupport::RunResult once = testsupport::RunTool(
      testsupport::BinPath("ethburn-line"), {"--once", dir.Path("snap.html"), log}, "");
  ASSERT_EQ(once.exitCode, 0) << once.err;
  EXPECT_EQ(once.out, "Wrote " + dir.Path("snap.html") + ": 1 boards, 0 unreadable lines.\n");
  linetest::ServedLineView view({log});
  ASSERT_TRUE(view.running());
  view.WaitForSummary([](const Json& j) { return j["caught_up"] == true; });
  std::string served;
  ASSERT_EQ(view.Get("/", &served), 200);
  for (const std::string& page : {dir.Read("snap.html"), served}) {
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // The raw text must not hold even the entity, although it is in the model: the page has to
    // write it in a form that parsing the data turns back into the same characters, as checked
    // below.
    EXPECT_EQ(page.find("&amp;"), std::string::npos);
    Json data = linetest::PageData(page);
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(data["stations"][0]["host"], r.host);
    EXPECT_EQ(data["stations"][0]["last"]["model"], r.model);
  }
  EXPECT_EQ(linetest::PageData(dir.Read("snap.html"))["live"], false);
  EXPECT_EQ(linetest::PageData(served)["live"], true);
}

TEST(LineServer, ALedgerThatDoesNotAnswer) {
  testsupport::TempDir dir;
  // libpq takes a host that is a path as the folder of a Unix socket. There is none in this one,
  // so connecting fails without any network.
  linetest::ServedLineView view(
      {"--ledger", "host=" + dir.Path("no-server") + " dbname=ledger connect_timeout=2", dir.Write("l.log", SampleLog())});
  ASSERT_TRUE(view.running());
  // The ledger's answer and the log's lines come in their own time.
  Json s = view.WaitForSummary(
      [](const Json& j) { return j["ledger"]["state"] == "unreachable" && j["caught_up"] == true; });
  EXPECT_EQ(s["ledger"]["state"], "unreachable");
  // The log's figures must be complete even though the ledger is out of reach.
  EXPECT_EQ(s["boards"], 5);
}

TEST(LineServer, CommandLineErrors) {
  testsupport::TempDir dir;
  const std::string content = SampleLog();
  std::string log = dir.Write("l.log", content);
  dir.Write("kept.html", "the last snapshot");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Exit code 2 stands for a command line that is refused, 1 for one that is accepted but cannot
  // be carried out, such as a missing log or a snapshot target that is a folder. Each message
  // needs to be only a part of stderr. The values sit just past a limit where there is one: 65536
  // is one above the highest port, and 24:00 one minute after 23:59.
  const Case cases[] = {
      {{}, 2, "ethburn-line: no log given"},
      {{"--listen", "8080", log}, 2, "ethburn-line: --listen 8080: give ADDR:PORT"},
      {{"--listen", "::1:80", log}, 2, "ethburn-line: --listen ::1:80: give ADDR:PORT"},
      {{"--listen", "127.0.0.1:65536", log}, 2, "ethburn-line: --listen 127.0.0.1:65536"},
      {{"--shift-start", "24:00", log}, 2, "ethburn-line: --shift-start 24:00: give the local time as HH:MM"},
      {{"--shift-start", "7:00", log}, 2, "ethburn-line: --shift-start 7:00"},
      {{"--pool", "LINE3", log}, 2, "ethburn-line: ethburn-line only reads the ledger"},
      {{"--ledger-init", log}, 2, "ethburn-line: ethburn-line only reads the ledger"},
      {{"--once", dir.Path("x.html"), "--listen", "127.0.0.1:1", log}, 2, "--once writes a file and serves nothing"},
      {{"--frobnicate", log}, 2, "ethburn-line: unknown option --frobnicate"},
      {{"--once", log, log}, 2, "is the log"},
      {{"--once", dir.Path("x.html"), dir.Path("missing.log")}, 1, "ethburn-line: the log "},
      {{"--once", dir.path(), log}, 1, " was not written"},
      {{"--once", dir.Path("kept.html"), log, dir.Path("missing.log")}, 1, "cannot be opened"},
  };
  // A port another server holds.
  linetest::ServedLineView other({log});
  // This server must stay alive through the loop below, or its port would be free and the last
  // case would start serving.
  ASSERT_TRUE(other.running());
  std::string taken = "127.0.0.1:" + std::to_string(other.port());
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({{"--listen", taken, log}, 1, "ethburn-line: cannot listen on 127.0.0.1:"});
  for (const Case& c : all) {
    testsupport::RunResult r = testsupport::RunTool(testsupport::BinPath("ethburn-line"), c.args, "", "", 20);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << r.err;
  }
  // The run naming this file had one good log and one missing one, and must fail without touching
  // the earlier snapshot.
  EXPECT_EQ(dir.Read("kept.html"), "the last snapshot");
  // The log was itself named as the snapshot target in one case, so this shows that the refusal
  // came before any writing.
  EXPECT_EQ(dir.Read("l.log"), content);
  // Neither the refused mix of --once and --listen nor the missing log may leave a file behind.
  EXPECT_FALSE(dir.Exists("x.html"));
}

}  // namespace
