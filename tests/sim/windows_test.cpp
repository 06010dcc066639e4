// The indirect windows at the register level: GPHY and EPHY over their PHY
// register files, OCP with byte enables, the read-only extended MAC window;
// flags, busy times, stuck windows and the read counters.
#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace {

constexpr uint32_t kFlag = 0x80000000;

// A PHY access by hand: command, then wait well past the busy time.
void PhyWrite(simtest::Nic& nic, uint8_t window, uint8_t reg, uint16_t value) {
  // The command packs everything into one dword: writing 0x0DE1 to register 4 sends 0x80040DE1. A
  // set flag marks a write, and it stays set while the window is busy.
  nic.Out(window, kFlag | uint32_t{reg} << 16 | value);
  nic.WaitUs(200);
  // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
  // failure here.
  ASSERT_EQ(nic.In(window) & kFlag, 0u);
}

uint16_t PhyRead(simtest::Nic& nic, uint8_t window, uint8_t reg) {
  // Reads use the flag the other way round from writes: it goes in clear and comes up once the
  // data is there.
  nic.Out(window, uint32_t{reg} << 16);
  nic.WaitUs(200);
  uint32_t v = nic.In(window);
  // The function returns a value, which rules out ASSERT here. A late flag fails the test, but the
  // low half is still returned.
  EXPECT_NE(v & kFlag, 0u);
  return static_cast<uint16_t>(v);
}

TEST(Windows, GphyReadAndWriteFlagsFollowTheBusyTime) {
  auto nic = simtest::MakeNic("VXG8");
  ASSERT_NE(nic.c, nullptr);
  nic.Out(0x60, 0x00010000);  // read register 1
  EXPECT_EQ(nic.In(0x60) & kFlag, 0u) << "not yet";
  nic.WaitUs(100);
  // The finished read echoes the register number beside the flag and the data, 0x80017949 in all.
  EXPECT_EQ(nic.In(0x60), kFlag | 0x00010000 | 0x7949);
  EXPECT_EQ(PhyRead(nic, 0x60, 0), 0x1140);

  nic.Out(0x60, kFlag | 0x00040000 | 0x0DE1);  // write register 4
  EXPECT_NE(nic.In(0x60) & kFlag, 0u) << "busy";
  // Get looks into the register file without going through the window, so it shows that the value
  // lands at the end of the busy time and not with the command.
  EXPECT_EQ(nic.c->gphy().Get(0, 4), 0x01E1) << "not written yet";
  nic.WaitUs(100);
  EXPECT_EQ(nic.In(0x60) & kFlag, 0u);
  EXPECT_EQ(nic.c->gphy().Get(0, 4), 0x0DE1);
  // Register numbers above 0x1F wrap onto the five-bit field.
  EXPECT_EQ(PhyRead(nic, 0x60, 0x24), 0x0DE1);
}

TEST(Windows, GphyPagesSeparateEveryRegisterButThePageSelect) {
  auto nic = simtest::MakeNic("VXF9revC");
  ASSERT_NE(nic.c, nullptr);
  PhyWrite(nic, 0x60, 0x1F, 2);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x1F), 2);
  PhyWrite(nic, 0x60, 0x0D, 0x5678);
  PhyWrite(nic, 0x60, 0x10, 0x1234);
  PhyWrite(nic, 0x60, 0x01, 0x0001);  // not the status register on this page
  // Back on page 0, the same register numbers must show their own contents. The values written on
  // page 2 are checked again after it is reselected, which proves that they were kept and not just
  // hidden.
  PhyWrite(nic, 0x60, 0x1F, 0);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x0D), 0);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x10), 0);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x01), 0x7949);
  PhyWrite(nic, 0x60, 0x01, 0x0000);  // page 0 status: read-only
  EXPECT_EQ(PhyRead(nic, 0x60, 0x01), 0x7949);
  PhyWrite(nic, 0x60, 0x1F, 2);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x0D), 0x5678);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x10), 0x1234);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x01), 0x0001);
  EXPECT_EQ(nic.c->gphy().Get(2, 0x10), 0x1234);
}

TEST(Windows, GphyControlResetRestoresThePowerUpRegisters) {
  auto nic = simtest::MakeNic("VXG8");
  ASSERT_NE(nic.c, nullptr);
  PhyWrite(nic, 0x60, 0x04, 0x0001);
  // Bit 15 of register 0 starts the reset. Register 0 then reads 0x1140, so the bit does not stay
  // set, and register 4 goes from 0x0001 back to 0x01E1.
  PhyWrite(nic, 0x60, 0x00, 0x8000);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x00), 0x1140);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x04), 0x01E1);
}

