// Taking the flash over and handing it back, the management CPU's restart
// and the firmware wait, the OCP register pair, and the flash trace log.
#include "hw/mgmt_cpu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hw/flash_ownership.h"
#include "hw/flash_sectors.h"
#include "hw/flash_trace.h"
#include "hw/spi_flash.h"
#include "sim/controller_parts.h"
#include "support/board_bench.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using testsupport::BoardBench;

std::string G7Board(const std::string& mgmt) {
  return testsupport::OneControllerBoard("VXG7revB", R"("flash": {"jedec": "EF 30 14"}, "mgmt": )" + mgmt);
}

// Puts the bytes straight into the flash image, so no port write is recorded and the exact write
// lists in the tests stay valid.
void WriteSignature(BoardBench& b) {
  const uint8_t kLdv[] = {0x00, 'L', 'D', 'V'};
  for (size_t i = 0; i < sizeof kLdv; ++i) b.nic().flash_image()->Set(i, kLdv[i]);
}

// Writes are recorded under absolute port numbers, so the register offset is added to the base of
// this adapter.
uint16_t Port(BoardBench& b, uint8_t offset) { return static_cast<uint16_t>(b.adapter()->ioaddr + offset); }

TEST(FlashOwnership, WhenTheSystemFirmwareRunsTheManagementFunctionNothingIsRestarted) {
  BoardBench b(G7Board(R"({"running": true})"));
  ASSERT_TRUE(b.ok());
  WriteSignature(b);
  FlashConfigEnable(b.adapter());
  // 0 notes that the function was already on. FlashConfigDisable then only gives the flash back,
  // which the single write further down confirms.
  EXPECT_EQ(b.adapter()->BIOSENABLEDASH, 0);
  EXPECT_TRUE(b.board().PartsAt(0)->host_owns_flash());
  // Bit 31 is clear in this command, which makes it a read; the reset test below sees 0x8000F004
  // for the write to the same address.
  EXPECT_EQ(b.WritesTo(Port(b, 0xF0)), (std::vector<uint32_t>{0x0000F004})) << "read only";
  b.ClearRecords();
  FlashConfigDisable(b.adapter());
  EXPECT_EQ(b.WritesTo(Port(b, 0x50)), (std::vector<uint32_t>{0x00}));
  EXPECT_EQ(b.writes.size(), 1u) << "nothing else is written";
  EXPECT_EQ(b.delays, (std::vector<uint32_t>{5}));
  EXPECT_FALSE(b.board().PartsAt(0)->host_owns_flash());
}

TEST(FlashOwnership, TheHostSwitchesTheManagementFunctionOnAndRestartsTheCpu) {
  BoardBench b(G7Board(R"({"running": false})"));
  ASSERT_TRUE(b.ok());
  WriteSignature(b);
  sim::MgmtCpu& cpu = *b.board().PartsAt(0)->mgmt();
  FlashConfigEnable(b.adapter());
  EXPECT_EQ(b.adapter()->BIOSENABLEDASH, 1);
  // The byte at 0xD5 is the second byte of the register at 0xD4, so bit 1 there is bit 9 of the
  // whole: 0x02 << 8 = 0x200.
  EXPECT_EQ(cpu.ReadControl(), 0x00000200u) << "bit 9 set through the write at 0xD5";
  FlashConfigDisable(b.adapter());
  // Bit 3 goes up and down again to restart the CPU, while bit 9 stays set throughout so that the
  // function isn't switched off by the pulse.
  EXPECT_EQ(b.WritesTo(Port(b, 0xD4)), (std::vector<uint32_t>{0x200, 0x208, 0x200}));
  EXPECT_EQ(cpu.state(), sim::MgmtCpu::State::kBooting);
  EXPECT_FALSE(b.board().PartsAt(0)->host_owns_flash());

  b.ClearRecords();
  EXPECT_TRUE(WriteOOBSystemState(b.adapter()));
  EXPECT_EQ(cpu.state(), sim::MgmtCpu::State::kRunning);
  // Each poll writes its read command to 0xB4, and the last write there is the one that stores the
  // state, so it is taken off.
  size_t polls = b.WritesTo(Port(b, 0xB4)).size() - 1;
  EXPECT_GT(polls, 1u);
  // Polls are 6 ms apart, and one extra is allowed because the boot may end between two of them.
  EXPECT_LE(polls * 6, sim::MgmtCpu::kBootNs / 1000000 + 6) << "stops once the firmware runs";
  // Bit 31 makes it a write, the 1 in bits 12-15 enables byte 0 alone, and 0x014 is the address.
  EXPECT_EQ(b.WritesTo(Port(b, 0xB4)).back(), 0x80001014u);
}

TEST(FlashOwnership, AFirmwareThatNeverComesUpIsWaitedForAtMost101Polls) {
  BoardBench b(G7Board(R"({"running": false, "boots": false})"));
  ASSERT_TRUE(b.ok());
  // A value with all bytes filled, so the check at the end can show which of them the state write
  // touches.
  b.nic().ocp().Set(0x014, 0x12345677);
  FlashConfigEnable(b.adapter());
  FlashConfigDisable(b.adapter());
  b.ClearRecords();
  EXPECT_TRUE(WriteOOBSystemState(b.adapter()));
  // 101 polls that find no firmware, plus the state write, which is still sent and still returns
  // true.
  EXPECT_EQ(b.WritesTo(Port(b, 0xB4)).size(), 102u);
  EXPECT_EQ(b.nic().ocp().Get(0x014), 0x12345600u) << "byte 0 of the system state only";
}

