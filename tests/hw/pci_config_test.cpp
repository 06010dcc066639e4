// Configuration space through mechanism #1 and through the PCI BIOS, and the
// VPD registers, against the simulated bus.
#include "hw/pci_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hw/vpd.h"
#include "support/board_bench.h"
#include "support/temp_dir.h"

namespace {

using testsupport::BoardBench;

// 01:00.0 a G8 (VPD at 0xD2/0xD4, served by the controller's own VPD space),
// 01:00.1 a plain function, 00:1C.0 the bridge to bus 1.
const char* kBoard = R"({
  "bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}],
  "devices": [
    {"bus": 1, "dev": 0, "fun": 0, "model": "VXG8", "device_id": "0xD030", "irq": 11, "eeprom": {"type": "none"}},
    {"bus": 1, "dev": 0, "fun": 1, "class": "0x0C0330", "vendor_id": "0x1234", "device_id": "0x5678"}
  ]})";

// The address register of mechanism #1. A recorded write here shows that an access took the direct
// path, and an empty record that it did not.
const uint16_t kAddressPort = 0xCF8;

// Three method values other than 1 must all go through the BIOS and give what method 1 gives. The
// direct path thus serves as the reference for the values, and the records tell which path was
// taken.
TEST(PciConfig, DirectAndBiosReadsAgreeAndOnlyMethodOneSelectsTheDirectPath) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  const UCHAR kRegs[] = {0x00, 0x02, 0x08, 0x0A, 0x0E, 0x10, 0x18, 0x1C, 0x2C, 0x3C};
  for (UCHAR method : {0, 2, 0xFF}) {
    for (UCHAR reg : kRegs) {
      // The comparison reads further down use method 1 and write the address port, so without
      // clearing here the next round would find their traces.
      b.ClearRecords();
      // The dword read needs an aligned offset: 0x0E becomes 0x0C, while the word and byte reads
      // use 0x0E itself.
      ULONG dword = ReadPCIDword(1, 0, 0, reg & 0xFC, method);
      USHORT word = ReadPCIWord(1, 0, 0, reg, method);
      UCHAR byte = ReadPCIByte(1, 0, 0, reg, method);
      EXPECT_TRUE(b.WritesTo(kAddressPort).empty()) << "method " << int{method};
      // Two words for the dword, one call for the word and one for the byte make four. The direct
      // reads come after this check.
      EXPECT_EQ(b.bios.size(), 4u) << "a dword is two BIOS words";
      EXPECT_EQ(dword, ReadPCIDword(1, 0, 0, reg & 0xFC, 1)) << std::hex << int{reg};
      EXPECT_EQ(word, ReadPCIWord(1, 0, 0, reg, 1)) << std::hex << int{reg};
      EXPECT_EQ(byte, ReadPCIByte(1, 0, 0, reg, 1)) << std::hex << int{reg};
    }
  }
  b.ClearRecords();
  // The vendor ID fills the low half of the dword and the device ID the high half: 0x1234 and
  // 0x5678 give 0x56781234.
  EXPECT_EQ(ReadPCIDword(1, 0, 1, 0x00, 1), 0x56781234u);
  EXPECT_TRUE(b.bios.empty());
}

TEST(PciConfig, MechanismOneAddressesTheAlignedDwordAndPicksTheLanes) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  // The reference for the lane checks: lanes 0 to 3 hold DE, C0, 30 and D0. A word at offset 1 is
  // therefore 0x30C0, and at offset 3 D0 stands alone because the next dword is not fetched.
  ASSERT_EQ(DirectReadPCIDword(1, 0, 0, 0x00), 0xD030C0DEu);
  EXPECT_EQ(DirectReadPCIWord(1, 0, 0, 0x01), 0x30C0);
  EXPECT_EQ(DirectReadPCIWord(1, 0, 0, 0x03), 0x00D0) << "only bits 24-31 at the last lane";
  EXPECT_EQ(DirectReadPCIByte(1, 0, 0, 0x02), 0x30);
  b.ClearRecords();
  DirectReadPCIByte(1, 0, 1, 0x3D);
  // Bit 31 enables the cycle, bus 1 adds 0x10000, function 1 adds 0x100, and register 0x3D is
  // aligned down to 0x3C.
  EXPECT_EQ(b.WritesTo(kAddressPort), std::vector<uint32_t>{0x8001013C});
  // Device and function fields are cut to their widths.
  EXPECT_EQ(DirectReadPCIDword(0, 28 + 32, 8, 0x08), DirectReadPCIDword(0, 28, 0, 0x08));
  // The class code sits above the revision byte, hence the shift by 8; 0x060400 is a PCI-to-PCI
  // bridge.
  EXPECT_EQ(DirectReadPCIDword(0, 28, 0, 0x08) >> 8, 0x060400u);
}