TEST(Windows, StatusReadsAsControlUnderTheFault) {
  auto nic = simtest::MakeNic("VXG8", R"("phy_regs_equal": true)");
  ASSERT_NE(nic.c, nullptr);
  // Without the fault this model reads 0x1140 from register 0 and 0x7949 from register 1, so the
  // two can match only because of the fault.
  EXPECT_EQ(PhyRead(nic, 0x60, 0), PhyRead(nic, 0x60, 1));
}

TEST(Windows, EphyIsOneFlatFileBesideTheGphy) {
  auto nic = simtest::MakeNic("VXG1");
  ASSERT_NE(nic.c, nullptr);
  PhyWrite(nic, 0x80, 0x07, 0x4800);
  PhyWrite(nic, 0x80, 0x1F, 0x0003);  // no page select here
  PhyWrite(nic, 0x80, 0x10, 0xBEEF);
  // If 0x1F selected a page, 0xBEEF would have gone to page 3 and the read of 0x10 after this line
  // would miss it.
  PhyWrite(nic, 0x80, 0x1F, 0x0000);
  EXPECT_EQ(PhyRead(nic, 0x80, 0x10), 0xBEEF);
  EXPECT_EQ(PhyRead(nic, 0x80, 0x07), 0x4800);
  EXPECT_EQ(PhyRead(nic, 0x60, 0x07), 0x2001) << "GPHY untouched";
  EXPECT_EQ(nic.c->ephy().Get(0, 0x07), 0x4800);
}

TEST(Windows, OcpWritesOnlyTheEnabledLanesAndReadsWholeWords) {
  auto nic = simtest::MakeNic("VXG7revF");
  ASSERT_NE(nic.c, nullptr);
  nic.c->ocp().Set(0x010, 0x11223344);
  // The data has to be in place before the command at 0xB4, which starts the transfer.
  nic.Out(0xB0, 0xAABBCCDD);
  // Bits 12-15 enable lanes 0-3. Bit 13 lets through only 0xCC, which replaces 0x33, so 0x11223344
  // becomes 0x1122CC44.
  nic.Out(0xB4, kFlag | 0x2000 | 0x010);  // lane 1 only
  nic.Out(0x7C, 0);
  EXPECT_NE(nic.In(0xB4) & kFlag, 0u);
  nic.WaitUs(200);
  EXPECT_EQ(nic.In(0xB4) & kFlag, 0u);
  EXPECT_EQ(nic.c->ocp().Get(0x010), 0x1122CC44u);

  nic.Out(0xB0, 0x0000FFFF);
  // The enabled upper lanes carry zeros from 0x0000FFFF, and the 0xFFFF in the lower lanes is
  // ignored. Address 0x013 falls in the word at 0x010.
  nic.Out(0xB4, kFlag | 0xC000 | 0x013);  // lanes 2-3; the low address bits do not matter
  nic.WaitUs(200);
  EXPECT_EQ(nic.c->ocp().Get(0x010), 0x0000CC44u);

  // Clearing the data register lets the early check tell an unfinished read from a finished one.
  nic.Out(0xB0, 0);
  nic.Out(0xB4, 0x1000 | 0x012);  // read: whatever lanes, the whole word
  EXPECT_EQ(nic.In(0xB4) & kFlag, 0u);
  EXPECT_EQ(nic.In(0xB0), 0u) << "data not there yet";
  nic.WaitUs(200);
  EXPECT_EQ(nic.In(0xB4), kFlag | 0x1000 | 0x012);
  EXPECT_EQ(nic.In(0xB0), 0x0000CC44u);
  // Writes without the flag byte start nothing.
  nic.c->ocp().Set(0x020, 0x12345678);
  // This reaches only 0xB4 and 0xB5, while the flag sits in 0xB7. The checks cover both
  // directions: a read would bring 0x12345678 into 0xB0, and a write would put 0x0000CC44 over the
  // word at 0x020.
  nic.Out(0xB4, 0xF020, 2);
  nic.WaitUs(200);
  EXPECT_EQ(nic.In(0xB0), 0x0000CC44u);
  EXPECT_EQ(nic.c->ocp().Get(0x020), 0x12345678u);
}

