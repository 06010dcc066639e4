// Single management settings from the command line on G7 boards that carry
// their firmware: each option changes exactly its bytes of the settings
// sector, all of them in one sector write; the host name and its suffix in
// both IP modes (the mode taken from the board's own settings sector);
// /dashmac; the vendor words; /cert with its files and sector 15; and the
// refusals that leave the flash as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "crypto/key_record.h"
#include "crypto/mbed_tls.h"
#include "scenario/eeprom_harness.h"
#include "scenario/flash_harness.h"
#include "sim/controller.h"

namespace {

using flashtest::Flash;
using flashtest::kSector;
using testsupport::Scenario;

const char* const kConfig =
    "NODEID   = 02 11 22 AB CD EF\n"
    "HOSTNAME = station\n";

// Settings-sector bytes the image carries before the runs, so that a bit
// change shows against its neighbours.
const size_t kAsfByte = 84;
// Both offsets count from the start of the settings sector. ASF is bit 0 of its byte (0xA5 on,
// 0xA4 off) and DHCP is bit 2 (0xA0 off, 0xA4 on); the other bits must survive a change.
const size_t kDhcpByte = 88;
// Turning DHCP on zeroes these four bytes. They start out non-zero so that the clearing can be
// seen.
const uint8_t kDhcpCleared[4] = {0x11, 0x22, 0x33, 0x44};  // bytes 96..99

// A board of the revision written by /wr from a synthetic image in the IP
// mode given; the configuration file is then the one for the DASH runs.
void WriteBoard(Scenario& s, char revision, uint8_t ipMode, const std::string& config = kConfig,
                const std::string& writeConfig = kConfig) {
  // The order matters. The image is patched before it is stored, /wr runs with writeConfig, and
  // the file for the run under test replaces it afterwards. Removing sccm.csv at the end means
  // that an entry found later comes from that run and not from this preparation.
  std::vector<uint8_t> image = flashimage::Build(flashtest::ImageRecipe(revision, 17, 0));
  image[kSector + 696] = ipMode;
  image[kSector + kAsfByte] = 0xA5;
  image[kSector + kDhcpByte] = 0xA0;
  memcpy(&image[kSector + 96], kDhcpCleared, 4);
  s.WriteBytes(flashtest::ImageName(revision), image);
  s.Write("G7SPI.cfg", writeConfig);
  auto r = flashtest::RunFlash(s, {"/wr"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  s.Write("G7SPI.cfg", config);
  remove(s.dir().Path("sccm.csv").c_str());
}

// The pointer leads into the vector itself, so writes through it change the flash copy. It must
// not be kept across an assignment or a resize of that vector.
uint8_t* Settings(std::vector<uint8_t>& flash) { return &flash[kSector]; }

// There is no bounds check: offset plus the number of bytes has to stay inside the copy.
void Put(std::vector<uint8_t>& flash, size_t offset, const std::vector<uint8_t>& bytes) {
  memcpy(Settings(flash) + offset, bytes.data(), bytes.size());
}

// A host name field: the text, then zeros to 16 bytes.
std::vector<uint8_t> HostField(const std::string& text) {
  // A text of 16 characters or more fills the field and leaves no terminating zero; anything past
  // 16 is cut. "lab" gives three letters and 13 zeros.
  std::vector<uint8_t> field(16, 0);
  memcpy(field.data(), text.data(), std::min<size_t>(text.size(), 16));
  return field;
}

nlohmann::json Stats(const Scenario& s) { return nlohmann::json::parse(s.Read("stats.json")); }

// The change is applied to a copy of the flash taken before the run, so a case states the bytes it
// expects to differ and leaves the rest to the comparison of the whole flash.
struct SettingCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(std::vector<uint8_t>&)> change;  // on the flash before the run
  const char* printed;
};

class SingleSetting : public testing::TestWithParam<SettingCase> {};

// The expected flash is computed before the program runs. Comparing all of it catches a stray
// write in another sector as well as a wrong byte in the settings.
TEST_P(SingleSetting, ChangesExactlyItsBytesInOneSectorWrite) {
  const SettingCase& c = GetParam();
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B', 1);
  std::vector<uint8_t> expected = Flash(s);
  c.change(expected);

  auto r = flashtest::RunFlash(s, c.args);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
  EXPECT_TRUE(Flash(s) == expected) << "only the option's bytes change";
  // A setting may touch several fields, as /dhcpv4 on does with bytes 88 and 96 to 99, yet the run
  // may erase the sector once only.
  EXPECT_EQ(Stats(s)["flash_sector_erases"], 1);
  // The entry of the deployment server follows the board's settings.
  std::string host(reinterpret_cast<const char*>(Settings(expected) + 224), strnlen(reinterpret_cast<const char*>(Settings(expected) + 224), 16));
  // The first column must equal the host name in the expected settings, also when the option
  // itself has just changed that name. The comma in the comparison rules out a longer name with
  // the same beginning.
  EXPECT_EQ(s.Read("sccm.csv").substr(0, host.size() + 1), host + ",");
}

INSTANTIATE_TEST_SUITE_P(
    Options, SingleSetting,
    testing::Values(
        SettingCase{"DashIpAndDns", {"/daship", "10.0.0.5", "/dns", "10.0.0.1"},
                    [](std::vector<uint8_t>& f) {
                      // Two options in one run land in separate fields, 64 to 67 and 76 to 79; the
                      // subnet and gateway between them must stay as they were.
                      Put(f, 64, {10, 0, 0, 5});
                      Put(f, 76, {10, 0, 0, 1});
                    },
                    ""},
        SettingCase{"AsfIp", {"/asfip", "172.16.0.9"}, [](std::vector<uint8_t>& f) { Put(f, 80, {172, 16, 0, 9}); }, ""},
        SettingCase{"Gateway", {"/gateway", "10.0.0.254"}, [](std::vector<uint8_t>& f) { Put(f, 72, {10, 0, 0, 254}); }, ""},
        SettingCase{"Subnet", {"/subnet", "255.255.0.0"}, [](std::vector<uint8_t>& f) { Put(f, 68, {255, 255, 0, 0}); }, ""},
        SettingCase{"AsfOff", {"/asf", "OFF"}, [](std::vector<uint8_t>& f) { Settings(f)[kAsfByte] = 0xA4; }, ""},
        SettingCase{"DhcpOn", {"/dhcpv4", "on"},
                    [](std::vector<uint8_t>& f) {
                      // The seeded 0xA0 gains bit 2 and becomes 0xA4, and the bytes 11 22 33 44
                      // behind it go to zero.
                      Settings(f)[kDhcpByte] = 0xA4;
                      Put(f, 96, {0, 0, 0, 0});
                    },
                    ""},
        SettingCase{"BiosVendor", {"/biosvendor", "Phoenix"}, [](std::vector<uint8_t>& f) { Settings(f)[724] = 1; }, ""},
        SettingCase{"BiosType", {"/biostype", "legacy"}, [](std::vector<uint8_t>& f) { Settings(f)[725] = 0; },
                    "CMDOPT_BIOSTYPE\n"},
        SettingCase{"MbVendor", {"/mbvendor", "EVERLIGHT"}, [](std::vector<uint8_t>& f) { Settings(f)[726] = 2; }, ""},
        SettingCase{"HostNameWithoutSuffix", {"/hostname", "Box-7"},
                    [](std::vector<uint8_t>& f) { Put(f, 224, HostField("Box-7")); }, ""}),
    [](const testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

// Six options change five fields. /dhcpv4 off meets a byte where the bit is already clear, so 0xA0
// and the four bytes at 96 are expected unchanged: switching off does not clear them.
TEST(DashSettings, SeveralOptionsGoInOneWrite) {
  Scenario s(flashtest::Board("VXG7revE"));
  WriteBoard(s, 'E', 1);
  std::vector<uint8_t> expected = Flash(s);
  Put(expected, 64, {192, 168, 5, 2});
  Put(expected, 68, {255, 255, 255, 128});
  Put(expected, 72, {192, 168, 5, 1});
  Settings(expected)[kAsfByte] = 0xA4;
  Settings(expected)[726] = 0;
  auto r = flashtest::RunFlash(s, {"/daship", "192.168.5.2", "/subnet", "255.255.255.128", "/gateway", "192.168.5.1",
                                   "/asf", "off", "/dhcpv4", "off", "/mbvendor", "fsc"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected);
  EXPECT_EQ(Stats(s)["flash_sector_erases"], 1);

  // And back on: the bits return, the neighbours stay.
  Settings(expected)[kAsfByte] = 0xA5;
  r = flashtest::RunFlash(s, {"/asf", "on"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected);
}

// The host name with the suffix of the configuration file: the board's node
// ID in dual IP mode (revision F: the management processor's address), the
// management address in lower case in single IP mode.
struct SuffixCase {
  // The revision picks the board model and the image; ipMode is the byte at 696 of the settings
  // sector, 0 for single and 1 for dual. The stored text is the whole name expected in the field,
  // before zero filling.
  char revision;
  uint8_t ipMode;
  const char* stored;
};

class HostNameSuffix : public testing::TestWithParam<SuffixCase> {};

TEST_P(HostNameSuffix, FollowsTheBoardsIpMode) {
  const SuffixCase& c = GetParam();
  Scenario s(flashtest::Board(flashtest::Model(c.revision)));
  // HN_SUFFIX is added for the run under test alone. The board was written with the plain
  // configuration, so the suffix has to come from this run.
  WriteBoard(s, c.revision, c.ipMode, std::string(kConfig) + "HN_SUFFIX = ON\n");
  std::vector<uint8_t> expected = Flash(s);
  Put(expected, 224, HostField(c.stored));

  eepromtest::InProcess board(s);
  // The two registers hold the management address with the lowest byte first: 0xD1C2B3A4 and
  // 0xF6E5 read as A4 B3 C2 D1 E5 F6. Its last three bytes give the suffix d1e5f6. They are set on
  // the controller object before the run, which is why this test uses the in-process harness.
  board.controller().ocp().Set(0x000, 0xD1C2B3A4);
  board.controller().ocp().Set(0x004, 0x0000F6E5);
  auto r = board.Run(0x10, {"/flash", "/hostname", "lab"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected) << std::string(reinterpret_cast<const char*>(&Flash(s)[kSector + 224]), 16);
}

// The same address appears as d1e5f6 in single IP mode and as D1E5F6 on revision F in dual mode,
// so the case of the letters depends on the mode and not on the source. Mode byte 0x02 on revision
// E behaves like 1 and takes the node ID.
INSTANTIATE_TEST_SUITE_P(Modes, HostNameSuffix,
                         testing::Values(SuffixCase{'B', 1, "labABCDEF"}, SuffixCase{'B', 0, "labd1e5f6"},
                                         SuffixCase{'F', 0, "labd1e5f6"}, SuffixCase{'F', 1, "labD1E5F6"},
                                         SuffixCase{'E', 0x02, "labABCDEF"}),
                         [](const testing::TestParamInfo<SuffixCase>& info) {
                           return std::string("Rev") + info.param.revision + "IpMode" +
                                  std::to_string(info.param.ipMode);
                         });

// Ten characters plus six of suffix are exactly the 16 bytes of the field, so the stored name has
// no terminating zero. Byte 240 is the first one behind it and must still be that of the image.
TEST(DashSettings, TenCharactersAndTheSuffixFillTheField) {
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B', 1, std::string(kConfig) + "HN_SUFFIX = ON\n");
  auto r = flashtest::RunFlash(s, {"/hostname", "abcdefghij"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> flash = Flash(s);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Settings(flash) + 224), 16), "abcdefghijABCDEF");
  EXPECT_EQ(Settings(flash)[240], flashimage::Build({})[kSector + 240]) << "nothing past the field";
}

TEST(DashSettings, HostNameNeedsTheConfigurationFileAndAnImage) {
  {
    Scenario s(flashtest::Board("VXG7revB"));
    WriteBoard(s, 'B', 1);
    // The file is removed after the board has been written. /hostname still needs it, since
    // HN_SUFFIX decides what is stored.
    remove(s.dir().Path("G7SPI.cfg").c_str());
    std::vector<uint8_t> before = Flash(s);
    auto r = flashtest::RunFlash(s, {"/hostname", "lab"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\n\n\t Can't open G7SPI.cfg !!"), std::string::npos) << r.out;
    EXPECT_TRUE(Flash(s) == before);
  }
  {
    Scenario s(flashtest::Board("VXG7revB"));
    WriteBoard(s, 'B', 1, "HOSTNAME = x\nCOLOUR = blue\n");
    std::vector<uint8_t> before = Flash(s);
    // /daship is valid and comes first, so an unchanged flash shows that the file is checked
    // before the first setting is written.
    auto r = flashtest::RunFlash(s, {"/daship", "10.0.0.5", "/hostname", "lab"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\n Unknown keyword COLOUR"), std::string::npos) << r.out;
    EXPECT_TRUE(Flash(s) == before) << "no setting of the run is written";
  }
  {
    // WriteBoard is left out here, so the flash holds no image whose settings sector could be
    // edited.
    Scenario s(flashtest::Board("VXG7revB"));
    s.Write("G7SPI.cfg", kConfig);
    auto r = flashtest::RunFlash(s, {"/hostname", "lab"});
    EXPECT_EQ(r.exitCode, 17);
    EXPECT_NE(r.out.find(" Flash configuration is empty. Please use /wr option to write flash! \n"),
              std::string::npos);
  }
}

TEST(DashSettings, OnlyTheSuffixIsTakenFromTheConfigurationFile) {
  // The file holds the next board's node ID and other settings: a single
  // setting must not carry them onto this board.
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B', 1, "NODEID = 02 11 22 AB CD F0\nIP = 1.1.1.1\nUSERNAME = other\nHN_SUFFIX = OFF\n");
  std::vector<uint8_t> expected = Flash(s);
  Put(expected, 224, HostField("lab"));
  std::string config = s.Read("G7SPI.cfg");
  auto r = flashtest::RunFlash(s, {"/hostname", "lab"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected);
  EXPECT_EQ(s.Read("G7SPI.cfg"), config);
}

TEST(DashMac, SingleIpModeChangesNothing) {
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B', 0);
  std::vector<uint8_t> before = Flash(s);
  auto r = flashtest::RunFlash(s, {"/dashmac", "02", "AA", "BB", "CC", "DD", "EE"});
  // Single IP mode is answered with a hint and exit code 0. Success therefore does not mean that
  // the address was set; the unchanged flash and the missing sccm.csv show that nothing was done.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Please use pg efuse to change mac address in single ip mode\n"), std::string::npos);
  EXPECT_TRUE(Flash(s) == before);
  EXPECT_FALSE(s.dir().Exists("sccm.csv"));
}

TEST(DashMac, DualIpModeSetsTheNodeIdAndTheHostNameWithItsSuffix) {
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B', 1, "HOSTNAME = station\nHN_SUFFIX = ON\nNODEID = 02 11 22 33 44 55\n");
  std::string config = s.Read("G7SPI.cfg");
  std::vector<uint8_t> expected = Flash(s);
  Put(expected, 112, {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
  Put(expected, 224, HostField("stationCCDDEE"));
  auto r = flashtest::RunFlash(s, {"/dashmac", "02", "aa", "bb", "cc", "dd", "ee"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected);
  EXPECT_EQ(s.Read("G7SPI.cfg"), config) << "the file's node ID is not used, so it does not move";
  std::string entry = s.Read("sccm.csv");
  EXPECT_EQ(entry.substr(0, 14), "stationCCDDEE,");
  EXPECT_EQ(entry.substr(entry.size() - 17), "02:AA:BB:CC:DD:EE");

  // With /HN the command line names the host.
  Put(expected, 224, HostField("benchCCDDEE"));
  r = flashtest::RunFlash(s, {"/dashmac", "02", "aa", "bb", "cc", "dd", "ee", "/HN", "bench"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected);

  // /hostname in the same run wins over the file's name as well.
  Put(expected, 112, {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x01});
  Put(expected, 224, HostField("deskCCDD01"));
  r = flashtest::RunFlash(s, {"/hostname", "desk", "/dashmac", "02", "aa", "bb", "cc", "dd", "01"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected) << std::string(reinterpret_cast<const char*>(&Flash(s)[kSector + 224]), 16);
}

// With the suffix off, the limit is the full field. The name has exactly 16 characters and is
// stored without a terminating zero.
TEST(DashMac, WithoutTheSuffixTheFilesHostNameTakesTheWholeField) {
  Scenario s(flashtest::Board("VXG7revE"));
  WriteBoard(s, 'E', 1, "HOSTNAME = sixteen-chars-16\nHN_SUFFIX = OFF\n");
  std::vector<uint8_t> expected = Flash(s);
  Put(expected, 112, {0x02, 0x00, 0x00, 0x00, 0x00, 0x07});
  Put(expected, 224, HostField("sixteen-chars-16"));
  auto r = flashtest::RunFlash(s, {"/dashmac", "02", "00", "00", "00", "00", "07"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Flash(s) == expected);
}

TEST(DashMac, WithoutAHostNameAnywhereTheBoardKeepsItsOwn) {
  {
    Scenario s(flashtest::Board("VXG7revB"));
    // Neither the file nor the command line names a host and the suffix is off, so the address at
    // 112 is the one expected change.
    WriteBoard(s, 'B', 1, "HN_SUFFIX = OFF\n");
    std::vector<uint8_t> expected = Flash(s);
    Put(expected, 112, {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    auto r = flashtest::RunFlash(s, {"/dashmac", "02", "aa", "bb", "cc", "dd", "ee"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Flash(s) == expected);
  }
  {
    // With the suffix on, the name's suffix follows the new node ID.
    Scenario s(flashtest::Board("VXG7revB"));
    WriteBoard(s, 'B', 1, "HN_SUFFIX = ON\n", std::string(kConfig) + "HN_SUFFIX = ON\n");
    std::vector<uint8_t> expected = Flash(s);
    // This checks the starting state: the board must already carry a suffix. The run then has to
    // replace ABCDEF by CCDDEE; appending would give 19 characters and overrun the 16-byte field.
    ASSERT_TRUE(HostField("stationABCDEF") == std::vector<uint8_t>(Settings(expected) + 224, Settings(expected) + 240));
    Put(expected, 112, {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    Put(expected, 224, HostField("stationCCDDEE"));
    auto r = flashtest::RunFlash(s, {"/dashmac", "02", "aa", "bb", "cc", "dd", "ee"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Flash(s) == expected);
  }
  {
    Scenario s(flashtest::Board("VXG7revB"));
    WriteBoard(s, 'B', 1);
    remove(s.dir().Path("G7SPI.cfg").c_str());
    std::vector<uint8_t> before = Flash(s);
    auto r = flashtest::RunFlash(s, {"/dashmac", "02", "aa", "bb", "cc", "dd", "ee"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\n\n\t Can't open G7SPI.cfg !!"), std::string::npos) << r.out;
    EXPECT_TRUE(Flash(s) == before);
  }
}

// The name has 11 characters, and with six of suffix it would need 17 of the 16 bytes. The run is
// refused as a whole, so the valid /daship is not written either.
TEST(DashMac, AFileHostNameTooLongForTheSuffixIsRefused) {
  Scenario s(flashtest::Board("VXG7revB"));
  WriteBoard(s, 'B', 1, "HOSTNAME = elevenchars\nHN_SUFFIX = ON\n");
  std::vector<uint8_t> before = Flash(s);
  auto r = flashtest::RunFlash(s, {"/daship", "10.0.0.5", "/dashmac", "02", "00", "00", "00", "00", "07"});
  EXPECT_EQ(r.exitCode, 24);
  EXPECT_NE(r.out.find("Hostname length can't exceed 10 characters with hostname suffix ON\n"), std::string::npos);
  EXPECT_TRUE(Flash(s) == before);
}

TEST(DashSettings, UnknownVendorWordsStopBeforeTheBoard) {
  struct Case {
    const char* option;
    const char* word;
    int status;
  };
  // The three options have exit codes of their own, 25 to 27. A valid /daship precedes the unknown
  // word, so an unchanged flash shows that the words are checked before the first write.
  for (const Case& c : {Case{"/biosvendor", "award", 25}, Case{"/biostype", "efi", 26}, Case{"/mbvendor", "acme", 27}}) {
    Scenario s(flashtest::Board("VXG7revB"));
    WriteBoard(s, 'B', 1);
    std::vector<uint8_t> before = Flash(s);
    auto r = flashtest::RunFlash(s, {"/daship", "10.0.0.5", c.option, c.word});
    EXPECT_EQ(r.exitCode, c.status) << c.option;
    EXPECT_EQ(r.out.find("Program Flash"), std::string::npos) << r.out;
    EXPECT_TRUE(Flash(s) == before);
  }
}

// The record of sector 15: the certificate, then the key under the default
// pass phrase; the modulus the record holds is the certificate's.
void ExpectRecordOfCertificate(const std::vector<uint8_t>& sector, const std::string& cer) {
  // The record starts with the certificate's length as decimal text and a newline, "837\n", which
  // puts the certificate at byte 4. The offsets used below hold for this length alone, hence the
  // assertion.
  ASSERT_EQ(cer.size(), 837u);
  std::string head = "837\n";
  ASSERT_EQ(std::string(sector.begin(), sector.begin() + 4), head);
  EXPECT_EQ(std::string(sector.begin() + 4, sector.begin() + 4 + 837), cer);
  UCHAR record[KEY_RECORD_SECTOR_BYTES];
  memcpy(record, sector.data(), sizeof record);
  UCHAR cert[KEY_RECORD_CERT_BYTES];
  mbedtls_rsa_context ctx;
  KeyRecordRsaInit(&ctx);
  // This takes the record apart again: the certificate goes to cert and the decrypted key to ctx,
  // which must have been initialised before.
  ASSERT_EQ(VdlDecryptCredential(record, cert, &ctx), 0u);
  unsigned char n[128];
  // The modulus is written big-endian and padded to 128 bytes, the size of a 1024-bit key. That is
  // the form in which the certificate carries it, here from byte 439.
  ASSERT_EQ(mbedtls_mpi_write_binary(&ctx.N, n, sizeof n), 0);
  EXPECT_EQ(memcmp(n, cer.data() + 439, 128), 0);
  // Equal moduli prove just the public half; this also checks that the private values belong to
  // it.
  EXPECT_EQ(mbedtls_rsa_check_privkey(&ctx), 0);
  mbedtls_rsa_free(&ctx);
}

TEST(DashCert, WritesANewKeyRecordThatInfoStillReads) {
  Scenario s(flashtest::Board("VXG7revF"));
  WriteBoard(s, 'F', 1);
  std::vector<uint8_t> before = Flash(s);
  auto r = flashtest::RunFlash(s, {"/cert"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\nCredential generation succeeds!\n"), std::string::npos);
  std::vector<uint8_t> after = Flash(s);
  std::string cer = s.Read("xx.cer");
  ExpectRecordOfCertificate(flashtest::SectorOf(after, 15), cer);
  // The record file held the private key under the public pass phrase: it
  // is gone once the record is in the sector; the certificate stays.
  EXPECT_FALSE(s.dir().Exists("xx.tmp"));
  // Nothing but sector 15 changed; no setting, so no SCCM entry.
  for (size_t i = 0; i < after.size() / kSector; ++i) {
    if (i == 15) continue;
    EXPECT_TRUE(flashtest::SectorOf(after, i) == flashtest::SectorOf(before, i)) << "sector " << i;
  }
  EXPECT_FALSE(s.dir().Exists("sccm.csv"));

  auto info = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(info.exitCode, 0) << info.out;
  EXPECT_NE(info.out.find("IP :"), std::string::npos) << info.out;

  // A second key replaces the first.
  ASSERT_EQ(flashtest::RunFlash(s, {"/daship", "10.0.0.5", "/cert"}).exitCode, 0);
  std::vector<uint8_t> again = Flash(s);
  EXPECT_NE(s.Read("xx.cer"), cer);
  ExpectRecordOfCertificate(flashtest::SectorOf(again, 15), s.Read("xx.cer"));
  EXPECT_EQ(again[kSector + 64], 10);
}

TEST(DashCert, AFileThatCannotBeCreatedStopsBeforeTheFlash) {
  for (const char* blocked : {"xx.cer", "xx.tmp"}) {
    Scenario s(flashtest::Board("VXG7revB"));
    WriteBoard(s, 'B', 1);
    // A directory of the same name makes creating the file fail whatever rights the test runs
    // with; a read-only folder would not stop root.
    ASSERT_EQ(mkdir(s.dir().Path(blocked).c_str(), 0755), 0);
    std::vector<uint8_t> before = Flash(s);
    auto r = flashtest::RunFlash(s, {"/daship", "10.0.0.5", "/cert"});
    EXPECT_EQ(r.exitCode, 20) << blocked;
    EXPECT_NE(r.out.find(std::string(" Cannot create ") + blocked), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Nothing was written to the flash.\n"), std::string::npos) << r.out;
    // Both files have to exist before the first write, so the address from /daship is held back as
    // well.
    EXPECT_TRUE(Flash(s) == before) << blocked;
    EXPECT_FALSE(s.dir().Exists("sccm.csv"));
  }
}

// A key generator that cannot keep its state, or a stop signal (here at
// the run's first port access) during its prime search, ends /cert before
// anything is written, at once: the search no longer spins for ever.
TEST(DashCert, ASeedFileThatCannotBeKeptOrAStopEndsTheKeyGeneration) {
  struct Case {
    const char* name;
    bool seedFolder;
    const char* message;
  };
  const Case cases[] = {
      {"seed file a folder", true,
       " The key generator's state cannot be kept in VDPG.cfg (or no fresh random bytes could be had): no key was"
       " made. Nothing was written to the flash.\n"},
      {"stop signal", false, " The key generation was stopped. Nothing was written to the flash.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string board = flashtest::Board("VXG7revB");
    Scenario s(board);
    WriteBoard(s, 'B', 1);
    if (c.seedFolder) {
      ASSERT_EQ(mkdir(s.dir().Path("VDPG.cfg").c_str(), 0755), 0);
    } else {
      nlohmann::json signalled = nlohmann::json::parse(board);
      signalled["signal_after"] = 1;
      signalled["signal"] = "SIGTERM";
      s.Write("board.json", signalled.dump());
    }
    std::vector<uint8_t> before = Flash(s);
    auto r = flashtest::RunFlash(s, {"/daship", "10.0.0.5", "/cert"});
    EXPECT_EQ(r.exitCode, 20) << r.out;
    EXPECT_NE(r.out.find("\nCredential generation fails!\n" + std::string(c.message)), std::string::npos) << r.out;
    EXPECT_TRUE(Flash(s) == before);
    EXPECT_FALSE(s.dir().Exists("xx.cer"));
    EXPECT_FALSE(s.dir().Exists("sccm.csv"));
  }
}

}  // namespace