TEST(PciConfig, BiosDwordsGoHighWordFirstOnReadsAndLowWordFirstOnWrites) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(IndirectReadPCIDword(1, 0, 0, 0x00), 0xD030C0DEu);
  ASSERT_EQ(b.bios.size(), 2u);
  EXPECT_EQ(b.bios[0].reg, 0x02);
  EXPECT_EQ(b.bios[1].reg, 0x00);
  b.ClearRecords();
  EXPECT_EQ(WritePCIDword(1, 0, 0, 0x18, 0xF7100000), 1);
  ASSERT_EQ(b.bios.size(), 2u);
  // 0xF7100000 is split into 0x0000 for offset 0x18 and 0xF710 for 0x1A, and the low half must go
  // out first.
  EXPECT_TRUE(b.bios[0].write && b.bios[0].reg == 0x18 && b.bios[0].value == 0x0000);
  EXPECT_TRUE(b.bios[1].write && b.bios[1].reg == 0x1A && b.bios[1].value == 0xF710);
  // Read back by mechanism #1, so the check does not depend on the BIOS path that wrote the value.
  EXPECT_EQ(ReadPCIDword(1, 0, 0, 0x18, 1), 0xF7100000u);
}

TEST(PciConfig, WritesReachTheFunctionNamed) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(WritePCIByte(1, 0, 1, 0x3C, 0x07), 1);
  // The BIOS takes device and function in one byte, the device from bit 3 up, so device 0,
  // function 1 is 1.
  EXPECT_EQ(b.bios.back().devfn, (0 << 3) | 1);
  EXPECT_EQ(ReadPCIByte(1, 0, 1, 0x3C, 0), 0x07);
  EXPECT_EQ(ReadPCIByte(1, 0, 0, 0x3C, 0), 11) << "function 0 keeps its interrupt line";
  EXPECT_EQ(WritePCIWord(1, 0, 0, 0x3C, 0x0105), 1);
  EXPECT_EQ(ReadPCIByte(1, 0, 0, 0x3C, 1), 0x05);
}

TEST(PciConfig, LostConfigurationIsSeenAndWrittenBack) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  // The write-back takes the base address from memBar, so the live values must be saved before the
  // registers are cleared.
  a->memBar[0] = ReadPCIDword(1, 0, 0, 0x18, 0);
  a->memBar[1] = ReadPCIDword(1, 0, 0, 0x1C, 0);
  EXPECT_EQ(VerifyPciConfig(a), 0);
  // What a reset of the function would leave.
  WritePCIWord(1, 0, 0, 0x04, 0);
  WritePCIDword(1, 0, 0, 0x10, 0);
  WritePCIDword(1, 0, 0, 0x18, 0);
  WritePCIByte(1, 0, 0, 0x3C, 0);
  EXPECT_EQ(VerifyPciConfig(a), 1);
  WriteBackPciConfig(a);
  EXPECT_EQ(VerifyPciConfig(a), 0);
  EXPECT_EQ(ReadPCIDword(1, 0, 0, 0x18, 0), a->memBar[0]);
  // The low three command bits enable I/O space, memory space and bus mastering; the mask leaves
  // the other bits out of the check.
  EXPECT_EQ(ReadPCIByte(1, 0, 0, 0x04, 0) & 0x07, 0x07);
}

// ---- VPD

void UseVpdOfG8(PMP_ADAPTER a) {
  a->VPDReg = 0xD2;
  a->VPDData = 0xD4;
}

TEST(Vpd, WriteAndReadRoundTripPollingThroughTheBios) {
  BoardBench b(kBoard);
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  UseVpdOfG8(a);
  a->DircetScanPci = 1;  // the VPD polls use the BIOS whatever the access method
  VPDWrite(a, 0x10, 0x12345678);
  EXPECT_GE(b.delays.size(), 4u) << "an EEPROM write takes milliseconds";
  // Reads another address and drops the result, so that the data register no longer holds the
  // value just written and the next read has to fetch it.
  VPDRead(a, 0x00);
  EXPECT_EQ(VPDRead(a, 0x10), 0x12345678u);
  EXPECT_TRUE(b.WritesTo(kAddressPort).empty());
  // The dword is stored low byte first: 0x78 at 0x10 up to 0x12 at 0x13.
  EXPECT_EQ(b.nic().vpd_space()[0x10], 0x78);
  EXPECT_EQ(b.nic().vpd_space()[0x13], 0x12);
}

TEST(Vpd, StuckFlagShowsTheMessageAfterOneSecondAndReadStillReturnsTheData) {
  BoardBench b(R"({"devices": [{"dev": 3, "model": "VXG8", "vpd_stuck": true}]})");
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  UseVpdOfG8(a);
  // One key for each of the two time-outs. The getchar() at the end must find the input used up,
  // which shows that neither call skipped its key.
  testsupport::StdinFeed keys("ab");
  testing::internal::CaptureStdout();
  VPDWrite(a, 0x20, 0xCAFEF00D);
  // A thousand waits of 1 ms make the second. This is checked before VPDRead, whose own polling
  // would add to the list.
  EXPECT_EQ(b.delays, std::vector<uint32_t>(1000, 1));
  EXPECT_EQ(VPDRead(a, 0x20), 0xCAFEF00Du) << "the data register as it stands";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\tVPD write access flag not changed. Press any key to continue..."
            "\n\tVPD read access flag not changed. Press any key to continue...");
  EXPECT_EQ(getchar(), EOF) << "one key taken per time-out";
}

}  // namespace
