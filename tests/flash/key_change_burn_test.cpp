// The new key into the eFuse and the management processor's key registers.
#include "flash/key_change_burn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/key_change.h"
#include "support/board_adapter.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

// Burns a new key into a simulated eFuse and checks the cells, the printed offsets and the
// registers loaded afterwards. Each test writes an eFuse image first and then builds the board
// from it, because the board takes its cells from that file. The key goes into five groups of 12
// cells from 0x80, and the gap between the end of the existing records and 0x80 is padded. The
// other tests show that a lack of room is found before any burn, and that a failed burn keeps the
// registers from being loaded.
const std::string kBoard =
    testsupport::OneControllerBoard("VXG7revF", R"("efuse": {"file": "efuse.bin"}, "eeprom": {"type": "none"})");

std::vector<uint8_t> Cells(testsupport::BoardAdapter& b, unsigned from, unsigned n) {
  std::vector<uint8_t> cells;
  for (unsigned k = 0; k < n; ++k) cells.push_back(b.parts().efuse()->Cell(from + k));
  return cells;
}

TEST(KeyChangeBurn, GroupsLoadTheKeyRegistersAtPowerUp) {
  UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES];
  KeyChangeEfuseGroups("0123456789abcdef", 16, groups);
  const std::vector<UCHAR> expected = {
      0x9C, 0xB0, '0', '1', '2', '3', 0x9C, 0xB4, 0x70, 0xF0, 0x00, 0x80,  //
      0x9C, 0xB0, '4', '5', '6', '7', 0x9C, 0xB4, 0x74, 0xF0, 0x00, 0x80,  //
      0x9C, 0xB0, '8', '9', 'a', 'b', 0x9C, 0xB4, 0x78, 0xF0, 0x00, 0x80,  //
      0x9C, 0xB0, 'c', 'd', 'e', 'f', 0x9C, 0xB4, 0x7C, 0xF0, 0x00, 0x80,  //
      0x9C, 0xB0, 'V', 'D', 'L', 16,  0x9C, 0xB4, 0x80, 0xF0, 0x00, 0x80,
  };
  EXPECT_EQ(std::vector<UCHAR>(groups, groups + sizeof groups), expected);
}

TEST(KeyChangeBurn, PadsToTheGroupsBurnsThemAndLoadsTheRegisters) {
  testsupport::TempDir dir;
  // 0xFF is the unburned state, so the image starts out empty.
  std::string cells(256, '\xFF');
  // One GMAC I/O record after the skipped bytes: the stream ends at 0x0E.
  cells.replace(8, 6, "\x9C\x50\x01\x02\x03\x04", 6);
  dir.Write("efuse.bin", cells);
  testsupport::BoardAdapter b(kBoard, dir.path(), PG_MODE_FLASH);
  ASSERT_TRUE(b.ok());
  std::string out = testsupport::CaptureOutput([&] {
    ASSERT_TRUE(KeyChangeEfuseHasRoom(b.adapter()));
    EXPECT_EQ(KeyChangeBurnKey(b.adapter(), "0123456789abcdef", 16), 0);
  });
  // The first offset is where the records end, 8 + 6 = 0x0E; the second is where the key groups
  // start.
  EXPECT_EQ(out, "efuseoffset 1:e\nefuseoffset 2:80\nend change key\n");
  EXPECT_EQ(out.find("0123"), std::string::npos) << "no key is printed";

  // The 114 cells from 0x0E to 0x7F must all hold the padding value 0x80.
  std::vector<uint8_t> pad = Cells(b, 0x0E, 0x80 - 0x0E);
  EXPECT_EQ(pad, std::vector<uint8_t>(pad.size(), 0x80));
  // The fifth group, at 0x80 + 4 * 12 = 0xB0, carries the letters VDL and the key length of 16
  // instead of key text.
  const std::vector<uint8_t> lastGroup = {0x9C, 0xB0, 'V', 'D', 'L', 16, 0x9C, 0xB4, 0x80, 0xF0, 0x00, 0x80};
  EXPECT_EQ(Cells(b, 0x80 + 48, 12), lastGroup);
  EXPECT_EQ(Cells(b, 0x80, 6), (std::vector<uint8_t>{0x9C, 0xB0, '0', '1', '2', '3'}));
  // Five groups of 12 end at 0xBB, so the next cell must be untouched.
  EXPECT_EQ(b.parts().efuse()->Cell(0xBC), 0xFF);

  // The registers take the key four characters at a time, lowest byte first: "0123" reads
  // 0x33323130. The last one holds VDL and the length 0x10 in the same order.
  EXPECT_EQ(b.controller().ocp().Get(0x070), 0x33323130u);
  EXPECT_EQ(b.controller().ocp().Get(0x07C), 0x66656463u);
  EXPECT_EQ(b.controller().ocp().Get(0x080), 0x104C4456u);
}

