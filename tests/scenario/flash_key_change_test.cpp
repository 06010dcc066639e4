// /changekey on a board written by /wr from a synthetic image: the key
// groups burned into the eFuse, both flash records re-encrypted for the new
// key (so the reports under the default key fail), a second change refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/flash_harness.h"

namespace {

using flashtest::kSector;
using testsupport::Scenario;

// Whether the settings sector's credential block checks under the key text
// with the revision-F scheme.
bool ChecksUnder(const std::vector<uint8_t>& settings, const char* keyText) {
  std::vector<uint8_t> plain =
      flashtest::DecryptCredentials(settings, flashtest::KeyFromText(keyText).data(), "k7Pq2Lm9Xw4Rz6Tb");
  return (plain[34] | (plain[35] << 8)) == flashtest::InetChecksum(plain.data(), 34);
}

TEST(FlashChangeKey, BurnsTheKeyAndReencryptsTheRecordsOnce) {
  Scenario s(flashtest::Board("VXG7revF", flashtest::kW25X80, "", R"("efuse": {"file": "efuse.bin"})"));
  std::vector<uint8_t> image = flashimage::Build(flashtest::ImageRecipe('F', 17, 0));
  s.WriteBytes("G7SPIC.bin", image);
  s.Write("G7SPI.cfg", "NODEID = 02 11 22 33 44 55\nUSERNAME = operator\n");
  ASSERT_EQ(flashtest::RunFlash(s, {"/wr"}).exitCode, 0);
  ASSERT_TRUE(ChecksUnder(flashtest::SectorOf(flashtest::Flash(s), 1), "Hq4v!Tmw82&pLxe95z"));

  auto r = flashtest::RunFlash(s, {"/changekey", "/NKEY", "Line7-Key"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("CHANGE KEY SUCCESSFUL!!!\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Line7-Key"), std::string::npos) << "no key is shown";

  std::vector<uint8_t> efuse = s.ReadBytes("efuse.bin");
  ASSERT_GE(efuse.size(), 0xBCu);
  const uint8_t group0[] = {0x9C, 0xB0, 'L', 'i', 'n', 'e', 0x9C, 0xB4, 0x70, 0xF0, 0x00, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(efuse.begin() + 0x80, efuse.begin() + 0x8C),
            std::vector<uint8_t>(std::begin(group0), std::end(group0)));
  const uint8_t group4[] = {0x9C, 0xB0, 'V', 'D', 'L', 9, 0x9C, 0xB4, 0x80, 0xF0, 0x00, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(efuse.begin() + 0xB0, efuse.begin() + 0xBC),
            std::vector<uint8_t>(std::begin(group4), std::end(group4)));

  std::vector<uint8_t> flash = flashtest::Flash(s);
  EXPECT_TRUE(ChecksUnder(flashtest::SectorOf(flash, 1), "Line7-Key"));
  EXPECT_NE(flashtest::SectorOf(flash, 15), flashtest::SectorOf(image, 15)) << "the key record re-encrypted";

  auto info = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(info.exitCode, 20);
  EXPECT_NE(info.out.find(" Username checksum error!\n"), std::string::npos) << info.out;

  auto again = flashtest::RunFlash(s, {"/changekey", "/NKEY", "Other"});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_EQ(s.ReadBytes("efuse.bin"), efuse) << "nothing more is burned";
  EXPECT_EQ(flashtest::Flash(s), flash);
}

}  // namespace
