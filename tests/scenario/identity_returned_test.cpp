// A write stopped after its identity was committed gives it back when it can
// show that nothing of it reached the board: the configuration file names it
// again for the next board. One that may have written any of it leaves the
// file advanced.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenario/efuse_harness.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using efusetest::Array;
using efusetest::Board;
using efusetest::Bytes;
using efusetest::Cfg;
using efusetest::Has;
using testsupport::Scenario;

// The array full but for four bytes before its limit (0xFC): the room check
// before the first item passes, the node ID's record (all six bytes new)
// does not fit, and its writer refuses before any burn.
TEST(IdentityReturned, AnEfuseWriteStoppedByTheRoomCheckBeforeAnyBurn) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(0, {});
  for (unsigned k = 0; k < 80; ++k) {
    cells[8 + 3 * k] = 0x10;
    cells[9 + 3 * k] = 0x00;
    cells[10 + 3 * k] = 0x00;
  }
  s.WriteBytes("efuse.bin", cells);
  const std::string cfg = Cfg("NODEID = 02 C0 DE 60 00 01\nENDID = 02 C0 DE 60 FF FF\nSVID = C0 DE\n");
  s.Write("G6EF.cfg", cfg);
  auto r = s.Run("g1burn", {"/efuse", "/w"});
  EXPECT_EQ(r.exitCode, 48) << r.out;
  EXPECT_TRUE(Has(r.out, "\n EFuse is Full")) << r.out;
  EXPECT_TRUE(Has(r.out, "\n NODEID 02 C0 DE 60 00 01 never reached the board: G6EF.cfg names it again for the next"
                         " board.\n"))
      << r.out;
  EXPECT_EQ(s.Read("G6EF.cfg"), cfg);
  Bytes after = s.ReadBytes("efuse.bin");
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 0xFC), Bytes(cells.begin(), cells.begin() + 0xFC));
}

std::string Sample(const std::string& name) {
  return testsupport::ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/" + name);
}

// The G7 sample board with top-level keys (a stop signal) and flash keys.
std::string FlashBoard(const std::string& topKeys, const std::string& flashKeys = "") {
  std::string board = Sample("board.json");
  const std::string file = R"("file": "flash.bin")";
  board.replace(board.find(file), file.size(), file + flashKeys);
  return topKeys.empty() ? board : "{" + topKeys + ", " + board.substr(board.find('{') + 1);
}

Bytes SettingsSector(const Scenario& s) {
  Bytes flash = s.ReadBytes("flash.bin");
  if (flash.size() < 2 * 4096) return Bytes(4096, 0xFF);  // a blank part has no file yet
  return Bytes(flash.begin() + 4096, flash.begin() + 2 * 4096);
}

// A write refused at its first sector (a stop signal that came before it,
// a part that stays busy after the first erase) gives the node ID back; one
// stopped after the settings sector does not.
TEST(IdentityReturned, AFlashWriteRefusedBeforeItsFirstSectorKeepsTheFilesNodeId) {
  const std::string cfg = Sample("G7SPI.cfg");
  const std::string next = [&] {
    std::string t = cfg;
    t.replace(t.find("02 47 37 00 00 01"), 17, "02 47 37 00 00 02");
    return t;
  }();
  auto write = [&](const std::string& board) {
    auto s = std::make_unique<Scenario>(board);
    s->Write("G7SPI.cfg", cfg);
    s->Write("G7SPI.bin", Sample("G7SPI.bin"));
    auto r = s->Run("g1burn", {"/flash", "/wr"});
    return std::make_pair(std::move(s), r);
  };
  auto [whole, done] = write(FlashBoard(""));
  ASSERT_EQ(done.exitCode, 0) << done.out;
  const uint64_t accesses = testsupport::PortAccesses(*whole);

  struct Case {
    const char* what;
    std::string board;
    bool givenBack;
  };
  const Case cases[] = {
      {"stop signal before the first sector", FlashBoard(R"("signal_after": 50, "signal": "SIGINT")"), true},
      {"a part that stays busy", FlashBoard("", R"(, "busy_stuck": true)"), true},
      {"stop signal after the settings sector",
       FlashBoard(R"("signal_after": )" + std::to_string(accesses / 2) + R"(, "signal": "SIGINT")"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [s, r] = write(c.board);
    EXPECT_EQ(r.exitCode, 23) << r.out;
    EXPECT_TRUE(Has(r.out, " Program flash failed !\n")) << r.out;
    EXPECT_EQ(Has(r.out, "\n NODEID 02 47 37 00 00 01 never reached the board: G7SPI.cfg names it again"),
              c.givenBack)
        << r.out;
    EXPECT_EQ(s->Read("G7SPI.cfg"), c.givenBack ? cfg : next);
    if (c.givenBack) {
      EXPECT_EQ(SettingsSector(*s), Bytes(4096, 0xFF));
    }
  }
}

}  // namespace
