// Decoding the hardware version bits of the transmit configuration register.
#include <gtest/gtest.h>

#include <cstdio>

#include "hw/chip_models.h"
#include "support/test_names.h"

namespace {

// One register value and the model it must decode to. The pairs are passed to DecodeTest one at a
// time, and the model tables are then checked for gaps in both directions: from model to row and
// from version to model.
struct DecodeCase {
  ULONG tcr;
  GNIC_CHIP_TYPE model;
};

// gtest prints a parameter through this instead of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << std::hex << c.tcr << " -> " << std::dec << c.model; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

// Some values differ in a single field: 0x38400000 is VXG2 but 0x38500000 is VXG3, and bit 31
// alone turns VXF3 (0x34300000) into VXF5 (0xB4300000).
TEST_P(DecodeTest, GivesTheModel) {
  EXPECT_EQ(DecodeHwVersion(GetParam().tcr, nullptr), GetParam().model) << std::hex << GetParam().tcr;
}

// Every row of the table, its ver sub-cases, the bit-31 pairs, and values
// around them. Low bits of the register never matter.
INSTANTIATE_TEST_SUITE_P(
    HwVersions, DecodeTest,
    testing::Values(
        DecodeCase{0x00000000, VXP1}, DecodeCase{0x00700F0F, VXP1}, DecodeCase{0x00800000, VXP2A},
        DecodeCase{0x04000000, VXP2B}, DecodeCase{0x10300000, VXP3}, DecodeCase{0x20000000, VXG1},
        DecodeCase{0x30100000, VXG1}, DecodeCase{0x38500000, VXG3}, DecodeCase{0x38000000, VXG2},
        DecodeCase{0x38400000, VXG2}, DecodeCase{0xB8000000, VXG3}, DecodeCase{0x3C000000, VXG4revB},
        DecodeCase{0x3C200000, VXG4revG}, DecodeCase{0x3C300000, VXG4revK}, DecodeCase{0x3C500000, VXG4revM},
        DecodeCase{0x3C100000, VXG4revM}, DecodeCase{0x28000000, VXG6revA}, DecodeCase{0x28100000, VXG6revB},
        DecodeCase{0x28200000, VXG6revC}, DecodeCase{0x28300000, VXG6revD}, DecodeCase{0x28800000, VXG7revA},
        DecodeCase{0x28900000, VXG7revB}, DecodeCase{0x28A00000, VXG7revE}, DecodeCase{0x28B00000, VXG7revF},
        DecodeCase{0x2C000000, VXG8}, DecodeCase{0x2C100000, VXG8revB}, DecodeCase{0x2C700000, VXG8revB},
        DecodeCase{0x3C800000, VXG5revA}, DecodeCase{0x3C900000, VXG5revB}, DecodeCase{0x3CA00000, VXG5revC},
        DecodeCase{0x3CB00000, VXG5revD}, DecodeCase{0x30800000, VXF1}, DecodeCase{0x38800000, VXF2revE},
        DecodeCase{0x34200000, VXF4}, DecodeCase{0x34300000, VXF3}, DecodeCase{0xB4200000, VXF4},
        DecodeCase{0xB4300000, VXF5}, DecodeCase{0x24800000, VXF6revA}, DecodeCase{0x34900000, VXF6revB},
        DecodeCase{0x24A00000, VXF6revC}, DecodeCase{0x34B00000, VXF6revD}, DecodeCase{0x24C00000, VXF7revA},
        DecodeCase{0x34D00000, VXF7revB}, DecodeCase{0x24E00000, VXF7revC}, DecodeCase{0x24000000, VXF8},
        DecodeCase{0x40800000, VXF9revC}, DecodeCase{0x18000000, VXP4}, DecodeCase{0x98000000, VXP5},
        DecodeCase{0x2C800000, VXG9revA}, DecodeCase{0x2C900000, VXG9revB},
        // not in the table
        DecodeCase{0x08000000, UNKNOWN_NIC}, DecodeCase{0xA8000000, UNKNOWN_NIC}, DecodeCase{0x44000000, UNKNOWN_NIC},
        DecodeCase{0xFC800000, UNKNOWN_NIC}),
    [](const testing::TestParamInfo<DecodeCase>& info) {
      // Several values give the same model, and gtest wants unique test names made of letters,
      // digits and underscores, so the value is added as eight hex digits.
      char tcr[16];
      snprintf(tcr, sizeof tcr, "%08X", static_cast<unsigned>(info.param.tcr));
      return testsupport::ModelName(info.param.model) + "_tcr" + tcr;
    });

// Walks the enumerators as integers, so they must be contiguous from VXP1 to VXG9revB. A count of
// 0 means a gap in the table, 2 or more means overlapping ranges.
TEST(ModelTable, EveryModelHasExactlyOneRow) {
  for (int m = VXP1; m <= VXG9revB; ++m) {
    int rows = 0;
    for (unsigned i = 0; i < kModelTableSize; ++i) {
      // Both ends of a row's range belong to it.
      if (m >= kModelTable[i].first && m <= kModelTable[i].last) ++rows;
    }
    EXPECT_EQ(rows, 1) << "model " << m;
  }
}

// A model may be listed under more than one version, so one hit is enough and ends the outer loop.
TEST(ModelTable, EveryModelIsReachableFromSomeVersion) {
  for (int m = VXP1; m <= VXG9revB; ++m) {
    bool found = false;
    for (unsigned i = 0; i < kHwVersionTableSize && !found; ++i) {
      for (const VersionChoice& c : kHwVersionTable[i].choices) {
        if (c.model == m) found = true;
        // VER_ANY ends the list of choices, and what follows it in the array does not count. The
        // model is compared first, so that the VER_ANY entry itself is still looked at.
        if (c.ver == VER_ANY) break;
      }
    }
    EXPECT_TRUE(found) << "model " << m;
  }
}

}  // namespace
