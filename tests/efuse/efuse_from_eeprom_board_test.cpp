// The serial EEPROM as the source of the eFuse items, on a simulated board.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "efuse/efuse_items.h"
#include "hw/chip_identify.h"
#include "platform/backend.h"
#include "sim/board.h"
#include "support/efuse_bench.h"
#include "support/temp_dir.h"

namespace {

// A G8 with its EEPROM image, identified as a run identifies it.
struct G8Board {
  testsupport::TempDir dir;
  std::unique_ptr<sim::Board> board;
  MP_ADAPTER a{};
  std::string out;

  // The order matters: the image file has to exist before the board is built from the JSON that
  // names it, and the board has to be attached before CheckMacVersion looks at the chip.
  G8Board(const std::string& eepromType, const std::vector<uint8_t>& image) {
    dir.Write("e.bin", std::string(image.begin(), image.end()));
    std::string json = R"({"devices": [{"bus": 0, "dev": 3, "model": "VXG8", "eeprom": {"type": ")" + eepromType +
                       R"(", "file": "e.bin"}}]})";
    std::string error;
    board = sim::Board::FromJson(json, dir.path(), "board.json", &error);
    EXPECT_TRUE(board) << error;
    PlatformAttachSimBoard(board.get());
    a.bus = 0;
    a.dev = 3;
    a.ioaddr = 0xE000;
    a.ioBase = 0xE001;
    a.TcrValue = testsupport::TcrOfModel(VXG8);
    a.RevisionID = 9;
    a.PgSuppNic = 0xF;
    a.PgMode = PG_MODE_EFUSE;
    a.PgAction = ActionWriteEEPROM;
    // The identification may print; its text is captured and dropped so that out holds the output
    // of the tested call alone.
    testing::internal::CaptureStdout();
    CheckMacVersion(&a);
    testing::internal::GetCapturedStdout();
    InitEFuseTable(&a);
  }
  // A destructor body runs before the members are destroyed, so the platform lets go of the board
  // while it still exists.
  ~G8Board() { PlatformDetach(); }

  SHORT Read() {
    testing::internal::CaptureStdout();
    SHORT status = SetEFuseTableFromEeprom(&a);
    out = testing::internal::GetCapturedStdout();
    return status;
  }
};

// A 93C46 image of the extended layout with a valid checksum at 0x32.
std::vector<uint8_t> Image() {
  std::vector<uint8_t> b(128, 0xFF);
  const uint8_t head[] = {0x37, 0x6E, 0xDE, 0xC0, 0x20, 0xD0, 0xDE, 0xC0, 0x02, 0xD0};
  memcpy(b.data(), head, sizeof head);
  const uint8_t node[6] = {0x02, 0xC0, 0xDE, 0x68, 0x00, 0x01};
  memcpy(&b[0x0E], node, 6);
  b[20] = 0x11;  // CONFIG0
  b[24] = 0x55;  // CONFIG4
  uint16_t sum = 0;
  for (unsigned k = 0; k < 0x32 / 2; ++k) sum = static_cast<uint16_t>(sum + (b[2 * k] | (b[2 * k + 1] << 8)));
  uint16_t checksum = static_cast<uint16_t>(0x10000 - sum);
  b[0x32] = static_cast<uint8_t>(checksum);
  b[0x33] = static_cast<uint8_t>(checksum >> 8);
  return b;
}

TEST(SetEFuseTableFromEeprom, FillsEveryItemFromAValidImage) {
  G8Board g8("93c46", Image());
  ASSERT_EQ(g8.Read(), 0) << g8.out;
  const EFUSE_KEY_TABLE* t = g8.a.CfgEfuseTable;
  const UCHAR node[6] = {0x02, 0xC0, 0xDE, 0x68, 0x00, 0x01};
  EXPECT_EQ(memcmp(t[EFUSE_ITEM_NODEID].data, node, 6), 0);
  EXPECT_EQ(t[EFUSE_ITEM_VID].data[0], 0xDE);
  EXPECT_EQ(t[EFUSE_ITEM_VID].data[1], 0xC0);
  EXPECT_EQ(t[EFUSE_ITEM_SMID].data[1], 0xD0);
  EXPECT_EQ(t[EFUSE_ITEM_CONFIG0].data[0], 0x11);
  EXPECT_EQ(t[EFUSE_ITEM_CONFIG4].data[0], 0x55);
  EXPECT_TRUE(t[EFUSE_ITEM_LEDCFG].bItemInTable);
}

TEST(SetEFuseTableFromEeprom, RefusesImagesItCannotTrust) {
  std::vector<uint8_t> noSignature = Image();
  // This also upsets the checksum, but the status is 3 and not 12, so the signature is judged
  // first.
  noSignature[0] = 0xFF;
  G8Board blank("93c46", noSignature);
  EXPECT_EQ(blank.Read(), 3);
  EXPECT_NE(blank.out.find("\n Invalid EEPROM Format!!! \n"), std::string::npos);

  std::vector<uint8_t> badSum = Image();
  // One flipped bit inside the summed range, with the signature intact, leaves the checksum as the
  // reason to refuse.
  badSum[0x20] ^= 0x01;
  G8Board corrupted("93c46", badSum);
  EXPECT_EQ(corrupted.Read(), 12);
  EXPECT_NE(corrupted.out.find("\n EEPROM Checksum Error!!! \n"), std::string::npos);
}

}  // namespace
