// The 16+1 cell coding of the eFuse burn and read commands.
#include <gtest/gtest.h>

#include "hw/efuse_cells.h"

namespace {

TEST(DummyBitPosition, FollowsTheThirtyTwoWordPattern) {
  const struct {
    USHORT word;
    UCHAR pos;
  } cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 16}, {17, 15}, {31, 1}, {32, 0}, {47, 15}, {48, 16}, {127, 1}};
  for (const auto& c : cases) EXPECT_EQ(CalcEfuseDummyBitPos(c.word), c.pos) << c.word;
}

TEST(Encode16Plus1, BuildsTheBurnCommandOfEachGeneration) {
  MP_ADAPTER gen2{};
  gen2.HwSuppEfuseVer = 2;
  gen2.HwSupp16Plus1 = 1;
  // 0x5A burned at odd byte 3: word 1 holds 0x5AFF, dummy 0 at bit 1.
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen2, 1, 0x5AFF), 0x8002B5FDu);
  // Dummy at 16 appends a 0 as bit 16; at 0 the word moves up by one.
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen2, 16, 0xFFFF), 0x8020FFFFu);
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen2, 0, 0xFFFF), 0x8001FFFEu);
  // Only seven address bits go into a burn.
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen2, 0x81, 0x5AFF), 0x8002B5FDu);

  MP_ADAPTER gen3{};
  gen3.HwSuppEfuseVer = 3;
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen3, 1, 0x5AFF), 0x4001B5FDu);
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen3, 16, 0xFFFF), 0x4010FFFFu);  // coded bit 16 (0) goes to bit 23
  EXPECT_EQ(Encode16Plus1EfuseCmd(&gen3, 0, 0xFFFF), 0x4080FFFEu);
}

TEST(Decode16Plus1, UndoesTheCodingForEveryWordAndPosition) {
  for (UCHAR ver : {2, 3}) {
    MP_ADAPTER a{};
    a.HwSuppEfuseVer = ver;
    a.HwSupp16Plus1 = 1;
    for (USHORT word = 0; word < 128; ++word) {
      for (USHORT data : {0x0000, 0xFFFF, 0x5AFF, 0x1234, 0x8001}) {
        ULONG cmd = Encode16Plus1EfuseCmd(&a, word, data);
        EXPECT_EQ(Decode16Plus1EfuseCmd(&a, cmd) & 0xFFFF, data) << "gen " << int(ver) << " word " << word;
      }
    }
  }
}

}  // namespace
