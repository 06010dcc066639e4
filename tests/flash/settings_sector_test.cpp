// Marked items into the settings sector, with the host-name suffix rule in
// both IP modes, and the SCCM computer entry written from a sector.
#include "flash/settings_sector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "flash/sccm_entry.h"
#include "hw/flash_sectors.h"
#include "support/board_adapter.h"
#include "support/board_bench.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

// Each byte's value depends on its offset, so a write to the wrong place or past the end of a
// field shows up as a difference. 31 is odd, so 256 bytes in a row all differ; byte 88 is 88 * 31
// + 7 = 2735, stored as 0xAF. The tests let the code under test change such a sector, then compare
// it with a copy patched by Put and PutText16 at the expected offsets.
std::vector<UCHAR> PatternSector() {
  std::vector<UCHAR> sector(FLASH_SECTOR_BYTES);
  for (size_t k = 0; k < sector.size(); ++k) sector[k] = static_cast<UCHAR>(k * 31 + 7);
  return sector;
}

// There is no bounds check: the caller keeps at plus the number of bytes within the sector.
void Put(std::vector<UCHAR>& sector, size_t at, std::initializer_list<int> bytes) {
  for (int b : bytes) sector[at++] = static_cast<UCHAR>(b);
}

// The field is zeroed first, so a short text ends in zeros, while one of 16 characters fills it
// and has no terminator.
void PutText16(std::vector<UCHAR>& sector, size_t at, const char* text) {
  memset(sector.data() + at, 0, 16);
  memcpy(sector.data() + at, text, strnlen(text, 16));
}

// The table read from a configuration file, in flash mode.
void ReadConfig(PMP_ADAPTER adapter, const testsupport::TempDir& dir, const std::string& text) {
  // The adapter is given a bare pointer to this text, so the string has to outlive the call. A
  // later call replaces the text and sets the pointer again.
  static std::string name;
  name = dir.Write("G7SPI.cfg", text);
  adapter->FlashCfgFileName = name.c_str();
  adapter->PgMode |= PG_MODE_FLASH;
  // The table is shared state, so it is initialised before each parse; items marked by an earlier
  // file must not count for this one.
  InitFlashTable();
  testing::internal::CaptureStdout();
  ASSERT_EQ(SetFlashConfigFromCfg(adapter), 0);
  testing::internal::GetCapturedStdout();
}

