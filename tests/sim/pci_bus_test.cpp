// Configuration space as software sees it: through mechanism #1 and through
// the BIOS service, header fields of controllers, bridges, plain and absent
// functions, address decoding and the writable registers.
#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace {

using simtest::DevFn;
using simtest::Mech1Read;
using simtest::Mech1Write;

// 00:1C.0 bridge to buses 1-2; 01:00.0 a VXF3 with a second function; 02:00.0 a
// single-function VXG8; 05:00.0 a VXP4 on a bus that no bridge covers.
const char* kBoard = R"({
  "bridges": [ { "dev": 28, "secondary": 1, "subordinate": 2 } ],
  "devices": [
    { "bus": 1, "dev": 0, "fun": 0, "model": "VXF3", "irq": 11 },
    { "bus": 1, "dev": 0, "fun": 1, "class": "0x0C0330", "vendor_id": "0x1234", "device_id": "0x5678" },
    { "bus": 2, "dev": 0, "model": "VXG8", "device_id": "0xD002", "revision": 6 },
    { "bus": 5, "dev": 7, "model": "VXP4" }
  ]
})";

struct Field {
  uint8_t bus, dev, fun, reg;
  int width;
  uint32_t expected;
  const char* what;
};

uint32_t BiosRead(sim::Board& b, uint8_t bus, uint8_t dev, uint8_t fun, uint8_t reg, int width) {
  if (width < 4) return b.PciBiosRead(bus, DevFn(dev, fun), reg, width);
  return b.PciBiosRead(bus, DevFn(dev, fun), reg, 2) |
         uint32_t{b.PciBiosRead(bus, DevFn(dev, fun), static_cast<uint8_t>(reg + 2), 2)} << 16;
}

TEST(PciBus, HeaderFieldsReadTheSameThroughBothMethods) {
  auto board = simtest::MakeBoard(kBoard);
  ASSERT_NE(board, nullptr);
  const sim::DeviceConfig& f3 = board->ControllerAt(0)->config();
  const Field kFields[] = {
      {1, 0, 0, 0x00, 4, 0xD020C0DE, "controller vendor and device"},
      {1, 0, 0, 0x02, 2, 0xD020, "controller device ID"},
      {1, 0, 0, 0x08, 4, 0x02000008, "Ethernet class, revision 8"},
      {1, 0, 0, 0x0B, 1, 0x02, "base class"},
      {1, 0, 0, 0x0E, 1, 0x80, "header type 0, multi-function"},
      {1, 0, 0, 0x10, 4, 0xE001, "BAR0: I/O base with bit 0"},
      {1, 0, 0, 0x18, 4, f3.mem_bar2, "BAR2"},
      {1, 0, 0, 0x1C, 4, f3.mem_bar3, "BAR3"},
      {1, 0, 0, 0x2C, 4, 0xD020C0DE, "subsystem IDs"},
      {1, 0, 0, 0x3C, 1, 11, "interrupt line"},
      {1, 0, 0, 0x3D, 1, 1, "interrupt pin"},
      {1, 0, 1, 0x00, 4, 0x56781234, "second function"},
      {1, 0, 1, 0x08, 4, 0x0C033000, "its class"},
      {1, 0, 1, 0x0E, 1, 0x00, "its header type"},
      {1, 0, 1, 0x10, 4, 0, "no BAR on a plain function"},
      {2, 0, 0, 0x00, 4, 0xD002C0DE, "G8 with its device ID"},
      {2, 0, 0, 0x08, 1, 6, "its revision"},
      {2, 0, 0, 0x0E, 1, 0x00, "single function"},
      {2, 0, 0, 0x10, 4, 0xE101, "second I/O range"},
      {5, 7, 0, 0x00, 4, 0xD010C0DE, "controller on a bus no bridge covers"},
      {0, 28, 0, 0x00, 2, 0xC0DE, "bridge vendor"},
      {0, 28, 0, 0x08, 4, 0x06040001, "bridge class PCI-to-PCI"},
      {0, 28, 0, 0x0A, 2, 0x0604, "bridge class word"},
      {0, 28, 0, 0x0E, 1, 0x01, "bridge header type 1"},
      {0, 28, 0, 0x18, 4, 0x00020100, "primary, secondary, subordinate"},
      {0, 28, 0, 0x19, 1, 1, "secondary bus"},
      {0, 28, 0, 0x1A, 1, 2, "subordinate bus"},
      {0, 28, 1, 0x00, 4, 0xFFFFFFFF, "absent function"},
      {0, 0, 0, 0x0E, 1, 0xFF, "absent device"},
      {1, 0, 2, 0x00, 2, 0xFFFF, "absent third function"},
      {3, 0, 0, 0x08, 4, 0xFFFFFFFF, "empty bus"},
  };
  for (const Field& f : kFields) {
    EXPECT_EQ(Mech1Read(*board, f.bus, f.dev, f.fun, f.reg, f.width), f.expected) << "mechanism #1: " << f.what;
    EXPECT_EQ(BiosRead(*board, f.bus, f.dev, f.fun, f.reg, f.width), f.expected) << "BIOS: " << f.what;
  }
}

