// The flash write (/wr) from the ledger on the G7 sample board: the board
// gets the ledger's node ID where the file's would go, the file is not
// advanced, and a failed write gives the identity back only when it failed
// before the settings sector was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hex_text.h"
#include "ledger/ledger_server.h"
#include "support/run_tool.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using ledgertest::LedgerTest;
using testsupport::BinPath;
using testsupport::PortAccesses;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::RunTool;
using testsupport::TempDir;

const size_t kSector = 4096;
const size_t kNodeIdAt = kSector + 112;  // in the settings sector

std::string Sample(const std::string& name) { return ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/" + name); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The sample board with the machine keys given (a stop signal) and the
// flash keys given (a part that stays busy).
std::string Board(const std::string& machineKeys = "", const std::string& flashKeys = "") {
  std::string board = Replaced(Sample("board.json"), R"("file": "flash.bin")", R"("file": "flash.bin")" + flashKeys);
  return machineKeys.empty() ? board : "{" + machineKeys + ", " + board.substr(board.find('{') + 1);
}

// "02:47:37:00:00:01": the node ID the board's settings sector holds.
std::string NodeId(const TempDir& station) {
  std::string flash = station.Read("flash.bin");
  if (flash.size() < kNodeIdAt + 6) return "";
  return HexPairs(reinterpret_cast<const UCHAR*>(flash.data()) + kNodeIdAt, 6, ':');
}

class LedgerFlash : public LedgerTest {};

TEST_F(LedgerFlash, TheFlashWriteTakesTheLedgersNodeId) {
  const std::string cfg = Sample("G7SPI.cfg");
  MakePool("DASH", cfg + "ENDID      = 02 47 37 00 00 08\n");
  // A station whose file names another node ID: the ledger's goes to the board.
  const std::string stationCfg = Replaced(cfg, "02 47 37 00 00 01", "02 47 37 00 00 55");
  ASSERT_NE(stationCfg, cfg);

  auto station = [&](const std::string& board) {
    auto dir = std::make_unique<TempDir>();
    dir->Write("board.json", board);
    dir->Write("G7SPI.cfg", stationCfg);
    dir->Write("G7SPI.bin", Sample("G7SPI.bin"));
    return dir;
  };
  auto program = [&](const TempDir& dir) {
    return RunTool(BinPath("ethburn"),
                   {"--programmer", "sim:board.json", "--ledger", Url(), "--pool", "DASH", "/flash", "/wr"}, "",
                   dir.path());
  };

  // The same board from the file itself.
  TempDir fromFile;
  fromFile.Write("board.json", Board());
  fromFile.Write("G7SPI.cfg", cfg);
  fromFile.Write("G7SPI.bin", Sample("G7SPI.bin"));
  RunResult f = RunTool(BinPath("ethburn"), {"--programmer", "sim:board.json", "/flash", "/wr"}, "", fromFile.path());
  ASSERT_EQ(f.exitCode, 0) << f.out;

  auto first = station(Board());
  RunResult r = program(*first);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n Ledger: 02:47:37:00:00:01 recorded as used in pool DASH.\n"), std::string::npos) << r.out;
  EXPECT_EQ(first->Read("flash.bin"), fromFile.Read("flash.bin")) << "byte for byte what the file writes";
  EXPECT_EQ(first->Read("sccm.csv"), fromFile.Read("sccm.csv"));
  EXPECT_EQ(first->Read("G7SPI.cfg"), stationCfg);
  const uint64_t whole = PortAccesses(first->Read("stats.json"));

  // A write refused before the flash is touched, and one that fails on the
  // first sector, give the identity back; a stop in the middle of the
  // image, after the settings sector, leaves it reserved.
  struct Case {
    const char* what;
    std::string board;
    bool image;
    int status;
    std::string ledger;
    std::string nodeId;  // on the board afterwards; empty: none
  };
  const std::vector<Case> cases = {
      {"no image file", Board(), false, 5, "\n Ledger: 02:47:37:00:00:02 is back in pool DASH", ""},
      {"a flash that stays busy", Board("", R"(, "busy_stuck": true)"), true, 23,
       "\n Ledger: 02:47:37:00:00:02 is back in pool DASH", ""},
      {"stopped after the settings", Board(R"("signal_after": )" + std::to_string(whole / 2) + R"(, "signal": "SIGINT")"),
       true, 23, "\n Ledger: 02:47:37:00:00:02 stays reserved", "02:47:37:00:00:02"},
      {"next board", Board(), true, 0, "\n Ledger: 02:47:37:00:00:03 recorded as used in pool DASH.\n",
       "02:47:37:00:00:03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dir = station(c.board);
    if (!c.image) dir->Write("G7SPI.bin", "");
    RunResult run = program(*dir);
    EXPECT_EQ(run.exitCode, c.status) << run.out;
    EXPECT_NE(run.out.find(c.ledger), std::string::npos) << run.out;
    EXPECT_EQ(NodeId(*dir), c.nodeId);
    EXPECT_EQ(dir->Read("G7SPI.cfg"), stationCfg);
  }
  EXPECT_EQ(Sql("SELECT state FROM ethburn.identities WHERE seq <= 4 ORDER BY seq"),
            (std::vector<std::string>{"used", "reserved", "used", "free"}));
}

}  // namespace
