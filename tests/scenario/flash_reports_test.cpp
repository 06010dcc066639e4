// /info and /scd on boards written by /wr: the settings sector's items on
// the console and in ETHBURN.SCD, the revision-F management address, the
// report index of the selected adapter, and the refusals (no image, eFuse
// configuration version unknown or old, a credential block under another
// key).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/flash_harness.h"
#include "sim/controller.h"

namespace {

using flashtest::Flash;
using flashtest::kSector;
using testsupport::Scenario;

const char* const kConfig =
    "NODEID   = 02 11 22 33 44 55\n"
    "USERNAME = operator\n"
    "IP       = 10.1.2.3\n"
    "HOSTNAME = station\n";

const char* const kInfoItems =
    "NODEID :02 11 22 33 44 55 \n"
    "USERNAME :operator \n"
    "ROLE :127 \n"
    "IP :10.1.2.3\n"
    "SUBNET :255.255.255.0\n"
    "GATEWAY :192.168.0.1\n"
    "DNS :192.168.0.1\n"
    "ASFIP :0.0.0.0\n"
    "ASFON : ON \n"
    "DHCPIPV4 : OFF \n"
    "HOSTNAME :station\n"
    "BIOSVENDOR :AMI \n"
    "BIOSTYPE :UEFI \n"
    "MBVENDOR :GENERIC \n"
    "Firmware Version :1.2.3 Build 16 \n"
    "Firmware Build Date :20261222 \n"
    "EFuse Version : 0 \n";

// A board of the revision written by /wr from a synthetic image.
void WriteBoard(Scenario& s, char revision, const std::string& config = kConfig, uint8_t ipMode = 1) {
  std::vector<uint8_t> image = flashimage::Build(flashtest::ImageRecipe(revision, 17, 0));
  // Patched in the image before the run, because /wr carries this byte of the settings sector into
  // the flash unchanged. The callers rely on the default of 1; only the single IP mode test passes
  // 0.
  image[kSector + 696] = ipMode;
  s.WriteBytes(flashtest::ImageName(revision), image);
  s.Write("G7SPI.cfg", config);
  auto r = flashtest::RunFlash(s, {"/wr"});
  // A failed ASSERT leaves only this helper, so the calling test goes on with a board that was not
  // written properly.
  ASSERT_EQ(r.exitCode, 0) << r.out;
}

// Stores the version low byte first in the settings sector: 1004 is 0x03EC, so byte 118 becomes
// 0xEC and byte 119 becomes 0x03. It edits the flash file between two runs, so it has to come
// after WriteBoard, which creates that file's content.
void SetEfuseVersion(Scenario& s, int version) {
  std::vector<uint8_t> flash = Flash(s);
  flash[kSector + 118] = static_cast<uint8_t>(version);
  flash[kSector + 119] = static_cast<uint8_t>(version >> 8);
  s.WriteBytes("flash.bin", flash);
}

class FlashInfo : public testing::TestWithParam<char> {};

TEST_P(FlashInfo, PrintsTheSettingsOfTheFlash) {
  Scenario s(flashtest::Board(flashtest::Model(GetParam())));
  WriteBoard(s, GetParam());
  auto r = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The part name in front of the items pins where the block starts: directly after the flash is
  // identified, with one empty line between.
  EXPECT_NE(r.out.find(std::string("W25X80A\n\n") + kInfoItems), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Revisions, FlashInfo, testing::Values('A', 'B', 'E', 'F'),
                         [](const testing::TestParamInfo<char>& info) { return std::string("Rev") + info.param; });

TEST(FlashInfoRevF, SingleIpModeShowsTheManagementProcessorsAddress) {
  Scenario s(flashtest::Board("VXG7revF"));
  WriteBoard(s, 'F', kConfig, 0);
  eepromtest::InProcess board(s);
  // The address sits in two registers, lowest byte first: 0x33221102 gives 02 11 22 33 and 0x5544
  // gives 44 55. Its first byte differs from the 00 of the configured node ID, so the output tells
  // which of the two sources was shown. The registers are set on the simulated controller, hence
  // the run in this process.
  board.controller().ocp().Set(0x000, 0x33221102);
  board.controller().ocp().Set(0x004, 0x00005544);
  auto r = board.Run(0x10, {"/flash", "/info"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("NODEID :02 11 22 33 44 55\nUSERNAME :operator \n"), std::string::npos) << r.out;
}

TEST(FlashInfoRevF, AnAesKeyOfTheConfigurationDecryptsForInfoButNotForTheReport) {
  Scenario s(flashtest::Board("VXG7revF"));
  WriteBoard(s, 'F', std::string(kConfig) + "AESKEY = Station-Key-7\n");
  // Without a known version /scd would stop with exit code 18 before it looked at the credentials,
  // and the checksum error expected below would not be reached.
  SetEfuseVersion(s, 1004);
  auto info = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(info.exitCode, 0) << info.out;
  EXPECT_NE(info.out.find("key != NULL\n"), std::string::npos);
  EXPECT_NE(info.out.find("USERNAME :operator \n"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("Station-Key"), std::string::npos) << "no key is shown";

  auto scd = flashtest::RunFlash(s, {"/scd"});
  EXPECT_EQ(scd.exitCode, 20);
  EXPECT_NE(scd.out.find(" Username checksum error!\n"), std::string::npos) << scd.out;
  EXPECT_FALSE(s.dir().Exists("ETHBURN.SCD"));

  // Without the key the console report fails the same way.
  s.Write("G7SPI.cfg", kConfig);
  // Only the file has lost its AESKEY line. The flash still holds the credential block written
  // while that key was configured, so the default key no longer fits it.
  auto plain = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(plain.exitCode, 20);
  EXPECT_NE(plain.out.find(" Username checksum error!\n"), std::string::npos) << plain.out;
}

// No /wr comes first, so the flash has no image to report on.
TEST(FlashInfo, NeedsTheImageSignature) {
  Scenario s(flashtest::Board("VXG7revB"));
  auto r = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(r.exitCode, 17);
  EXPECT_NE(r.out.find(" Flash configuration is empty. Please use /wr option to write flash! \n"), std::string::npos);
}

TEST(FlashScd, WritesTheReportFile) {
  Scenario s(flashtest::Board("VXG7revE"));
  WriteBoard(s, 'E');
  SetEfuseVersion(s, 1004);
  s.Write("ETHBURN.SCD", "an older report\n");
  auto r = flashtest::RunFlash(s, {"/scd"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("The ETHBURN.SCD is output.\n"), std::string::npos);
  EXPECT_EQ(s.Read("ETHBURN.SCD"),
            "[VandrelLANInformation]\n"
            "Product.00=\"VXG7\"\n"
            "NODEID.00=02 11 22 33 44 55 \n"
            "USERNAME.00=operator\n"
            "ROLE.00=127 \n"
            "IP.00=10.1.2.3\n"
            "SUBNET.00=255.255.255.0\n"
            "GATEWAY.00=192.168.0.1\n"
            "DNS.00=192.168.0.1\n"
            "ASFIP.00=0.0.0.0\n"
            "ASFON.00=ON\n"
            "DHCPIPV4.00=OFF\n"
            "Firmware Version.00=1.2.3 Build 16 \n"
            "Firmware Build Date.00=20261222 \n"
            "EFuse Version.00=1004\n");
}

TEST(FlashScd, AReportFileThatCannotBeReplacedIsRefused) {
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B');
  SetEfuseVersion(s, 1004);
  s.Write("ETHBURN.SCD", "kept\n");
  // Takes away write permission only, so the content can still be read back at the end. The
  // expected refusal makes no exception for root, for whom mode bits alone do not stop a write.
  ASSERT_EQ(chmod(s.dir().Path("ETHBURN.SCD").c_str(), 0444), 0);
  auto r = flashtest::RunFlash(s, {"/scd"});
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_NE(r.out.find(" \n Output SCD file error."), std::string::npos) << r.out;
  EXPECT_EQ(s.Read("ETHBURN.SCD"), "kept\n");
}

TEST(FlashScd, RefusesAnUnknownOrOldEfuseVersionWithoutAReport) {
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B');
  // Straight after /wr the version has not been set, which counts as unknown and not as old; the
  // two cases have their own exit codes, 18 and 59.
  auto r = flashtest::RunFlash(s, {"/scd"});
  EXPECT_EQ(r.exitCode, 18);
  EXPECT_NE(r.out.find("The efuse version unknown. \n"
                       "Please run ETHBURN /efuse /manchg to update the efuse setting. \n"),
            std::string::npos)
      << r.out;
  // One below 1004, the version with which the other tests get their report, so this is the
  // nearest value that still counts as old.
  SetEfuseVersion(s, 1003);
  r = flashtest::RunFlash(s, {"/scd"});
  EXPECT_EQ(r.exitCode, 59);
  EXPECT_NE(r.out.find("Warning: The pgtool version is newer than the efuse version.\n"), std::string::npos);
  EXPECT_FALSE(s.dir().Exists("ETHBURN.SCD"));
}

TEST(FlashScd, TheSelectedAdapterGivesTheReportIndex) {
  std::string devices;
  for (int d = 0; d < 3; ++d) {
    devices += std::string(d ? ", " : "") + R"({"bus": 1, "dev": )" + std::to_string(d) +
               R"(, "model": "VXG7revB", "flash": {"jedec": "EF 30 14", "file": "flash)" + std::to_string(d) +
               R"(.bin"}})";
  }
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}], "devices": [)" + devices + "]}");
  s.WriteBytes("G7SPI.bin", flashimage::Build(flashtest::ImageRecipe('B', 17, 0)));
  s.Write("G7SPI.cfg", kConfig);
  ASSERT_EQ(flashtest::RunFlash(s, {"/#", "3", "/wr"}).exitCode, 0);
  std::vector<uint8_t> flash = s.ReadBytes("flash2.bin");
  flash[kSector + 118] = 0xEC;
  flash[kSector + 119] = 0x03;
  s.WriteBytes("flash2.bin", flash);
  auto r = flashtest::RunFlash(s, {"/#", "3", "/scd"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string report = s.Read("ETHBURN.SCD");
  EXPECT_NE(report.find("\nProduct.02=\"VXG7\"\nNODEID.02=02 11 22 33 44 55 \n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nEFuse Version.02=1004\n"), std::string::npos) << report;
  EXPECT_EQ(report.find(".00="), std::string::npos) << report;
}

}  // namespace