TEST(MgmtCpuControl, ResetPulseRestartsTheFirmware) {
  BoardBench b(G7Board(R"({"running": false})"));
  ASSERT_TRUE(b.ok());
  WriteSignature(b);
  ResetOOBCPU(b.adapter());
  // The same pulse of bit 3 as on the hand-back, but bit 9 was never set here, so the values are
  // 0, 8, 0.
  EXPECT_EQ(b.WritesTo(Port(b, 0xD4)), (std::vector<uint32_t>{0, 8, 0}));
  // One command for each step, with all four bytes enabled by the F in bits 12-15.
  EXPECT_EQ(b.WritesTo(Port(b, 0xF0)), (std::vector<uint32_t>{0x8000F004, 0x8000F004, 0x8000F004}));
  EXPECT_EQ(b.delays, (std::vector<uint32_t>{1, 1, 1}));
  WriteOOBSystemState(b.adapter());
  EXPECT_EQ(b.board().PartsAt(0)->mgmt()->state(), sim::MgmtCpu::State::kRunning);
}

TEST(OcpRegisters, ReadAndWriteWithByteMasks) {
  BoardBench b(G7Board(R"({"running": true})"));
  ASSERT_TRUE(b.ok());
  b.nic().ocp().Set(0x070, 0x11223344);
  EXPECT_EQ(OCP_read(b.adapter(), 0xF, 0x070), 0x11223344u);
  // Mask 0x3 enables bytes 0 and 1: CCDD replaces 3344 and the upper half 1122 stays. The mask
  // shows up again as the 3 in 0x80003070.
  OCP_write(b.adapter(), 0x3, 0x070, 0xAABBCCDD);
  EXPECT_EQ(b.nic().ocp().Get(0x070), 0x1122CCDDu);
  EXPECT_EQ(b.WritesTo(Port(b, 0xB4)).back(), 0x80003070u);

  b.nic().SetWindowStuck(sim::Controller::Window::kOcp, true);
  b.ClearRecords();
  uint64_t start = b.NowNs();
  // With the window stuck no new data arrives, so the read returns what the data register still
  // holds and gives no sign of the time-out.
  EXPECT_EQ(OCP_read(b.adapter(), 0xF, 0x004), 0xAABBCCDDu) << "the data register as the write left it";
  // 20 polls of 10 ms make the 200 ms that the next check expects on the simulated clock.
  EXPECT_EQ(b.delays, std::vector<uint32_t>(20, 10));
  EXPECT_GE(b.NowNs() - start, 200'000'000u);
}

TEST(FlashTrace, CommandsTraceAtLevelThreeAndNothingWhenOff) {
  testsupport::TempDir dir;
  BoardBench b(G7Board(R"({"running": true})"));
  ASSERT_TRUE(b.ok());
  std::string log = dir.Path("dbgflash.txt");

  // At -1 the trace is off: opening reports success but creates no file, and a message returns -1.
  DBGLEVELFLASH = -1;
  EXPECT_EQ(dbgflashopen(log.c_str()), 0);
  EXPECT_EQ(dbgflash(3, "x"), -1);
  UCHAR page[256];
  ULONG length = 256;
  FlashConfigEnable(b.adapter());
  FlashReadPage(b.adapter(), 0, 0, page, &length);
  EXPECT_EQ(dbgflashclose(), 0);
  EXPECT_FALSE(dir.Exists("dbgflash.txt"));

  DBGLEVELFLASH = 0;
  FlashReadPage(b.adapter(), 0, 0, page, &length);  // not opened: nothing to write to
  EXPECT_FALSE(dir.Exists("dbgflash.txt"));
  ASSERT_EQ(dbgflashopen(log.c_str()), 0);
  FlashReadPage(b.adapter(), 0, 0, page, &length);
  length = 4;
  FlashWritePage(b.adapter(), 0, 0, page, &length);
  // A message is written only if its level is at least DBGLEVELFLASH, so level 4 silences the
  // level 3 messages of this read.
  DBGLEVELFLASH = 4;
  FlashReadPage(b.adapter(), 0, 0, page, &length);  // above the level
  dbgflashclose();
  // The level is a global, so it is put back for the tests that run later in this process.
  DBGLEVELFLASH = 0;
  // The log holds just the one read and one write made while the file was open at level 0.
  EXPECT_EQ(dir.Read("dbgflash.txt"),
            "\n\nenter FlashReadPage\nleave FlashReadPage\nenter FlashWritePage\nenter FlashWriteEnable\n"
            "leave FlashWriteEnable\nleave FlashSetData\nleave FlashWritePage\n");
  testing::internal::CaptureStdout();
  // The directory doesn't exist, so the open fails; the caller gets 5 and the message goes to the
  // screen.
  EXPECT_EQ(dbgflashopen(dir.Path("missing/dbgflash.txt").c_str()), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " File open error! \n");
}

}  // namespace