TEST(KeyChangeBurn, NoRoomLeavesTheEfuseAlone) {
  const std::string record("\x9C\x50\x01\x02\x03\x04", 6);
  struct Case {
    const char* name;
    const char* model;
    unsigned recordsTo;  // GMAC I/O records from the skipped bytes up to here
    unsigned keyAt;      // a group byte at this cell, 0: none
    bool previousKey;    // another key's groups at 0x80
    const char* out;
  };
  const Case cases[] = {
      {"records beyond 0x80", "VXG7revB", 0x92, 0, false, "efuseoffset92\n"},
      {"records up to 0x80 and a key behind them", "VXG7revF", 0x80, 0, true, "efuseoffset80\n"},
      {"a cell in use among the groups", "VXG7revF", 0x0E, 0xB0, false, "efuseoffsetb0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    std::string cells(256, '\xFF');
    for (unsigned k = 8; k + 6 <= c.recordsTo; k += 6) cells.replace(k, 6, record);
    if (c.keyAt) cells[c.keyAt] = '\x9C';
    if (c.previousKey) {
      UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES];
      KeyChangeEfuseGroups("previous", 8, groups);
      cells.replace(0x80, sizeof groups, reinterpret_cast<char*>(groups), sizeof groups);
    }
    dir.Write("efuse.bin", cells);
    testsupport::BoardAdapter b(testsupport::OneControllerBoard(c.model, R"("efuse": {"file": "efuse.bin"}, "eeprom": {"type": "none"})"),
                                dir.path(), PG_MODE_FLASH);
    ASSERT_TRUE(b.ok());
    uint64_t burns = b.parts().efuse()->burns();
    std::string out = testsupport::CaptureOutput([&] {
      EXPECT_FALSE(KeyChangeEfuseHasRoom(b.adapter()));
      EXPECT_EQ(KeyChangeBurnKey(b.adapter(), "k", 1), STATUS_EFUSE_FULL);
    });
    EXPECT_EQ(out, std::string(c.out) + c.out);
    EXPECT_EQ(b.parts().efuse()->burns(), burns);
  }
}

// A burn cut short by a power cut is finished by the same key, cell by
// cell where it stopped; whole groups are not burned again, the registers
// are loaded all the same. Another key is not let in.
TEST(KeyChangeBurn, TheSameKeyFinishesABurnCutShort) {
  UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES];
  KeyChangeEfuseGroups("k", 1, groups);
  const std::string whole(reinterpret_cast<char*>(groups), sizeof groups);
  struct Case {
    const char* name;
    unsigned burned;  // group cells burned before the cut
    UCHAR cut;        // the next cell as the cut left it
    const char* key;
    KeyChangeEfuse state;
    uint64_t burns;
  };
  const Case cases[] = {
      {"cut inside a cell", 20, static_cast<UCHAR>(groups[20] | 0x01), "k", KEY_EFUSE_BEGUN, 40},
      {"cut between cells", 33, 0xFF, "k", KEY_EFUSE_BEGUN, 27},
      {"groups whole", 60, 0, "k", KEY_EFUSE_BURNED, 0},
      {"another key", 20, 0xFF, "other", KEY_EFUSE_IN_USE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    std::string cells(256, '\xFF');
    cells.replace(8, 0x80 - 8, std::string(0x80 - 8, '\x80'));
    cells.replace(0x80, c.burned, whole.substr(0, c.burned));
    if (c.burned < whole.size()) cells[0x80 + c.burned] = static_cast<char>(c.cut);
    dir.Write("efuse.bin", cells);
    testsupport::BoardAdapter b(kBoard, dir.path(), PG_MODE_FLASH);
    ASSERT_TRUE(b.ok());
    const size_t keyLength = strlen(c.key);
    testsupport::CaptureOutput([&] { EXPECT_EQ(KeyChangeEfuseState(b.adapter(), c.key, keyLength), c.state); });
    uint64_t before = b.parts().efuse()->burns();
    std::string out = testsupport::CaptureOutput([&] {
      EXPECT_EQ(KeyChangeBurnKey(b.adapter(), c.key, keyLength), c.state == KEY_EFUSE_IN_USE ? STATUS_EFUSE_FULL : 0);
    });
    EXPECT_EQ(b.parts().efuse()->burns() - before, c.burns) << out;
    if (c.state == KEY_EFUSE_IN_USE) {
      EXPECT_EQ(b.parts().efuse()->Cell(0x80 + c.burned - 1), groups[c.burned - 1]);
      continue;
    }
    EXPECT_EQ(Cells(b, 0x80, 60), std::vector<uint8_t>(groups, groups + sizeof groups));
    EXPECT_EQ(b.controller().ocp().Get(0x080), 0x014C4456u) << "the registers are loaded";
    EXPECT_NE(out.find("end change key\n"), std::string::npos) << out;
  }
}

TEST(KeyChangeBurn, BurnThatDoesNotTakeStopsWith20) {
  testsupport::TempDir dir;
  dir.Write("efuse.bin", std::string(256, '\xFF'));
  testsupport::BoardAdapter b(
      testsupport::OneControllerBoard(
          "VXG7revF", R"("efuse": {"file": "efuse.bin", "fail_burns": [{"pos": "0x90", "times": 9}]}, "eeprom": {"type": "none"})"),
      dir.path(), PG_MODE_FLASH);
  ASSERT_TRUE(b.ok());
  // Cell 0x90 lies in the second group, so the failure comes after the first group has been
  // burned.
  std::string out = testsupport::CaptureOutput([&] { EXPECT_EQ(KeyChangeBurnKey(b.adapter(), "k", 1), 20); });
  EXPECT_NE(out.find("\n The key could not be burned: eFuse offset 0x90 reads"), std::string::npos) << out;
  EXPECT_EQ(out.find("end change key"), std::string::npos);
  EXPECT_EQ(b.controller().ocp().Get(0x080), 0u) << "nothing is loaded";
}

}  // namespace
