// The controller's I/O block: ID register lock, identification and
// configuration registers, straps, port decoding at the block's edges, the
// autoload command and the seams the part models use.
#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace {

using Mac = std::array<uint8_t, 6>;

TEST(ControllerRegisters, IdRegistersTakeWritesOnlyWhileUnlocked) {
  auto nic = simtest::MakeNic("VXF3", R"("mac": "02 11 22 33 44 55")");
  ASSERT_NE(nic.c, nullptr);
  const Mac kPowerUp = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(nic.In(0x00), 0x33221102u);
  EXPECT_EQ(nic.In(0x04, 2), 0x5544u);

  nic.Out(0x00, 0xAABBCCDE);
  nic.Out(0x04, 0xEEFF, 2);
  nic.Out(0x05, 0x99, 1);
  EXPECT_EQ(nic.c->Mac(), kPowerUp) << "locked";

  nic.Out(0x50, 0xC0, 1);
  nic.Out(0x00, 0xAABBCCDE);
  nic.Out(0x04, 0xEEFF, 2);
  EXPECT_EQ(nic.c->Mac(), (Mac{0xDE, 0xCC, 0xBB, 0xAA, 0xFF, 0xEE}));

  nic.Out(0x50, 0x80, 1);  // another mode locks them again
  nic.Out(0x02, 0x01, 1);
  nic.Out(0x50, 0x00, 1);
  nic.Out(0x03, 0x02, 1);
  EXPECT_EQ(nic.c->Mac(), (Mac{0xDE, 0xCC, 0xBB, 0xAA, 0xFF, 0xEE}));
}

TEST(ControllerRegisters, VersionBitsAreReadOnlyAndRcrShowsTheEepromSize) {
  auto nic = simtest::MakeNic("VXG8", R"("tcr": "0x2C000000")");
  ASSERT_NE(nic.c, nullptr);
  nic.Out(0x40, 0xFFFFFFFF);
  // The top 12 bits keep 0x2C0 from the board file and the low 20 bits take the write, giving
  // 0x2C0FFFFF.
  EXPECT_EQ(nic.In(0x40), 0x2C0FFFFFu);
  nic.Out(0x40, 0);
  EXPECT_EQ(nic.In(0x40), 0x2C000000u);

  const std::pair<const char*, uint32_t> kTypes[] = {
      {"93c46", 0}, {"93c56", 0x40}, {"93c66", 0x40}, {"twi", 0}, {"none", 0}};
  for (auto [type, bit] : kTypes) {
    auto n = simtest::MakeNic("VXF6revA", std::string(R"("eeprom": {"type": ")") + type + "\"}");
    ASSERT_NE(n.c, nullptr);
    EXPECT_EQ(n.In(0x44) & 0x40, bit) << type;
    // Each write carries the opposite of the expected bit 6. A 93c56 is written 0x0F and must read
    // 0x4F; a 93c46 is written 0x4F and must read 0x0F.
    n.Out(0x44, bit ? 0x0000000F : 0x0000004F);  // bit 6 does not follow writes
    EXPECT_EQ(n.In(0x44), 0x0F | bit) << type;
  }
}

TEST(ControllerRegisters, ConfigurationAndStrapRegisters) {
  auto nic = simtest::MakeNic("VXG8", R"("strap_f9": true, "config1": "0x0C")");
  ASSERT_NE(nic.c, nullptr);
  EXPECT_EQ(nic.In(0x52, 1), 0x0Cu);
  EXPECT_EQ(nic.In(0xF1, 1) & 1, 1u);
  // Software may write these registers without unlocking anything at 0x50. Config1 (0x52) takes
  // the whole byte here, whereas an autoload from the EEPROM changes only its high nibble.
  for (uint8_t r : {0x51, 0x52, 0x53, 0x54, 0x55, 0x56}) {
    nic.Out(r, 0xA5, 1);
    EXPECT_EQ(nic.In(r, 1), 0xA5u) << std::hex << int{r};
  }
  auto plain = simtest::MakeNic("VXG8");
  ASSERT_NE(plain.c, nullptr);
  // Without the board settings Config1 starts at 0x0F and the strap bit at 0.
  EXPECT_EQ(plain.In(0x52, 1), 0x0Fu);
  EXPECT_EQ(plain.In(0xF1, 1) & 1, 0u);
}

