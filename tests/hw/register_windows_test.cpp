// The controller's ports and indirect windows, driven against the simulated
// controller: completion polls and time-outs, the byte lanes of the OCP word
// and byte operations, the 16-bit port wrap and the host-driver switch.
#include "hw/register_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hw/port_access.h"
#include "support/board_bench.h"
#include "support/scenario.h"

namespace {

using sim::Controller;
using testsupport::BoardBench;

const std::string kBoard = testsupport::OneControllerBoard("VXG8");

// The recorded writes carry absolute port numbers, so an offset is added to the controller's base
// and cut to the 16 bits of the I/O space.
uint16_t Port(BoardBench& b, uint8_t offset) { return static_cast<uint16_t>(b.adapter()->ioaddr + offset); }

// ---- Time-outs: a flag that never changes.

struct StuckRead {
  // One read on a window whose flag is held stuck, with the value it must return and the traffic
  // it may cause. The command and data offsets name the registers whose reads are counted.
  const char* what;
  Controller::Window window;
  std::function<ULONG(PMP_ADAPTER)> read;
  // All ones at the width of the call, then widened: a word read gives 0xFFFF, not 0xFFFFFFFF.
  ULONG result;
  uint8_t command, data;
  // Reads of the command register, five for each command issued. A word at 0x103 straddles two OCP
  // words and needs two commands, hence 10.
  int polls;
  int delays;  // 1 ms each
};

TEST(RegisterWindows, ReadsThatTimeOutReturnAllOnesWithoutTheDataRegister) {
  const StuckRead kCases[] = {
      {"OCP dword", Controller::Window::kOcp, [](PMP_ADAPTER a) { return MP_ReadOcpRegDword(a, 0x100); }, 0xFFFFFFFF,
       0xB4, 0xB0, 5, 5},
      {"OCP word", Controller::Window::kOcp, [](PMP_ADAPTER a) { return ULONG{MP_ReadOcpRegWord(a, 0x102)}; }, 0xFFFF,
       0xB4, 0xB0, 5, 5},
      {"OCP byte", Controller::Window::kOcp, [](PMP_ADAPTER a) { return ULONG{MP_ReadOcpRegByte(a, 0x101)}; }, 0xFF,
       0xB4, 0xB0, 5, 5},
      // Two commands, each timing out.
      {"OCP word across two words", Controller::Window::kOcp,
       [](PMP_ADAPTER a) { return ULONG{MP_ReadOcpRegWord(a, 0x103)}; }, 0xFFFF, 0xB4, 0xB0, 10, 10},
      // One more millisecond after the polls.
      {"extended MAC dword", Controller::Window::kExtGmac,
       [](PMP_ADAPTER a) { return MP_ReadExtGMACRegDword(a, 0xE4); }, 0xFFFFFFFF, 0x74, 0x70, 5, 6},
      {"extended MAC word", Controller::Window::kExtGmac,
       [](PMP_ADAPTER a) { return ULONG{MP_ReadExtGMACRegWord(a, 0xE6)}; }, 0xFFFF, 0x74, 0x70, 5, 6},
  };
  for (const StuckRead& c : kCases) {
    BoardBench b(kBoard);
    ASSERT_TRUE(b.ok());
    // The OCP word at 0x100 holds something other than all ones, so the expected result cannot be
    // mistaken for its contents.
    b.nic().ocp().Set(0x100, 0x12345678);
    b.nic().SetWindowStuck(c.window, true);
    // Counting starts here, so that the figures below belong to the call under test alone.
    b.nic().ClearReadCounts();
    EXPECT_EQ(c.read(b.adapter()), c.result) << c.what;
    EXPECT_EQ(b.nic().ReadCount(c.command, 4), static_cast<uint64_t>(c.polls)) << c.what;
    EXPECT_EQ(b.nic().ReadCount(c.data, 4), 0u) << c.what << ": data register read";
    // Comparing whole vectors checks both the number of waits and that each lasts 1 ms.
    EXPECT_EQ(b.delays, std::vector<uint32_t>(static_cast<size_t>(c.delays), 1)) << c.what;
  }
}

// Like StuckRead, but a write returns nothing, so the polls and waits are the sole evidence that
// it gave up. The number of polls is five in each row and is not a column.
struct StuckWrite {
  const char* what;
  Controller::Window window;
  std::function<void(PMP_ADAPTER)> write;
  uint8_t command;
  int delays;
};

TEST(RegisterWindows, WritesThatNeverCompleteReturnAfterFivePolls) {
  const StuckWrite kCases[] = {
      {"OCP dword", Controller::Window::kOcp, [](PMP_ADAPTER a) { MP_WriteOcpRegDword(a, 0x100, 1); }, 0xB4, 5},
      {"OCP word", Controller::Window::kOcp, [](PMP_ADAPTER a) { MP_WriteOcpRegWord(a, 0x100, 1); }, 0xB4, 5},
      {"OCP byte", Controller::Window::kOcp, [](PMP_ADAPTER a) { MP_WriteOcpRegByte(a, 0x100, 1); }, 0xB4, 5},
      // The PHY windows wait one millisecond more, whatever the outcome.
      {"GPHY", Controller::Window::kGphy, [](PMP_ADAPTER a) { MP_WritePhyUshort(a, 4, 1); }, 0x60, 6},
      {"EPHY", Controller::Window::kEphy, [](PMP_ADAPTER a) { MP_WritePciEPhyUshort(a, 7, 1); }, 0x80, 6},
  };
  for (const StuckWrite& c : kCases) {
    BoardBench b(kBoard);
    ASSERT_TRUE(b.ok());
    b.nic().SetWindowStuck(c.window, true);
    b.nic().ClearReadCounts();
    c.write(b.adapter());
    EXPECT_EQ(b.nic().ReadCount(c.command, 4), 5u) << c.what;
    EXPECT_EQ(b.delays, std::vector<uint32_t>(static_cast<size_t>(c.delays), 1)) << c.what;
  }
}

// The PHY reads differ from the OCP reads on a time-out: they do not return all ones but the low
// 16 bits of the window register as it stands.
TEST(RegisterWindows, PhyReadThatNeverCompletesStillReadsTheRegisterOnceMore) {
  // The explicit uint8_t gives both pairs the same type, which the loop needs to deduce the list.
  for (auto [window, offset] : {std::pair{Controller::Window::kGphy, uint8_t{0x60}},
                                std::pair{Controller::Window::kEphy, uint8_t{0x80}}}) {
    BoardBench b(kBoard);
    ASSERT_TRUE(b.ok());
    b.nic().SetWindowStuck(window, true);
    b.nic().ClearReadCounts();
    USHORT value = offset == 0x60 ? MP_ReadPhyUshort(b.adapter(), 2) : MP_ReadPciEPhyUshort(b.adapter(), 2);
    EXPECT_EQ(value, static_cast<USHORT>(b.nic().PeekIo(offset, 4)));
    EXPECT_EQ(b.nic().ReadCount(offset, 4), 6u) << "five polls and the final read";
    // Five waits from the polls and the trailing millisecond.
    EXPECT_EQ(b.delays, std::vector<uint32_t>(6, 1));
  }
}

// ---- Completed accesses.

TEST(RegisterWindows, PhyWindowsReachTheirRegisterFiles) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  MP_WritePhyUshort(a, 4, 0x0DE1);
  // Bit 31 marks a write, the register number starts at bit 16 and the data fills the low half:
  // register 4 with 0x0DE1 gives 0x80040DE1.
  EXPECT_EQ(b.WritesTo(Port(b, 0x60)), std::vector<uint32_t>{0x80040DE1});
  EXPECT_EQ(b.delays, (std::vector<uint32_t>{1, 1})) << "one poll, then the trailing millisecond";
  EXPECT_EQ(b.nic().gphy().Get(0, 4), 0x0DE1);
  b.ClearRecords();
  EXPECT_EQ(MP_ReadPhyUshort(a, 1), 0x7949);
  EXPECT_EQ(MP_ReadPhyUshort(a, 4), 0x0DE1);
  // A read is the same command with bit 31 clear and no data. The records were cleared above, so
  // the earlier write is not in the list.
  EXPECT_EQ(b.WritesTo(Port(b, 0x60)), (std::vector<uint32_t>{0x00010000, 0x00040000}));