TEST(PciBus, MechanismOneDecodesAddressFieldsAndByteLanes) {
  auto board = simtest::MakeBoard(kBoard);
  ASSERT_NE(board, nullptr);
  sim::Board& b = *board;
  // The latch reads back; narrower accesses to 0xCF8 do not reach it.
  b.PortOut(0xCF8, 4, 0x80010000 | (0 << 11) | (1 << 8) | 0x08);
  EXPECT_EQ(b.PortIn(0xCF8, 4), 0x80010108u);
  b.PortOut(0xCF8, 1, 0x00);
  b.PortOut(0xCF8, 2, 0x0000);
  EXPECT_EQ(b.PortIn(0xCF8, 4), 0x80010108u);
  EXPECT_EQ(b.PortIn(0xCF8, 2), 0xFFFFu);
  // Function field: 01:00.1 class dword; each data port is one lane.
  EXPECT_EQ(b.PortIn(0xCFC, 4), 0x0C033000u);
  EXPECT_EQ(b.PortIn(0xCFD, 1), 0x30u);
  EXPECT_EQ(b.PortIn(0xCFE, 1), 0x03u);
  EXPECT_EQ(b.PortIn(0xCFF, 1), 0x0Cu);
  EXPECT_EQ(b.PortIn(0xCFE, 2), 0x0C03u);
  EXPECT_EQ(b.PortIn(0xCFD, 2), 0x0330u);
  // A dword at 0xCFE reaches two lanes; the two ports above 0xCFF are not ours.
  EXPECT_EQ(b.PortIn(0xCFE, 4), 0xFFFF0C03u);
  // The two low address bits select nothing: the data port does.
  b.PortOut(0xCF8, 4, 0x80010108 | 0x3);
  EXPECT_EQ(b.PortIn(0xCFC, 1), 0x00u);
  // Bus and device fields: 05:07.0 and 00:1C.0.
  b.PortOut(0xCF8, 4, 0x80000000 | (5 << 16) | (7 << 11));
  EXPECT_EQ(b.PortIn(0xCFE, 2), 0xD010u);
  b.PortOut(0xCF8, 4, 0x80000000 | (28 << 11) | 0x18);
  EXPECT_EQ(b.PortIn(0xCFD, 1), 1u);
  // Without the enable bit the data ports are ordinary, unclaimed ports.
  b.PortOut(0xCF8, 4, (28 << 11) | 0x18);
  EXPECT_EQ(b.PortIn(0xCFC, 4), 0xFFFFFFFFu);
  EXPECT_EQ(b.PciAddressLatch(), uint32_t{28 << 11 | 0x18});
}

TEST(PciBus, WritableRegistersTakeWritesAndReadOnlyOnesIgnoreThem) {
  auto board = simtest::MakeBoard(kBoard);
  ASSERT_NE(board, nullptr);
  sim::Board& b = *board;
  const uint8_t f = DevFn(0, 0);
  b.PciBiosWrite(1, f, 0x00, 2, 0x1111);  // vendor ID: read-only
  b.PciBiosWrite(1, f, 0x08, 1, 0x55);    // revision: read-only
  b.PciBiosWrite(1, f, 0x3C, 1, 0x05);    // interrupt line
  b.PciBiosWrite(1, f, 0x04, 2, 0xFFFF);  // command: only its defined bits
  EXPECT_EQ(b.PciBiosRead(1, f, 0x00, 2), 0xC0DE);
  EXPECT_EQ(b.PciBiosRead(1, f, 0x08, 1), 0x08);
  EXPECT_EQ(b.PciBiosRead(1, f, 0x3C, 1), 0x05);
  EXPECT_EQ(b.PciBiosRead(1, f, 0x04, 2), 0x0547);
  // A word at an odd register is refused by the BIOS.
  b.PciBiosWrite(1, f, 0x3B, 2, 0x0909);
  EXPECT_EQ(b.PciBiosRead(1, f, 0x3C, 1), 0x05);
  EXPECT_EQ(b.PciBiosRead(1, f, 0x3B, 2), 0xFFFF);
  // Bridge bus numbers are writable, through mechanism #1 as well.
  Mech1Write(b, 0, 28, 0, 0x1A, 1, 4);
  EXPECT_EQ(b.PciBiosRead(0, DevFn(28, 0), 0x1A, 1), 4);
  // Writes to absent functions go nowhere.
  b.PciBiosWrite(0, DevFn(9, 0), 0x3C, 1, 1);
  EXPECT_EQ(b.PciBiosRead(0, DevFn(9, 0), 0x3C, 1), 0xFF);
  EXPECT_EQ(b.stats().pci_bios_calls, 14u);
}

TEST(PciBus, Bar0SizingMovesAndDisablesTheIoBlock) {
  auto board = simtest::MakeBoard(kBoard);
  ASSERT_NE(board, nullptr);
  sim::Board& b = *board;
  const uint8_t f = DevFn(0, 0);
  uint32_t tcr = b.PortIn(0xE040, 4);
  EXPECT_NE(tcr, 0xFFFFFFFFu);
  // Sizing: all ones read back as a 256-byte I/O BAR.
  Mech1Write(b, 1, 0, 0, 0x10, 4, 0xFFFFFFFF);
  EXPECT_EQ(Mech1Read(b, 1, 0, 0, 0x10, 4), 0xFFFFFF01u);
  Mech1Write(b, 1, 0, 0, 0x18, 4, 0xFFFFFFFF);
  EXPECT_EQ(Mech1Read(b, 1, 0, 0, 0x18, 4), 0xFFFFF000u);
  // A new base moves the block.
  b.PciBiosWrite(1, f, 0x10, 2, 0xD000);
  b.PciBiosWrite(1, f, 0x12, 2, 0x0000);
  EXPECT_EQ(b.PortIn(0xD040, 4), tcr);
  EXPECT_EQ(b.PortIn(0xE040, 4), 0xFFFFFFFFu);
  // I/O space disabled in the command register: the block does not answer.
  b.PciBiosWrite(1, f, 0x04, 2, 0x0006);
  EXPECT_EQ(b.PortIn(0xD040, 4), 0xFFFFFFFFu);
}

}  // namespace