TEST(Windows, ExtendedMacWindowIsReadOnlyAndShowsTheG8Strap) {
  // The strap shows as a 0 on VXG9revA, which reads 1 without it, as the last check of this test
  // confirms. VXG8 reads 1 even with the strap set.
  const std::pair<const char*, uint32_t> kCases[] = {
      {R"("model": "VXG9revA", "strap_g8": true)", 0},
      {R"("model": "VXG9revB")", 1},
      {R"("model": "VXG8", "strap_g8": true)", 1},
  };
  for (auto [extra, bit] : kCases) {
    auto board = simtest::MakeBoard(std::string(R"({"devices":[{"dev":0,)") + extra + "}]}");
    ASSERT_NE(board, nullptr);
    // The board is handed over first, then the controller and I/O base are looked up through nic,
    // because the case text, not MakeNic, chooses the model.
    simtest::Nic nic{std::move(board)};
    nic.c = nic.board->ControllerAt(0);
    nic.io = static_cast<uint16_t>(nic.c->io_base());
    nic.Out(0x74, 0x3000 | 0xE4);  // the word holding 0xE6 (lanes 2-3)
    nic.WaitUs(200);
    ASSERT_NE(nic.In(0x74) & kFlag, 0u) << extra;
    // Byte 0xE6 is bits 16-23 of the word at 0xE4, so the shift leaves its bit 0.
    EXPECT_EQ((nic.In(0x70) >> 16) & 1, bit) << extra;
  }
  auto nic = simtest::MakeNic("VXG9revA");
  ASSERT_NE(nic.c, nullptr);
  nic.Out(0x70, 0);
  // All four lanes are enabled with zero data, so a write that took effect would clear bit 16.
  nic.Out(0x74, kFlag | 0xF000 | 0xE4);
  nic.WaitUs(200);
  EXPECT_EQ(nic.In(0x74) & kFlag, 0u) << "the write command completes";
  EXPECT_EQ(nic.c->ext_gmac().Get(0xE4), 0x00010000u) << "and changes nothing";
}

TEST(Windows, StuckWindowsNeverChangeTheirFlag) {
  using W = sim::Controller::Window;
  const std::pair<W, uint8_t> kWindows[] = {{W::kGphy, 0x60}, {W::kEphy, 0x80}, {W::kOcp, 0xB4},
                                            {W::kExtGmac, 0x74}};
  for (auto [window, reg] : kWindows) {
    auto nic = simtest::MakeNic("VXG7revA");
    ASSERT_NE(nic.c, nullptr);
    nic.c->SetWindowStuck(window, true);
    // A stuck window keeps the flag just as the command left it. A write therefore looks busy and
    // a read looks unfinished however long the caller polls.
    nic.Out(reg, kFlag | 0x0000);
    nic.board->DelayMs(10);
    EXPECT_NE(nic.In(reg) & kFlag, 0u) << std::hex << int{reg};
    nic.Out(reg, 0x0000);
    nic.board->DelayMs(10);
    EXPECT_EQ(nic.In(reg) & kFlag, 0u) << std::hex << int{reg};
    // On the GPHY pass, the write command would have put 0 into register 0 had it gone through.
    EXPECT_EQ(nic.c->gphy().Get(0, 0), 0x1140) << "nothing written";
  }
}

TEST(Windows, ReadCountersTellWhichRegistersWereRead) {
  auto nic = simtest::MakeNic("VXG7revA");
  ASSERT_NE(nic.c, nullptr);
  nic.c->SetWindowStuck(sim::Controller::Window::kOcp, true);
  nic.c->ClearReadCounts();
  nic.Out(0xB4, 0xF000);
  for (int i = 0; i < 5; ++i) nic.In(0xB4);
  EXPECT_EQ(nic.c->ReadCount(0xB4, 4), 5u);
  EXPECT_EQ(nic.c->ReadCount(0xB0, 4), 0u);
  // A one-byte read at 0xB2 counts for the range 0xB0-0xB3 but not for 0xB0-0xB1.
  nic.In(0xB2, 1);
  EXPECT_EQ(nic.c->ReadCount(0xB0, 4), 1u);
  EXPECT_EQ(nic.c->ReadCount(0xB0, 2), 0u);
  nic.In(0xB0, 4);
  EXPECT_EQ(nic.c->ReadCount(0xB3), 1u);
  // Counting is per access, not per byte: the one-byte and the four-byte read make 2.
  EXPECT_EQ(nic.c->ReadCount(0xB0, 4), 2u);
}

}  // namespace
