// An EEPROM write on a model whose EEPROM autoload carries eFuse data: the
// model's eFuse patch follows the verified write, and the run is counted.
#include <gtest/gtest.h>

#include <vector>

#include "eeprom_harness.h"
#include "support/scenario.h"

namespace {

using testsupport::ReadFile;
using testsupport::Scenario;

std::string Example(const std::string& name) { return ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/g8/" + name); }

TEST(EepromEfusePatch, FollowsAVerifiedWriteOnAG8WithA93C66) {
  Scenario s(eepromtest::Board("VXG8", "93c66", "", R"("efuse": {"file": "efuse.bin"})"));
  s.Write("G8.cfg", Example("G8.cfg"));
  testsupport::RunResult r = s.Run("g1burn", {"/eeprom", "/w"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !"), std::string::npos);

  std::vector<uint8_t> efuse = s.ReadBytes("efuse.bin");
  ASSERT_EQ(efuse.size(), 256u);
  // The G8's PCI Express PHY patch: six EPHY records from the first record byte.
  const std::vector<uint8_t> patch = {0xA0, 0x56, 0xBA, 0xA3, 0x6A, 0x85, 0xA5, 0x00, 0x60,
                                      0xA6, 0x24, 0x9E, 0xA7, 0x40, 0xCF, 0xAA, 0x80, 0x07};
  EXPECT_EQ(eepromtest::Bytes(efuse, 8, patch.size()), patch);
  EXPECT_EQ(efuse[8 + patch.size()], 0xFF);
  EXPECT_EQ(efuse[255], 0xFE);  // the run was counted
  EXPECT_EQ(eepromtest::Stat(s, "efuse_burns"), patch.size() + 1);

  // A second write finds the patch in place and burns nothing.
  r = s.Run("g1burn", {"/eeprom", "/w"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(s.ReadBytes("efuse.bin"), efuse);
}

TEST(EepromEfusePatch, IsNotNeededOnAG8WithA93C56) {
  Scenario s(eepromtest::Board("VXG8", "93c56", "", R"("efuse": {"file": "efuse.bin"})"));
  s.Write("G8.cfg", Example("G8.cfg"));
  testsupport::RunResult r = s.Run("g1burn", {"/eeprom", "/w"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(s.dir().Exists("efuse.bin"));  // never written, so never saved
}

}  // namespace