TEST(ControllerRegisters, PortsOutsideTheBlockAreUnclaimed) {
  auto nic = simtest::MakeNic("VXF3");
  ASSERT_NE(nic.c, nullptr);
  // 0xFC is the last dword of the 256-byte block, so its four bytes are all claimed.
  nic.Out(0xFC, 0x44332211);
  EXPECT_EQ(nic.In(0xFC), 0x44332211u);
  // A dword at 0xFE: two bytes are the block's, two lie beyond it.
  EXPECT_EQ(nic.In(0xFE), 0xFFFF4433u);
  // AA goes to 0xFE and BB to 0xFF, and the upper two bytes fall outside the block. The dword at
  // 0xFC then holds 11 22 AA BB from the lowest address up, or 0xBBAA2211.
  nic.Out(0xFE, 0x0000BBAA);
  EXPECT_EQ(nic.In(0xFC), 0xBBAA2211u);
  EXPECT_EQ(nic.board->PortIn(0x1234, 4), 0xFFFFFFFFu);
  EXPECT_EQ(nic.board->PortIn(0x1234, 2), 0xFFFFu);
  // The byte just below the block checks the lower edge of the decoding.
  EXPECT_EQ(nic.board->PortIn(static_cast<uint16_t>(nic.io - 1), 1), 0xFFu);
}

TEST(ControllerRegisters, AutoloadCommandBusyForMillisecondsThenReloads) {
  auto nic = simtest::MakeNic("VXG8", R"("mac": "02 11 22 33 44 55")");
  ASSERT_NE(nic.c, nullptr);
  int steps = 0;
  nic.c->AddAutoloadStep([&](sim::Controller& c) {
    ++steps;
    c.SetPciIds(0x1111, 0x2222, 0x3333, 0x4444);
  });
  nic.Out(0x50, 0xC0, 1);
  nic.Out(0x00, 0);
  nic.Out(0x50, 0x40, 1);
  EXPECT_EQ(nic.In(0x50, 1) & 0x40, 0x40u);
  nic.board->DelayMs(1);
  nic.Out(0x50, 0x00, 1);  // cannot cut it short
  EXPECT_EQ(nic.In(0x50, 1) & 0x40, 0x40u) << "a reload takes milliseconds";
  EXPECT_EQ(steps, 0);
  nic.board->DelayMs(20);
  EXPECT_EQ(nic.In(0x50, 1) & 0xC0, 0u);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(nic.c->Mac(), (Mac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(nic.board->PciBiosRead(1, 0, 0x00, 2), 0x1111);
  EXPECT_EQ(nic.board->PciBiosRead(1, 0, 0x2E, 2), 0x4444);
  // 0x60 starts one as well (bits 6-7 are what count).
  nic.Out(0x50, 0x60, 1);
  nic.board->DelayMs(20);
  EXPECT_EQ(nic.In(0x50, 1) & 0x40, 0u);
  EXPECT_EQ(steps, 2);
}

TEST(ControllerRegisters, RoutedRegistersReachTheirHooks) {
  auto nic = simtest::MakeNic("VXG7revA");
  ASSERT_NE(nic.c, nullptr);
  // Storage by default.
  for (uint8_t r : {0xD2, 0xD3}) {
    nic.Out(r, 0x5A, 1);
    EXPECT_EQ(nic.In(r, 1), 0x5Au);
  }
  uint32_t written = 0;
  // The first function turns the stored value into what a read returns, and the second receives
  // the whole stored register after a write, even a partial one. The word 0x1234 at 0xDE fills the
  // upper half, so the write hook gets 0x12340000; the read hook then sets the top bit, which
  // gives 0x92340000.
  ASSERT_TRUE(nic.c->RouteRegister(0xDC, 4, {[](uint32_t stored) { return stored | 0x80000000; },
                                            [&](uint32_t stored) { written = stored; }}));
  nic.Out(0xDE, 0x1234, 2);
  EXPECT_EQ(written, 0x12340000u);
  EXPECT_EQ(nic.In(0xDC), 0x92340000u);
  // 0x50 keeps the controller's own handling under a hook.
  uint32_t pins = 0;
  ASSERT_TRUE(nic.c->RouteRegister(0x50, 1, {[](uint32_t stored) { return stored | 1; },
                                            [&](uint32_t stored) { pins = stored; }}));
  // The hook sees the full byte 0x8E, and its read function adds bit 0, so the register reads
  // 0x8F.
  nic.Out(0x50, 0x8E, 1);
  EXPECT_EQ(pins, 0x8Eu);
  EXPECT_EQ(nic.In(0x50, 1), 0x8Fu);
  // The range 0x49-0x4A would cut into a register the controller keeps for itself, so the call
  // returns false and callers have to check the result.
  EXPECT_FALSE(nic.c->RouteRegister(0x49, 2, {})) << "inside the timer";
}

}  // namespace
