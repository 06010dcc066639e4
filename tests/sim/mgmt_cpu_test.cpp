// The management processor model through the controller's registers: the
// management register window (0xF0 address, 0xD4 data) with the control
// register's reset bit, and the firmware's running flag behind the OCP
// window, by hand-written register sequences.
#include "sim/mgmt_cpu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/controller_parts.h"
#include "sim_test_util.h"

namespace sim {
namespace {

constexpr uint32_t kFlag = 0x80000000;

struct MgmtNic {
  explicit MgmtNic(const std::string& model, const std::string& mgmt = R"({"running": false})")
      : nic(simtest::MakeNic(model, R"("flash": {"jedec": "EF 30 14"}, "mgmt": )" + mgmt)) {}

  uint32_t Control() {
    nic.Out(0xF0, 0x0000F004);
    EXPECT_EQ(nic.In(0xF0) & kFlag, kFlag) << "a window read completes at once";
    return nic.In(0xD4);
  }
  void SetControl(uint32_t v) {
    nic.Out(0xD4, v);
    nic.Out(0xF0, 0x8000F004);
    EXPECT_EQ(nic.In(0xF0) & kFlag, 0u);
  }
  void PulseReset() {
    SetControl(0x000);
    SetControl(0x008);
    SetControl(0x000);
  }
  uint32_t StateWord() {
    nic.Out(0xB4, 0x0000F010);
    nic.WaitUs(100);
    EXPECT_EQ(nic.In(0xB4) & kFlag, kFlag);
    return nic.In(0xB0);
  }
  bool FirmwareRunning() { return (StateWord() & 0x8000) != 0; }
  void WriteImage(const std::vector<uint8_t>& start) {
    PartImage& flash = *nic.c->flash_image();
    for (size_t i = 0; i < start.size(); ++i) flash.Set(i, start[i]);
  }

  simtest::Nic nic;
};

const std::vector<uint8_t> kLdv = {0x00, 'L', 'D', 'V'};
const std::vector<uint8_t> kRevA = {0x01, 0x81, 0x08, 0x3C, 0x09, 0xF8, 0x00, 0x01};

TEST(MgmtCpu, TheFirmwareComesUpAfterAResetOnlyWithAValidSignature) {
  struct Case {
    const char* model;
    std::vector<uint8_t> image;
    bool comesUp;
  };
  const Case kCases[] = {
      {"VXG7revB", kLdv, true},
      {"VXG7revF", kLdv, true},
      {"VXG7revA", kRevA, true},
      {"VXG7revA", kLdv, false},  // the other revisions' signature
      {"VXG7revB", kRevA, false},
      {"VXG7revB", {'G', '7', 'U', 'F'}, false},  // a write under way
      {"VXG7revB", {}, false},                    // blank
  };
  for (const Case& c : kCases) {
    MgmtNic m(c.model);
    ASSERT_NE(m.nic.c, nullptr);
    m.WriteImage(c.image);
    EXPECT_FALSE(m.FirmwareRunning()) << c.model << ": halted at power-up";
    m.PulseReset();
    m.nic.WaitUs(MgmtCpu::kBootNs / 1000 - 300);  // the state read itself takes 100 us
    EXPECT_FALSE(m.FirmwareRunning()) << c.model << ": still booting";
    m.nic.WaitUs(300);
    EXPECT_EQ(m.FirmwareRunning(), c.comesUp) << c.model << " image of " << c.image.size() << " bytes";
  }
}

TEST(MgmtCpu, TheBootWaitsForTheHostToHandTheFlashBack) {
  MgmtNic m("VXG7revB");
  m.WriteImage(kLdv);
  m.nic.Out(0x50, 0xC0, 1);
  m.PulseReset();
  m.nic.WaitUs(2 * MgmtCpu::kBootNs / 1000);
  EXPECT_FALSE(m.FirmwareRunning()) << "the boot loader cannot read the flash";
  m.nic.Out(0x50, 0x00, 1);
  EXPECT_TRUE(m.FirmwareRunning());
}

TEST(MgmtCpu, ResetStopsTheFirmwareAndAFirmwareThatNeverBootsStaysDown) {
  MgmtNic running("VXG7revB", R"({"running": true})");
  running.WriteImage(kLdv);
  // Power-up state from the machine file: the image was written after it, so
  // a reset brings the firmware up.
  EXPECT_EQ(running.Control() & 0x100, 0x100u) << "the system firmware has the management function on";
  running.SetControl(0x108);
  EXPECT_FALSE(running.FirmwareRunning());
  EXPECT_EQ(running.nic.board->PartsAt(0)->mgmt()->state(), MgmtCpu::State::kReset);
  running.SetControl(0x100);
  running.nic.WaitUs(MgmtCpu::kBootNs / 1000);
  EXPECT_TRUE(running.FirmwareRunning());

  MgmtNic dead("VXG7revB", R"({"running": false, "boots": false})");
  dead.WriteImage(kLdv);
  dead.PulseReset();
  dead.nic.WaitUs(10 * MgmtCpu::kBootNs / 1000);
  EXPECT_FALSE(dead.FirmwareRunning());
  EXPECT_EQ(dead.nic.board->PartsAt(0)->mgmt()->state(), MgmtCpu::State::kDown);
}

TEST(MgmtCpu, ControlRegisterBytesAndTheWriteAtD5) {
  MgmtNic m("VXG7revB");
  EXPECT_EQ(m.Control(), 0u) << "not running at power-up: bit 8 clear";
  m.nic.Out(0xD4, 0x12345678);
  m.nic.Out(0xD5, 0x00000002);  // 32 bits one byte above the data register
  EXPECT_EQ(m.nic.In(0xD4), 0x00000278u) << "bytes 1..3 of the data register";
  m.nic.Out(0xF0, 0x8000F004);
  EXPECT_EQ(m.Control(), 0x00000278u);
  m.nic.Out(0xD4, 0xAABBCCDD);
  m.nic.Out(0xF0, 0x80001004);  // byte 0 only
  EXPECT_EQ(m.Control(), 0x000002DDu);
}

TEST(MgmtCpu, HostClearedRunningFlagStaysClearedUntilTheNextBoot) {
  MgmtNic m("VXG7revB");
  m.WriteImage(kLdv);
  m.PulseReset();
  m.nic.WaitUs(MgmtCpu::kBootNs / 1000 + 10);
  // The host's write lands after the boot finished: it wins.
  m.nic.Out(0xB0, m.StateWord() & ~0x8000u);
  m.nic.Out(0xB4, 0x8000F010);
  m.nic.WaitUs(100);
  EXPECT_FALSE(m.FirmwareRunning());
}

}  // namespace
}  // namespace sim
