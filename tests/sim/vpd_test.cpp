// VPD through configuration space: the flag protocol, its completion times on
// the virtual clock, the address wrap, the stuck fault and the storage seam.
#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace {

struct VpdRig {
  simtest::Nic nic;
  uint8_t reg = 0, data = 0;

  // Without an EEPROM, VPD reaches the controller's own VPD space.
  explicit VpdRig(const std::string& model, const std::string& extra = "")
      : nic(simtest::MakeNic(model, R"("eeprom": {"type": "none"})" + (extra.empty() ? "" : "," + extra))) {
    if (nic.c) {
      reg = nic.c->model().vpd_reg;
      data = nic.c->model().vpd_data;
    }
  }
  sim::Board& b() { return *nic.board; }
  uint16_t Address() { return b().PciBiosRead(1, 0, reg, 2); }
  uint32_t Data() { return b().PciBiosRead(1, 0, data, 2) | uint32_t{b().PciBiosRead(1, 0, data + 2, 2)} << 16; }
  void SetData(uint32_t v) {
    b().PciBiosWrite(1, 0, data, 2, static_cast<uint16_t>(v));
    b().PciBiosWrite(1, 0, data + 2, 2, static_cast<uint16_t>(v >> 16));
  }
  void StartRead(uint16_t address) { b().PciBiosWrite(1, 0, reg, 2, address & 0x7FFF); }
  void StartWrite(uint16_t address) { b().PciBiosWrite(1, 0, reg, 2, address | 0x8000); }
};

TEST(Vpd, ReadSetsTheFlagAfterHundredsOfMicroseconds) {
  for (const char* model : {"VXP4", "VXF3", "VXF6revA", "VXG8"}) {  // the four register pairs
    VpdRig v(model);
    ASSERT_NE(v.nic.c, nullptr);
    auto& space = v.nic.c->vpd_space();
    space[0x10] = 0x44, space[0x11] = 0x33, space[0x12] = 0x22, space[0x13] = 0x11;
    v.StartRead(0x10);
    EXPECT_EQ(v.Address(), 0x0010) << model;
    v.nic.WaitUs(50);
    EXPECT_EQ(v.Address() & 0x8000, 0) << "still reading: " << model;
    v.b().DelayMs(1);
    EXPECT_EQ(v.Address(), 0x8010) << model;
    EXPECT_EQ(v.Data(), 0x11223344u) << model;
  }
}

TEST(Vpd, WriteHoldsTheFlagForMillisecondsThenStores) {
  VpdRig v("VXG6revA");
  ASSERT_NE(v.nic.c, nullptr);
  v.SetData(0xA1B2C3D4);
  v.StartWrite(0x20);
  EXPECT_NE(v.Address() & 0x8000, 0);
  v.b().DelayMs(1);
  EXPECT_NE(v.Address() & 0x8000, 0) << "an EEPROM write cycle takes milliseconds";
  EXPECT_EQ(v.nic.c->vpd_space()[0x20], 0xFF);
  v.b().DelayMs(10);
  EXPECT_EQ(v.Address(), 0x0020);
  const auto& s = v.nic.c->vpd_space();
  EXPECT_EQ((std::array<uint8_t, 4>{s[0x20], s[0x21], s[0x22], s[0x23]}),
            (std::array<uint8_t, 4>{0xD4, 0xC3, 0xB2, 0xA1}));
  // The address wraps at the end of the 512-byte space.
  v.StartRead(0x220);
  v.b().DelayMs(1);
  EXPECT_EQ(v.Data(), 0xA1B2C3D4u);
}

TEST(Vpd, MechanismOneWritesStartOperationsToo) {
  VpdRig v("VXF3");  // address register at 0x4A, in the dword at 0x48
  ASSERT_NE(v.nic.c, nullptr);
  v.nic.c->vpd_space()[0] = 0x5A;
  simtest::Mech1Write(v.b(), 1, 0, 0, 0x4A, 2, 0x0000);
  v.b().DelayMs(1);
  EXPECT_EQ(simtest::Mech1Read(v.b(), 1, 0, 0, 0x4A, 2), 0x8000u);
  EXPECT_EQ(simtest::Mech1Read(v.b(), 1, 0, 0, 0x4C, 1), 0x5Au);
  // The capability list leads to the VPD registers.
  uint8_t cap = static_cast<uint8_t>(simtest::Mech1Read(v.b(), 1, 0, 0, 0x34, 1));
  EXPECT_EQ(simtest::Mech1Read(v.b(), 1, 0, 0, cap, 1), 0x03u);
  EXPECT_EQ(cap + 2, 0x4A);
}

TEST(Vpd, StuckFlagNeverChanges) {
  VpdRig v("VXG8", R"("vpd_stuck": true)");
  ASSERT_NE(v.nic.c, nullptr);
  v.StartRead(0x10);
  v.b().DelayMs(1500);
  EXPECT_EQ(v.Address(), 0x0010);
  v.SetData(0x12345678);
  v.StartWrite(0x10);
  v.b().DelayMs(1500);
  EXPECT_EQ(v.Address(), 0x8010);
  EXPECT_EQ(v.nic.c->vpd_space()[0x10], 0xFF);
}

TEST(Vpd, StorageSeamTakesTheAccesses) {
  VpdRig v("VXG8");
  ASSERT_NE(v.nic.c, nullptr);
  std::vector<std::pair<uint16_t, uint32_t>> writes;
  v.nic.c->SetVpdStorage({[](uint16_t address) { return 0xC0000000u | address; },
                          [&](uint16_t address, uint32_t data) { writes.push_back({address, data}); }});
  v.StartRead(0x7FFC);
  v.b().DelayMs(1);
  EXPECT_EQ(v.Data(), 0xC0007FFCu);
  v.SetData(0x0BADF00D);
  v.StartWrite(0x0004);
  v.SetData(0);  // the controller took the data with the command
  v.b().DelayMs(10);
  EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint32_t>>{{0x0004, 0x0BADF00D}}));
}

}  // namespace
