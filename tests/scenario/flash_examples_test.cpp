// The G7 sample boards of examples/: each revision's image and
// configuration file write, verify and advance as the README says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scenario/flash_harness.h"
#include "support/temp_dir.h"

namespace {

// The image is both the file read from the sample's folder and the name it gets in the scenario.
// No file name is passed to the program, so it must be the one the program opens by itself for
// that board.
struct Sample {
  const char* folder;
  const char* image;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Sample;
// without it a failure prints the raw bytes of the struct.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.folder; }

class FlashSamples : public testing::TestWithParam<Sample> {};

TEST_P(FlashSamples, WriteVerifyAndTheNextNodeId) {
  const Sample& c = GetParam();
  std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.folder + "/";
  testsupport::Scenario s(testsupport::ReadFile(folder + "board.json"));
  // The run works on a copy, because a write changes G7SPI.cfg and the sample itself must stay as
  // it is.
  s.Write("G7SPI.cfg", testsupport::ReadFile(folder + "G7SPI.cfg"));
  s.Write(c.image, testsupport::ReadFile(folder + c.image));
  auto w = flashtest::RunFlash(s, {"/wr"});
  EXPECT_EQ(w.exitCode, 0) << w.out;
  auto v = flashtest::RunFlash(s, {"/verify"});
  EXPECT_EQ(v.exitCode, 0) << v.out;
  // After the write the file already names the next ID, ending in 02, while byte 117 of the
  // settings sector holds 01, the one this board received. The check comes after /verify, so it
  // also shows that verifying does not advance the ID.
  EXPECT_NE(s.Read("G7SPI.cfg").find("NODEID     = 02 47 37 00 00 02\n"), std::string::npos);
  EXPECT_EQ(flashtest::SectorOf(flashtest::Flash(s), 1)[117], 0x01);
}

// The folder becomes the suffix of the test name, so folders must be unique and contain only
// characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Examples, FlashSamples,
                         testing::Values(Sample{"g7a", "G7SPI.bin"}, Sample{"g7b", "G7SPI.bin"},
                                         Sample{"g7e", "G7SPIB.bin"}, Sample{"g7f", "G7SPIC.bin"}),
                         [](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.folder); });

}  // namespace

namespace {

// Both modes on the G7 sample: the flash first, then the eFuse, which finds
// the configuration version of the new image and stores its own.
struct BothModes {
  // Both configuration files are copied but no image, so a test that needs a successful flash
  // write must add G7SPI.bin itself.
  BothModes() : s(testsupport::ReadFile(Folder() + "board.json")) {
    for (const char* name : {"G7SPI.cfg", "G7EF.cfg"}) s.Write(name, testsupport::ReadFile(Folder() + name));
  }
  // Static, because the constructor calls it while s is still being initialized.
  static std::string Folder() { return std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/"; }
  testsupport::Scenario s;
};

TEST(FlashThenEfuse, BothModesWriteTheFlashThenTheEfuse) {
  BothModes b;
  b.s.Write("G7SPI.bin", testsupport::ReadFile(BothModes::Folder() + "G7SPI.bin"));
  auto r = b.s.Run("ethburn", {"/flash", "/efuse", "/w", "/wr"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The position is kept so that the search for the eFuse banner starts behind it; finding the
  // banner there proves the order of the two modes.
  size_t flashOk = r.out.find(" Flash program ok!         \n");
  ASSERT_NE(flashOk, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n Use EFuse", flashOk), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n PG EFuse is Successful!!!"), std::string::npos) << r.out;

  std::string efuse = b.s.Read("efuse.bin");
  // The length is given because the seventh byte is zero, and a plain C string would end after
  // six. The last six bytes are the node ID ending in 01, and G7EF.cfg must then hold 02.
  EXPECT_NE(efuse.find(std::string("\x3C\xC0\x02\x47\x37\x80\x00\x01", 8)), std::string::npos)
      << "the node ID record of G7EF.cfg";
  EXPECT_NE(b.s.Read("G7EF.cfg").find("NODEID  = 02 47 37 80 00 02\n"), std::string::npos);
  EXPECT_NE(b.s.Read("G7SPI.cfg").find("NODEID     = 02 47 37 00 00 02\n"), std::string::npos);
  std::vector<uint8_t> settings = flashtest::SectorOf(flashtest::Flash(b.s), 1);
  // The version is stored low byte first: 1004 is 0x03EC, so byte 118 is EC and byte 119 is 03.
  EXPECT_EQ(settings[118] | (settings[119] << 8), 1004) << "the eFuse flow's version in the flash";
}

// The missing image ends the run with exit code 5 before the eFuse mode begins: no banner, no
// efuse.bin, and a G7EF.cfg identical to the sample, so no node ID is used up.
TEST(FlashThenEfuse, AFailedFlashWriteSkipsTheEfuse) {
  BothModes b;  // no image file
  auto r = b.s.Run("ethburn", {"/flash", "/efuse", "/w", "/wr"});
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_EQ(r.out.find("Use EFuse"), std::string::npos) << r.out;
  EXPECT_FALSE(b.s.dir().Exists("efuse.bin"));
  EXPECT_EQ(b.s.Read("G7EF.cfg"), testsupport::ReadFile(BothModes::Folder() + "G7EF.cfg"));
}

}  // namespace