  MP_WritePciEPhyUshort(a, 0x19, 0xBEEF);
  EXPECT_EQ(b.nic().ephy().Get(0, 0x19), 0xBEEF);
  EXPECT_EQ(MP_ReadPciEPhyUshort(a, 0x19), 0xBEEF);
  // The same register number was written through the EPHY window, so a mix-up of the two windows
  // would show here as 0xBEEF.
  EXPECT_EQ(b.nic().gphy().Get(0, 0x19), 0) << "the EPHY window is not the GPHY's";
}

TEST(RegisterWindows, OcpDwordCommandsKickAndWaitForTheFlag) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  MP_WriteOcpRegDword(a, 0x104, 0x12345678);
  EXPECT_EQ(b.nic().ocp().Get(0x104), 0x12345678u);
  std::vector<std::pair<uint16_t, uint32_t>> order;
  for (const auto& w : b.writes) order.emplace_back(static_cast<uint16_t>(w.port - a->ioaddr), w.value);
  // The data must be in 0xB0 before the command in 0xB4 starts the write, and the kick at 0x7C
  // follows. In 0x8000F104 bit 31 marks a write, F enables all four byte lanes and 0x104 is the
  // address.
  EXPECT_EQ(order, (std::vector<std::pair<uint16_t, uint32_t>>{{0xB0, 0x12345678}, {0xB4, 0x8000F104}, {0x7C, 0}}));
  EXPECT_EQ(b.delays, std::vector<uint32_t>{1}) << "no trailing delay";
  b.ClearRecords();
  b.nic().ocp().Set(0x200, 0xCAFEF00D);
  EXPECT_EQ(MP_ReadOcpRegDword(a, 0x200), 0xCAFEF00Du);
  // The read command for 0x200: four lanes enabled and bit 31 clear.
  EXPECT_EQ(b.WritesTo(Port(b, 0xB4)), std::vector<uint32_t>{0x0000F200});
  EXPECT_EQ(b.WritesTo(Port(b, 0x7C)), std::vector<uint32_t>{0});

  b.nic().ext_gmac().Set(0xE4, 0x00015A5A);
  EXPECT_EQ(MP_ReadExtGMACRegDword(a, 0xE4), 0x00015A5Au);
  // The word at 0xE6 is the upper half of the dword at 0xE4, so 0x00015A5A gives 0x0001. Its
  // command, 0xC0E4, keeps the aligned address and enables lanes 2 and 3.
  EXPECT_EQ(MP_ReadExtGMACRegWord(a, 0xE6), 0x0001);
  EXPECT_EQ(b.WritesTo(Port(b, 0x74)), (std::vector<uint32_t>{0x0000F0E4, 0x0000C0E4}));
  // The single entry is the kick of the OCP read above, since the records are not cleared in
  // between; a kick from either extended MAC read would add a second.
  EXPECT_EQ(b.WritesTo(Port(b, 0x7C)), std::vector<uint32_t>{0}) << "the extended MAC window needs no kick";
}