TEST(SettingsSector, MarkedItemsChangeTheirBytesAndNothingElse) {
  testsupport::TempDir dir;
  MP_ADAPTER adapter{};
  adapter.ipmode = 1;
  ReadConfig(&adapter, dir, testsupport::ReadFile(std::string(ETHBURN_TEST_FIXTURES) + "/flash/all_keywords.cfg"));
  std::vector<UCHAR> sector = PatternSector();
  std::vector<UCHAR> expected = sector;
  Put(expected, 112, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
  PutText16(expected, 0, "administrator-of");
  Put(expected, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  Put(expected, 32, {0x7F});
  Put(expected, 64, {192, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 1, 10, 0, 0, 53, 10, 0, 0, 7});
  expected[84] |= 0x01;                       // ASFON on: bit 0 only
  expected[88] &= static_cast<UCHAR>(~0x04);  // DHCP off: bit 2 only, 96..99 kept
  PutText16(expected, 224, "station334455");  // the suffix in dual IP mode: NODEID bytes 3..5

  EXPECT_TRUE(FlashSystemProfileFromCfg(&adapter, sector.data()));
  for (size_t k = 0; k < sector.size(); ++k) ASSERT_EQ(sector[k], expected[k]) << "byte " << k;

  EXPECT_FALSE(FlashUserProfileFromCfg(sector.data())) << "no item lives in the user-profile sector";
  for (size_t k = 0; k < sector.size(); ++k) ASSERT_EQ(sector[k], expected[k]) << "byte " << k;
}

// HN_SUFFIX without a HOSTNAME gives nothing to write, hence the false result. Turning DHCP on
// also clears bytes 96..99, which turning it off leaves alone.
TEST(SettingsSector, DhcpOnClearsItsFourBytesAndNothingMarkedChangesNothing) {
  testsupport::TempDir dir;
  MP_ADAPTER adapter{};
  ReadConfig(&adapter, dir, "; nothing to write\nHN_SUFFIX = ON\nBIOSTYPE = UEFI\n");
  std::vector<UCHAR> sector = PatternSector();
  const std::vector<UCHAR> before = sector;
  EXPECT_FALSE(FlashSystemProfileFromCfg(&adapter, sector.data()));
  EXPECT_EQ(sector, before);

  ReadConfig(&adapter, dir, "DHCPIPV4 = ON\n");
  // The pattern's 0xAF already has bit 2 set; starting from zero makes the change visible.
  sector[88] = 0x00;
  EXPECT_TRUE(FlashSystemProfileFromCfg(&adapter, sector.data()));
  std::vector<UCHAR> expected = before;
  Put(expected, 88, {0x04});
  Put(expected, 96, {0, 0, 0, 0});
  EXPECT_EQ(sector, expected);
}

TEST(SettingsSector, HostNameSuffixInDualIpModeComesFromTheNodeId) {
  testsupport::TempDir dir;
  MP_ADAPTER adapter{};
  adapter.ipmode = 1;
  ReadConfig(&adapter, dir, testsupport::ReadFile(std::string(ETHBURN_TEST_FIXTURES) + "/flash/hostname_suffix.cfg"));
  std::vector<UCHAR> sector = PatternSector();
  const std::vector<UCHAR> before = sector;
  ASSERT_TRUE(FlashSystemProfileFromCfg(&adapter, sector.data()));
  EXPECT_EQ(std::string(sector.begin() + 224, sector.begin() + 240), "abcdefghij334455") << "no terminator";
  EXPECT_EQ(sector[240], before[240]);

  // A longer name is cut so that the suffix stays inside the field.
  ReadConfig(&adapter, dir, "HOSTNAME = abcdefghijklmn\nHN_SUFFIX = ON\nNODEID = 02 11 22 0a 0b 0c\n");
  sector = before;
  ASSERT_TRUE(FlashSystemProfileFromCfg(&adapter, sector.data()));
  EXPECT_EQ(std::string(sector.begin() + 224, sector.begin() + 240), "abcdefghij0A0B0C");
  EXPECT_EQ(std::vector<UCHAR>(sector.begin() + 240, sector.end()), std::vector<UCHAR>(before.begin() + 240, before.end()));

  // Without the suffix the name is stored as it is.
  ReadConfig(&adapter, dir, "HOSTNAME = abcdefghijklmn\nHN_SUFFIX = OFF\n");
  sector = before;
  ASSERT_TRUE(FlashSystemProfileFromCfg(&adapter, sector.data()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sector.data() + 224)), "abcdefghijklmn");
}

// The fixture is the one that yields 334455 in dual IP mode, so a different suffix here proves
// that the registers were used and not NODEID.
TEST(SettingsSector, HostNameSuffixInSingleIpModeComesFromTheManagementMac) {
  testsupport::BoardBench bench(testsupport::OneControllerBoard("VXG7revF"));
  ASSERT_TRUE(bench.ok());
  // The lowest MAC byte sits in the low bits: 0xAA443322 holds 22 33 44 AA and the next register
  // BB CC, so bytes 3..5 are AA BB CC.
  bench.nic().ocp().Set(0x000, 0xAA443322);  // management MAC bytes 0..3
  bench.nic().ocp().Set(0x004, 0x0000CCBB);  // and 4..5
  testsupport::TempDir dir;
  PMP_ADAPTER adapter = bench.adapter();
  adapter->ipmode = 0;
  ReadConfig(adapter, dir, testsupport::ReadFile(std::string(ETHBURN_TEST_FIXTURES) + "/flash/hostname_suffix.cfg"));
  std::vector<UCHAR> sector = PatternSector();
  ASSERT_TRUE(FlashSystemProfileFromCfg(adapter, sector.data()));
  EXPECT_EQ(std::string(sector.begin() + 224, sector.begin() + 240), "abcdefghijaabbcc");
}

// ---- SCCM computer entry --------------------------------------------------

class InFolder {
 public:
  // The working directory belongs to the whole process, so it is put back on destruction. EXPECT
  // is used because gtest's ASSERT macros cannot be used in a constructor.
  explicit InFolder(const std::string& path) {
    if (!getcwd(old_, sizeof old_)) old_[0] = '\0';
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~InFolder() {
    if (old_[0]) {
      EXPECT_EQ(chdir(old_), 0);
    }
  }

 private:
  // An empty string means the old folder could not be read, and the destructor then changes
  // nothing.
  char old_[PATH_MAX];
};

TEST(SccmEntry, LineOfHostNameUuidAndMac) {
  struct Case {
    const char* host;
    std::string line;
  };
  // The UUID is the SHA-1 of the node ID's first four bytes, 02 11 22 33.
  const std::string rest = ",DE358A60-379E-5E86-2831-43DA1F63152E,02:11:22:33:44:55";
  const Case cases[] = {
      {"station", "station" + rest},
      {"abcdefghij334455", "abcdefghij334455" + rest},  // a full field has no terminator
      {"", rest},
  };
  testsupport::TempDir dir;
  InFolder here(dir.path());
  for (const Case& c : cases) {
    std::vector<UCHAR> sector = PatternSector();
    PutText16(sector, 224, c.host);
    Put(sector, 112, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
    ASSERT_EQ(WriteSccmEntryFromSector(sector.data()), 0);
    EXPECT_EQ(dir.Read(SCCM_FILE_NAME), c.line);
  }
}

TEST(SccmEntry, WrittenFromTheSettingsSectorInTheFlash) {
  testsupport::TempDir dir;
  std::string image(1 << 20, '\xFF');
  image.replace(0x1000 + 224, 16, std::string("station\0\0\0\0\0\0\0\0\0", 16));
  image.replace(0x1000 + 112, 6, std::string("\x02\x11\x22\x33\x44\x55", 6));
  dir.Write("flash.bin", image);
  testsupport::BoardAdapter b(testsupport::OneControllerBoard("VXG7revB", R"("flash": {"file": "flash.bin"})"),
                              dir.path(), PG_MODE_FLASH);
  ASSERT_TRUE(b.ok());
  InFolder here(dir.path());
  EnableFlashConfiguration(b.adapter());
  EXPECT_EQ(write_sccm_computer_entry(b.adapter()), 0);
  DisableFlashConfiguration(b.adapter());
  EXPECT_EQ(dir.Read(SCCM_FILE_NAME), "station,DE358A60-379E-5E86-2831-43DA1F63152E,02:11:22:33:44:55");
}

TEST(SccmEntry, GuidAndMacText) {
  // The cast is needed where char is signed, since 0xFF would be a narrowing error in braces. Such
  // a negative char also checks that the last byte prints as FF without sign extension.
  const char bytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, static_cast<char>(0xFF)};
  char guid[SCCM_GUID_CHARS + 1];
  getGUIDstr(guid, bytes, 16);
  EXPECT_STREQ(guid, "00010203-0405-0607-0809-0A0B0C0D0EFF");
  char mac[SCCM_MAC_CHARS + 1];
  getMACstr(mac, bytes + 10, 6);
  EXPECT_STREQ(mac, "0A:0B:0C:0D:0E:FF");
}

TEST(SccmEntry, FileThatCannotBeWrittenGives5) {
  testsupport::TempDir dir;
  InFolder here(dir.path());
  ASSERT_EQ(mkdir(SCCM_FILE_NAME, 0755), 0);  // a folder in the file's place
  std::vector<UCHAR> sector = PatternSector();
  testing::internal::CaptureStdout();
  EXPECT_EQ(WriteSccmEntryFromSector(sector.data()), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Flash file sccm.csv open error! \n");
}

}  // namespace
