// The G7 sample boards of examples/: each revision's image and
// configuration file write, verify and advance as the README says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scenario/flash_harness.h"
#include "support/temp_dir.h"

namespace {

struct Sample {
  const char* folder;
  const char* image;
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.folder; }

class FlashSamples : public testing::TestWithParam<Sample> {};

TEST_P(FlashSamples, WriteVerifyAndTheNextNodeId) {
  const Sample& c = GetParam();
  std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.folder + "/";
  testsupport::Scenario s(testsupport::ReadFile(folder + "board.json"));
  s.Write("G7SPI.cfg", testsupport::ReadFile(folder + "G7SPI.cfg"));
  s.Write(c.image, testsupport::ReadFile(folder + c.image));
  auto w = flashtest::RunFlash(s, {"/wr"});
  EXPECT_EQ(w.exitCode, 0) << w.out;
  auto v = flashtest::RunFlash(s, {"/verify"});
  EXPECT_EQ(v.exitCode, 0) << v.out;
  EXPECT_NE(s.Read("G7SPI.cfg").find("NODEID     = 02 47 37 00 00 02\n"), std::string::npos);
  EXPECT_EQ(flashtest::SectorOf(flashtest::Flash(s), 1)[117], 0x01);
}

INSTANTIATE_TEST_SUITE_P(Examples, FlashSamples,
                         testing::Values(Sample{"g7a", "G7SPI.bin"}, Sample{"g7b", "G7SPI.bin"},
                                         Sample{"g7e", "G7SPIB.bin"}, Sample{"g7f", "G7SPIC.bin"}),
                         [](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.folder); });

}  // namespace