// ---- Byte lanes of the OCP word and byte operations.

const uint32_t kWord = 0xAABBCCDD;
const uint32_t kNextWord = 0x11223344;

struct LaneWrite {
  bool word;
  // Byte offset within the word at 0x200, from 0 to 3.
  unsigned p;
  uint32_t data;      // what goes to the data register
  uint32_t command;   // what goes to the command register
  uint32_t after;     // the addressed word afterwards
  uint32_t nextAfter; // the word behind it
};

// The data is shifted up by p bytes and the enable bits by p places. For a word at lane 1, 0x5A6B
// becomes 0x005A6B00 and the enables 3 become 6, giving command 0x80006200; AA and DD on either
// side must survive.
TEST(RegisterWindows, OcpWordAndByteWritesEnableOnlyTheirLanes) {
  const LaneWrite kCases[] = {
      {true, 0, 0x00005A6B, 0x80003200, 0xAABB5A6B, kNextWord},
      {true, 1, 0x005A6B00, 0x80006200, 0xAA5A6BDD, kNextWord},
      {true, 2, 0x5A6B0000, 0x8000C200, 0x5A6BCCDD, kNextWord},
      // The high byte belongs to the next word: lane 3 here, lane 0 there.
      {true, 3, 0x6B000000, 0x80008200, 0x6BBBCCDD, 0x1122335A},
      {false, 0, 0x0000006B, 0x80001200, 0xAABBCC6B, kNextWord},
      {false, 1, 0x00006B00, 0x80002200, 0xAABB6BDD, kNextWord},
      {false, 2, 0x006B0000, 0x80004200, 0xAA6BCCDD, kNextWord},
      {false, 3, 0x6B000000, 0x80008200, 0x6BBBCCDD, kNextWord},
  };
  for (const LaneWrite& c : kCases) {
    BoardBench b(kBoard);
    ASSERT_TRUE(b.ok());
    b.nic().ocp().Set(0x200, kWord);
    b.nic().ocp().Set(0x204, kNextWord);
    USHORT address = static_cast<USHORT>(0x200 + c.p);
    if (c.word) {
      MP_WriteOcpRegWord(b.adapter(), address, 0x5A6B);
    } else {
      MP_WriteOcpRegByte(b.adapter(), address, 0x6B);
    }
    std::string what = std::string(c.word ? "word" : "byte") + " at lane " + std::to_string(c.p);
    ASSERT_FALSE(b.WritesTo(Port(b, 0xB0)).empty()) << what;
    // The first entry is compared because a word at lane 3 issues a second write for its high
    // byte. That one is checked by its effect: 0x5A lands in lane 0 of the next word, giving
    // 0x1122335A.
    EXPECT_EQ(b.WritesTo(Port(b, 0xB0)).front(), c.data) << what;
    EXPECT_EQ(b.WritesTo(Port(b, 0xB4)).front(), c.command) << what;
    EXPECT_EQ(b.nic().ocp().Get(0x200), c.after) << what;
    EXPECT_EQ(b.nic().ocp().Get(0x204), c.nextAfter) << what;
  }
}

