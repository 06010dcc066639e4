// A station's reservation across a restart of the ledger's server (a server
// of the test's own, so that no other test loses its sessions): the lease
// keeps it from looking stale, and the station checks right before it
// touches the board that the identity is still its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger_boards.h"
#include "ledger/ledger_server.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using ledgertest::BoardIdentity;
using ledgertest::BoardJson;
using ledgertest::F3Cfg;
using ledgertest::LedgerTest;
using ledgertest::ReservedMac;
using ledgertest::ThrowawayServer;
using testsupport::BinPath;
using testsupport::RunningTool;
using testsupport::RunResult;
using testsupport::RunTool;
using testsupport::TempDir;

class LedgerLease : public LedgerTest {
 protected:
  void SetUp() override {
    std::string why;
    std::string admin = server_.Start(&why);
    if (admin.empty()) GTEST_SKIP() << "no PostgreSQL server of the test's own: " << why;
    SetUpOn(admin);
  }
  RunResult Ledger(const std::vector<std::string>& command) {
    std::vector<std::string> args = {"--ledger", Url()};
    args.insert(args.end(), command.begin(), command.end());
    return RunTool(BinPath("ethburn"), args, "");
  }
  std::vector<std::string> StationArgs(const std::string& action) {
    return {"--programmer", "sim:board_0.json", "--ledger", Url(), "--pool", "LINE", "/eeprom", action};
  }

  ThrowawayServer server_;
};

// Station A reserves and waits at its adapter choice while the server
// restarts. Its lease outlives its session: nothing calls it stale, and the
// release is refused. Left alone, A writes its board. Released after its
// lease lapsed (A hung) and handed to station B, the identity is B's: A
// stops before it writes, and no board but B's holds it.
TEST_F(LedgerLease, AReservationOutlivesAServerRestartAndIsCheckedBeforeTheWrite) {
  const std::string cfg = F3Cfg("02 C0 DE 30 00 01", "02 C0 DE 30 00 09", "46 33 2D 30 30 30 30 01");
  MakePool("LINE", cfg);
  for (bool reassigned : {false, true}) {
    SCOPED_TRACE(reassigned ? "released and reassigned" : "left alone");
    TempDir a;
    a.Write("F3.cfg", cfg);
    a.Write("board_0.json", BoardJson(0));
    RunningTool station(BinPath("f1burn"), StationArgs("/advance"), a.path());
    ASSERT_TRUE(station.WaitFor("Card Select")) << station.Out();
    const std::string mac = ReservedMac(station.Out());
    ASSERT_EQ(mac.size(), 17u) << station.Out();

    ASSERT_TRUE(server_.Restart());
    EXPECT_EQ(Ledger({"--ledger-stale"}).out, "no stale reservations\n");
    RunResult refused = Ledger({"--ledger-release", mac});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find(mac + " (pool LINE) is reserved by station "), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find(", whose lease runs until "), std::string::npos) << refused.out;

    std::string b = "";
    if (reassigned) {
      Sql("UPDATE ethburn.identities SET lease_until = now() - interval '1 second' WHERE state = 'reserved'");
      EXPECT_EQ(Ledger({"--ledger-stale"}).out.rfind(mac + " pool=LINE seq=", 0), 0u);
      ASSERT_EQ(Ledger({"--ledger-release", mac}).exitCode, 0);
      TempDir other;
      other.Write("F3.cfg", cfg);
      other.Write("board_0.json", BoardJson(0));
      RunResult taken = RunTool(BinPath("f1burn"), StationArgs("/w"), "", other.path());
      ASSERT_EQ(taken.exitCode, 0) << taken.out;
      ASSERT_EQ(BoardIdentity(other, 0).substr(0, 17), mac);
      b = taken.out.substr(taken.out.find(" reserved from pool LINE by ") + 28);
      b = b.substr(0, b.find('.'));
    }

    ASSERT_TRUE(station.Send("1"));
    RunResult r = station.Finish();
    if (!reassigned) {
      EXPECT_EQ(r.exitCode, 0) << r.out;
      EXPECT_EQ(BoardIdentity(a, 0).substr(0, 17), mac);
      EXPECT_NE(r.out.find("\n Ledger: " + mac + " recorded as used in pool LINE.\n"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 11) << r.out;
      EXPECT_NE(r.out.find("\n Error: the ledger no longer holds " + mac + " reserved for this station: it was"
                           " released, and station " + b + " has put it on a board.\n"
                           "\n Ledger: the board is not written: its identity is another's now.\n"
                           " The board was not programmed.\n"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(r.out.find("is back in pool"), std::string::npos) << r.out;
      EXPECT_EQ(BoardIdentity(a, 0), "");
      EXPECT_FALSE(a.Exists("eeprom_0.bin"));
    }
    EXPECT_EQ(a.Read("F3.cfg"), cfg);
  }
  EXPECT_EQ(Sql("SELECT state FROM ethburn.identities WHERE seq <= 3 ORDER BY seq"),
            (std::vector<std::string>{"used", "used", "free"}));
  EXPECT_EQ(Ledger({"--ledger-stale"}).out, "no stale reservations\n");
}

// The eFuse write checks the same way before it burns anything: its records
// take effect as they are burned.
TEST_F(LedgerLease, AnEfuseStationWhoseIdentityWentElsewhereBurnsNothing) {
  const std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/g8ef/";
  std::string cfg = testsupport::ReadFile(folder + "G8EF.cfg");
  cfg.replace(cfg.find("02 C0 DE 80 FF FF"), 17, "02 C0 DE 80 00 08");
  MakePool("LINE", cfg);
  TempDir a;
  a.Write("G8EF.cfg", cfg);
  a.Write("board.json", testsupport::ReadFile(folder + "board.json"));
  RunningTool station(BinPath("g1burn"),
                      {"--programmer", "sim:board.json", "--ledger", Url(), "--pool", "LINE", "/efuse", "/advance"},
                      a.path());
  ASSERT_TRUE(station.WaitFor("Card Select")) << station.Out();
  const std::string mac = ReservedMac(station.Out());
  ASSERT_EQ(mac, "02:C0:DE:80:00:01");
  Sql("UPDATE ethburn.identities SET lease_until = now() - interval '1 second' WHERE state = 'reserved'");
  ASSERT_EQ(Ledger({"--ledger-release", mac}).exitCode, 0);
  // Another station takes it.
  Sql("UPDATE ethburn.identities SET state = 'reserved', station = 'line4-pc/99', lease_token = 'B',"
      " lease_until = now() + interval '1 hour' WHERE seq = 1");
  ASSERT_TRUE(station.Send("1"));
  RunResult r = station.Finish();
  EXPECT_EQ(r.exitCode, 48) << r.out;
  EXPECT_NE(r.out.find("\n Error: the ledger no longer holds " + mac +
                       " reserved for this station: it was released, and station line4-pc/99 holds it now.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Burn"), std::string::npos) << r.out;
  EXPECT_EQ(a.Read("G8EF.cfg"), cfg);
  EXPECT_EQ(Sql("SELECT state || ' ' || coalesce(station, '-') FROM ethburn.identities WHERE seq <= 2 ORDER BY seq"),
            (std::vector<std::string>{"reserved line4-pc/99", "free -"}));
}

}  // namespace
