// The register fix-up applied once the model is known.
#include "hw/hw_setup.h"

#include <gtest/gtest.h>

#include "support/board_bench.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardBench;

// The fix-up picks its action from GigChipType alone here: the field is copied from the simulated
// model, with no identification run before it. The first three models must end up with 0x4800 in
// the EPHY register, the two G9 models with the data word at 0xB0.
TEST(HwSetup, EarlyGModelsGetTheEphyValueAndTheG9TheOcpDataWord) {
  for (const char* name : {"VXG1", "VXG2", "VXG3"}) {
    BoardBench b(testsupport::OneControllerBoard(name));
    ASSERT_TRUE(b.ok());
    b.adapter()->GigChipType = static_cast<GNIC_CHIP_TYPE>(b.nic().model().chip_type);
    SetupHwAfterIdentifyChipType(b.adapter());
    EXPECT_EQ(b.nic().ephy().Get(0, 7), 0x4800) << name;
  }
  for (const char* name : {"VXG9revA", "VXG9revB"}) {
    BoardBench b(testsupport::OneControllerBoard(name));
    ASSERT_TRUE(b.ok());
    b.adapter()->GigChipType = static_cast<GNIC_CHIP_TYPE>(b.nic().model().chip_type);
    SetupHwAfterIdentifyChipType(b.adapter());
    EXPECT_EQ(b.nic().PeekIo(0xB0, 4), 0xEE480010u) << name;
    // A single write is expected, so neither a repeated write nor a second value at this port goes
    // unnoticed.
    EXPECT_EQ(b.WritesTo(static_cast<uint16_t>(b.adapter()->ioaddr + 0xB0)).size(), 1u) << name;
  }
}

TEST(HwSetup, OtherModelsAreLeftAlone) {
  for (const char* name : {"VXP1", "VXP5", "VXF3", "VXF9revC", "VXG4revB", "VXG5revD", "VXG6revA", "VXG7revF",
                           "VXG8revB"}) {
    BoardBench b(testsupport::OneControllerBoard(name));
    ASSERT_TRUE(b.ok());
    b.adapter()->GigChipType = static_cast<GNIC_CHIP_TYPE>(b.nic().model().chip_type);
    SetupHwAfterIdentifyChipType(b.adapter());
    // Covers writes to every recorded port, not just the two registers above; reading is still
    // allowed.
    EXPECT_TRUE(b.writes.empty()) << name;
  }
}

}  // namespace