struct LaneRead {
  bool word;
  unsigned p;
  ULONG value;
  // The complete list in order, so an extra or missing command fails as well.
  std::vector<uint32_t> commands;
};

// At lane 3 a word takes its low byte AA from the top of this word and its high byte 44 from the
// bottom of the next, which gives 0x44AA. The second command therefore addresses 0x204 with lane 0
// enabled.
TEST(RegisterWindows, OcpWordAndByteReadsShiftTheirLanesDown) {
  const LaneRead kCases[] = {
      {true, 0, 0xCCDD, {0x00003200}},
      {true, 1, 0xBBCC, {0x00006200}},
      {true, 2, 0xAABB, {0x0000C200}},
      // Lane 3 of this word, then lane 0 of the next, each with its command.
      {true, 3, 0x44AA, {0x00008200, 0x00001204}},
      {false, 0, 0xDD, {0x00001200}},
      {false, 1, 0xCC, {0x00002200}},
      {false, 2, 0xBB, {0x00004200}},
      {false, 3, 0xAA, {0x00008200}},
  };
  for (const LaneRead& c : kCases) {
    BoardBench b(kBoard);
    ASSERT_TRUE(b.ok());
    b.nic().ocp().Set(0x200, kWord);
    b.nic().ocp().Set(0x204, kNextWord);
    USHORT address = static_cast<USHORT>(0x200 + c.p);
    ULONG value = c.word ? MP_ReadOcpRegWord(b.adapter(), address) : MP_ReadOcpRegByte(b.adapter(), address);
    std::string what = std::string(c.word ? "word" : "byte") + " at lane " + std::to_string(c.p);
    EXPECT_EQ(value, c.value) << what;
    EXPECT_EQ(b.WritesTo(Port(b, 0xB4)), c.commands) << what;
  }
}

// ---- Plain ports.

TEST(PortAccess, OffsetsWrapAtSixteenBits) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  ASSERT_EQ(a->ioaddr, 0xE000);
  // Taken from the simulated controller directly, so the reference does not pass through the
  // functions under test.
  const ULONG tcr = b.nic().PeekIo(0x40, 4);
  ULONG value = 0;
  ReadPortUlong(a, 0x10040, &value);  // the upper half of the offset is ignored
  EXPECT_EQ(value, tcr);
  // Only the adapter's idea of the base changes; the board still answers at 0xE000, so an access
  // reaches it just when the sum wraps: 0x1E040 is cut to 0xE040.
  a->ioaddr = 0xF000;  // 0xF000 + 0xF040 wraps to 0xE040
  value = 0;
  ReadPortUlong(a, 0xF040, &value);
  EXPECT_EQ(value, tcr);
  WritePortUlong(a, 0xF0B0, 0x0BADF00D);
  EXPECT_EQ(b.nic().PeekIo(0xB0, 4), 0x0BADF00Du);
  // Offset 0xB1 is the second lowest byte of the register, so F0 becomes 55 and its neighbours
  // stay.
  WritePortUchar(a, 0xF0B1, 0x55);
  EXPECT_EQ(b.nic().PeekIo(0xB0, 4), 0x0BAD550Du);
  USHORT word = 0;
  ReadPortUshort(a, 0xF0B2, &word);
  EXPECT_EQ(word, 0x0BAD);
  UCHAR byte = 0;
  ReadPortUchar(a, 0xF0B3, &byte);
  EXPECT_EQ(byte, 0x0B);
}

TEST(PortAccess, HostDriverSwitchTouchesNoPort) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  a->WinPg2 = 1;
  // A copy taken before the accesses, so the counters can go on while this one stands still.
  const sim::Stats before = b.board().stats();
  // Each variable starts with a value of its own: with the switch set, a read must leave the
  // caller's variable untouched, so a caller sees whatever it put there beforehand.
  ULONG dword = 0x11111111;
  USHORT word = 0x2222;
  UCHAR byte = 0x33;
  ReadPortUlong(a, 0x40, &dword);
  ReadPortUshort(a, 0x40, &word);
  ReadPortUchar(a, 0x40, &byte);
  WritePortUlong(a, 0xB0, 1);
  WritePortUshort(a, 0xB0, 1);
  WritePortUchar(a, 0xB0, 1);
  EXPECT_EQ(dword, 0x11111111u);
  EXPECT_EQ(word, 0x2222);
  EXPECT_EQ(byte, 0x33);
  EXPECT_EQ(b.board().stats().port_reads, before.port_reads);
  EXPECT_EQ(b.board().stats().port_writes, before.port_writes);
}

}  // namespace
