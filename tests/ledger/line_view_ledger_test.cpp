// The line view's figures of a ledger pool against a throwaway server: its
// free identities, and how long they last at the log's rate.
#include <gtest/gtest.h>

#include "ledger/ledger_server.h"
#include "lineview/line_view_harness.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using Json = nlohmann::json;

class LineViewLedger : public ledgertest::LedgerTest {};

// The result points into summary, so it is good only until that object is assigned or destroyed;
// null when no entry has the source.
const Json* Pool(const Json& summary, const std::string& source) {
  for (const auto& e : summary["identities_left"]) {
    if (e["source"] == source) return &e;
  }
  return nullptr;
}

TEST_F(LineViewLedger, FreeIdentitiesOfEachPool) {
  // The last byte runs from 01 to hexadecimal 10, so LINE3 holds 16 identities; SPARE holds 4.
  MakePool("LINE3", "NODEID = 02 C0 DE 70 00 01\nENDID = 02 C0 DE 70 00 10\nSN = 46 33 2D 30 30 30 30 31\n");
  MakePool("SPARE", "NODEID = 02 C0 DE 71 00 01\nENDID = 02 C0 DE 71 00 04\n");
  // Writing the states directly leaves LINE3 with 16 - 3 used - 1 reserved = 12 free.
  Sql("UPDATE ethburn.identities SET state = 'used', station = 'st1/1' WHERE pool = 'LINE3' AND seq <= 3");
  Sql("UPDATE ethburn.identities SET state = 'reserved', station = 'st2/2' WHERE pool = 'LINE3' AND seq = 4");
  // Three boards of the last hour took theirs from LINE3.
  testsupport::TempDir dir;
  std::string log;
  for (int k = 0; k < 3; ++k) {
    linetest::LoggedRun r;
    r.host = "st1";
    r.timeMs = linetest::MinutesAgo(40 - 10 * k);
    r.before = "02:00:00:00:00:0" + std::to_string(k);
    r.mac = "02:C0:DE:70:00:0" + std::to_string(k + 1);
    r.identityState = "used";
    r.identityMac = r.mac;
    r.source = "ledger:LINE3";
    // The log claims 15, 14 and then 13 left, deliberately different from the ledger's 12, so the
    // test can tell which figure is shown.
    r.left = 15 - k;
    log += linetest::LogLine(r);
  }
  std::string path = dir.Write("line.log", log);

  testsupport::RunResult once = testsupport::RunTool(testsupport::BinPath("ethburn-line"),
                                                     {"--ledger", Url(), "--once", dir.Path("snap.html"), path}, "");
  ASSERT_EQ(once.exitCode, 0) << once.out << once.err;
  Json s = linetest::PageData(dir.Read("snap.html"));
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["ledger"]["state"], "ok");
  const Json* line3 = Pool(s, "ledger:LINE3");
  ASSERT_NE(line3, nullptr) << s["identities_left"];
  EXPECT_EQ((*line3)["from"], "ledger");
  EXPECT_EQ((*line3)["left"], 12);  // the ledger's count wins over the log's
  EXPECT_EQ((*line3)["reserved"], 1);
  EXPECT_EQ((*line3)["used"], 3);
  // Three identities were taken within the last hour, so 12 free ones last 12 / 3 = 4 hours.
  EXPECT_DOUBLE_EQ((*line3)["hours_left"].get<double>(), 4.0);
  EXPECT_EQ((*line3)["level"], "amber");
  const Json* spare = Pool(s, "ledger:SPARE");
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ((*spare)["left"], 4);
  EXPECT_EQ((*spare)["hours_left"], nullptr);  // nothing takes from it

  // Served, it follows the ledger as identities are used.
  linetest::ServedLineView view({"--ledger", Url(), path});
  ASSERT_TRUE(view.running());
  // Assigning s invalidates line3 and spare, which is why the pool is looked up again from here
  // on.
  s = view.WaitForSummary([](const Json& j) { return j["ledger"]["state"] == "ok"; });
  ASSERT_NE(Pool(s, "ledger:LINE3"), nullptr);
  EXPECT_EQ((*Pool(s, "ledger:LINE3"))["left"], 12);
  // Sequence numbers 5 and 6 were still free, so the count must fall from 12 to 10 without a
  // restart and without a new log line.
  Sql("UPDATE ethburn.identities SET state = 'used', station = 'st1/1' WHERE pool = 'LINE3' AND seq IN (5, 6)");
  s = view.WaitForSummary([](const Json& j) {
    const Json* p = Pool(j, "ledger:LINE3");
    // A summary without the pool counts as not ready yet, so the wait goes on instead of following
    // a null pointer.
    return p && (*p)["left"] == 10;
  });
  ASSERT_NE(Pool(s, "ledger:LINE3"), nullptr);
  EXPECT_EQ((*Pool(s, "ledger:LINE3"))["left"], 10);
}

}  // namespace
