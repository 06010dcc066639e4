// The flash configuration file: keyword rules, the item table, the values
// read for the host name and the key, and the node-ID advance.
#include "flash/flash_config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "flash/flash_config_table.h"
#include "support/temp_dir.h"

namespace {

// Checks how the flash configuration file is parsed into the global item table, and how the node
// ID is advanced and written back to the file. The fixture writes a text to a temporary file,
// points the adapter at it, runs the reader and then compares table items by their flag and data.
// The table is shared by all tests, so it is initialised before each fixture test. Separate
// queries read the host name, its suffix and the key straight from the file, with rules of their
// own for repeated lines. The last tests call the address, vendor word and keyword lookups
// directly.
std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(std::string(ETHBURN_TEST_FIXTURES) + "/flash/" + name);
}

std::vector<UCHAR> Bytes(std::initializer_list<int> values) { return std::vector<UCHAR>(values.begin(), values.end()); }

// Builds the stored form of a name: 16 bytes, zero padded, and without a terminator when the text
// fills them. "administrator-of" is exactly 16 characters long.
std::vector<UCHAR> Text16(const char* text) {
  std::vector<UCHAR> bytes(16, 0);
  memcpy(bytes.data(), text, strnlen(text, 16));
  return bytes;
}

// Gives each test an adapter in flash mode, a fresh item table and a configuration file in a
// temporary directory.
class FlashConfig : public testing::Test {
 protected:
  void SetUp() override {
    adapter->PgMode = PG_MODE_FLASH;
    InitFlashTable();
  }
  // The configuration file of the run: a fixture or a text of its own.
  void Use(const std::string& content) {
    name = dir.Write("G7SPI.cfg", content);
    // The adapter keeps only a pointer into name, so name is a member that lives as long as the
    // adapter does, and both are set again on every call.
    adapter->FlashCfgFileName = name.c_str();
  }
  // Runs the reader with its output captured; the text is handed over only when the caller asks
  // for it.
  int Read(std::string* out = nullptr) {
    testing::internal::CaptureStdout();
    int status = SetFlashConfigFromCfg(adapter.get());
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return status;
  }
  const FLASH_CONFIG_TABLE& Item(int k) { return _flashTableFromCfg[k]; }
  // Copies only dataLength bytes, so an item that was never filled compares equal to an empty
  // list.
  std::vector<UCHAR> Data(int k) { return std::vector<UCHAR>(Item(k).data, Item(k).data + Item(k).dataLength); }

  testsupport::TempDir dir;
  std::unique_ptr<MP_ADAPTER> adapter = std::make_unique<MP_ADAPTER>();
  std::string name;
};

TEST_F(FlashConfig, EveryKeywordStoresItsValue) {
  Use(Fixture("all_keywords.cfg"));
  ASSERT_EQ(Read(), 0);
  struct Expect {
    int item;
    bool marked;
    std::vector<UCHAR> data;
  };
  const Expect expected[] = {
      {FLASH_ITEM_NODEID, true, Bytes({0x02, 0x11, 0x22, 0x33, 0x44, 0x55})},  // not the remarked line
      {FLASH_ITEM_USERNAME, true, Text16("administrator-of")},                 // 16 characters of the first word
      {FLASH_ITEM_PASSWORD, true, Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
      {FLASH_ITEM_ROLE, true, Bytes({0x7F})},  // the remark after it is not a value
      {FLASH_ITEM_IP, true, Bytes({192, 168, 0, 10})},
      {FLASH_ITEM_SUBNET, true, Bytes({255, 255, 255, 0})},
      {FLASH_ITEM_GATEWAY, true, Bytes({192, 168, 0, 1})},
      {FLASH_ITEM_DNS, true, Bytes({10, 0, 0, 53})},
      {FLASH_ITEM_ASFIP, true, Bytes({10, 0, 0, 7})},
      {FLASH_ITEM_ASFON, true, Bytes({1})},
      {FLASH_ITEM_DHCPIPV4, true, Bytes({0})},
      {FLASH_ITEM_HOSTNAME, true, Text16("station")},
      {FLASH_ITEM_HN_SUFFIX, false, Bytes({1})},
      {FLASH_ITEM_AESKEY, false, {}},
      {FLASH_ITEM_BIOSVENDOR, false, Bytes({1})},  // vendor words are kept, not written
      {FLASH_ITEM_BIOSTYPE, false, Bytes({1})},
      {FLASH_ITEM_MBVENDOR, false, Bytes({4})},
      {FLASH_ITEM_PLDMTYPE, false, {}},
      {FLASH_ITEM_IPMODE, false, {}},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(Item(e.item).bItemNeedChg, e.marked ? 1 : 0) << Item(e.item).key_word_token;
    EXPECT_EQ(Data(e.item), e.data) << Item(e.item).key_word_token;
  }
}

TEST_F(FlashConfig, IpModeLineIsReadAsAnIpLine) {
  Use(Fixture("ipmode_line.cfg"));
  ASSERT_EQ(Read(), 0);
  EXPECT_EQ(Item(FLASH_ITEM_IP).bItemNeedChg, 1);
  // An address with fewer than four parts sets only the leading bytes, and the others keep the
  // zeros of the fresh table.
  EXPECT_EQ(Data(FLASH_ITEM_IP), Bytes({1, 0, 0, 0}));
  EXPECT_EQ(Item(FLASH_ITEM_IPMODE).bItemNeedChg, 0);
}

TEST_F(FlashConfig, MalformedValuesAreStoredAsTheRulesSay) {
  Use(Fixture("bad_values.cfg"));
  ASSERT_EQ(Read(), 0);
  // A malformed byte reads 0xFF (a NODEID line has rules of its own).
  EXPECT_EQ(Data(FLASH_ITEM_ROLE), Bytes({0xFF}));
  // A bad address, an unknown word: the item stays as it was.
  for (int k : {FLASH_ITEM_IP, FLASH_ITEM_GATEWAY, FLASH_ITEM_DNS, FLASH_ITEM_ASFON, FLASH_ITEM_HN_SUFFIX,
                FLASH_ITEM_BIOSVENDOR, FLASH_ITEM_MBVENDOR}) {
    EXPECT_EQ(Item(k).bItemNeedChg, 0) << Item(k).key_word_token;
    EXPECT_EQ(Item(k).dataLength, 0) << Item(k).key_word_token;
  }
}

TEST_F(FlashConfig, UnknownKeywordStopsTheReaderAndKeepsWhatWasRead) {
  Use(Fixture("unknown_keyword.cfg"));
  std::string out;
  EXPECT_EQ(Read(&out), FLASH_CFG_UNKNOWN_KEYWORD);
  EXPECT_EQ(out, "\n Unknown keyword NOSUCHWORD \n It stands on line 2 of " + name + ".\n");
  EXPECT_EQ(Data(FLASH_ITEM_ROLE), Bytes({0x11}));
  EXPECT_EQ(Item(FLASH_ITEM_DNS).bItemNeedChg, 0) << "nothing after the unknown keyword";
}

TEST_F(FlashConfig, ReaderRefusals) {
  Use("ROLE = 11\n");
  // The file itself is valid, so the refusal comes from the mode alone.
  adapter->PgMode = PG_MODE_EFUSE;
  std::string out;
  EXPECT_EQ(Read(&out), 1);
  EXPECT_EQ(out, "Write CFG to flash failed!!!");
  EXPECT_EQ(Item(FLASH_ITEM_ROLE).bItemNeedChg, 0);

  adapter->PgMode = PG_MODE_FLASH;
  // Path only forms the name; no file is created there.
  std::string missing = dir.Path("none.cfg");
  adapter->FlashCfgFileName = missing.c_str();
  EXPECT_EQ(Read(&out), 1);
  EXPECT_EQ(out, "\n\n\t Can't open " + missing + " !!");
}

// The node ID is advanced in the file after a write: a file that cannot be
// written is refused before anything is programmed.
TEST_F(FlashConfig, WriteProtectedFileIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens a write-protected file";
  Use("ROLE = 11\n");
  // Mode 0444 still allows reading, so the failure below shows that the reader opens the file for
  // writing as well.
  ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  std::string out;
  EXPECT_EQ(Read(&out), 1);
  EXPECT_EQ(out, "\n\n\t Can't open " + name + " !!");
}

TEST_F(FlashConfig, HostNameAndSuffixFromTheFile) {
  Use(Fixture("all_keywords.cfg"));
  char host[16];
  // Filled with a non-zero byte, so the zero padding after "station" must come from the call.
  memset(host, 'x', sizeof host);
  EXPECT_EQ(getConfigFromCfg(adapter.get(), FLASH_CFG_QUERY_HOSTNAME, host), 1) << "HN_SUFFIX is ON";
  EXPECT_EQ(std::vector<UCHAR>(host, host + 16), Text16("station"));
  // No Read ran in this test: the query itself stored the suffix in the item table.
  EXPECT_EQ(Data(FLASH_ITEM_HN_SUFFIX), Bytes({1}));
  EXPECT_EQ(is_hostname_suffix(adapter.get()), 1);

  // With OFF before ON the two functions disagree: getConfigFromCfg goes through all lines, while
  // is_hostname_suffix stops at the first one.
  Use("HOSTNAME = h\nHN_SUFFIX = OFF\nHN_SUFFIX = ON\n");
  EXPECT_EQ(getConfigFromCfg(adapter.get(), FLASH_CFG_QUERY_HOSTNAME, host), 1) << "the last line wins here";
  EXPECT_EQ(is_hostname_suffix(adapter.get()), 0) << "the first line decides here";
  Use(Fixture("nodeid_carry.cfg"));
  // A file without an HN_SUFFIX line counts as OFF.
  EXPECT_EQ(is_hostname_suffix(adapter.get()), 0);

  std::string missing = dir.Path("none.cfg");
  adapter->FlashCfgFileName = missing.c_str();
  testing::internal::CaptureStdout();
  // A file that cannot be opened answers 1, the same value as ON; only the message tells the two
  // apart.
  EXPECT_EQ(is_hostname_suffix(adapter.get()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\t Can't open " + missing + " !!");
}

// The query numbers are the function's interface: callers outside this
// program's headers (the fuzz target among them) pass 12 and 13.
TEST_F(FlashConfig, QueriesAnswerToTheirDocumentedNumbers) {
  Use("HOSTNAME = station\nHN_SUFFIX = ON\nAESKEY = k\n");
  char host[16];
  memset(host, 'x', sizeof host);
  // The bare numbers make a renumbering of the query constants fail here, which a test using the
  // constants would miss.
  EXPECT_EQ(getConfigFromCfg(adapter.get(), 12, host), 1);
  EXPECT_EQ(std::vector<UCHAR>(host, host + 16), Text16("station"));
  // One byte more than the longest key, for the terminator.
  char key[FLASH_AESKEY_MAX + 1];
  testing::internal::CaptureStdout();
  EXPECT_EQ(getConfigFromCfg(adapter.get(), 13, key), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(key, "k");
}

TEST_F(FlashConfig, KeyTextFromTheFile) {
  struct Case {
    std::string file;
    int result;
    const char* key;
    std::string out;
  };
  const Case cases[] = {
      {Fixture("all_keywords.cfg"), 1, "s3cret-key", "key != NULL\n"},
      {"AESKEY = 0123456789abcdefXYZ\n", 1, "0123456789abcdef", "key != NULL\n"},  // 16 characters are used
      {"AESKEY =\nAESKEY = late\n", 0, "", "key = NULL\n"},
      {"ROLE = 11\n", 0, "", ""},
      {"NOSUCHWORD = 1\nAESKEY = k\n", 1, "",
       "\n Unknown keyword NOSUCHWORD \n It stands on line 1 of " + dir.Path("G7SPI.cfg") + ".\n"},
  };
  for (const Case& c : cases) {
    Use(c.file);
    char key[FLASH_AESKEY_MAX + 1];
    memset(key, 'x', sizeof key);
    testing::internal::CaptureStdout();
    EXPECT_EQ(getConfigFromCfg(adapter.get(), FLASH_CFG_QUERY_AESKEY, key), c.result) << c.file;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.file;
    EXPECT_STREQ(key, c.key) << c.file;
  }
}

// ---- Node-ID advance ------------------------------------------------------

TEST_F(FlashConfig, NodeIdAdvanceCarriesAndKeepsTheRestOfTheFile) {
  Use(Fixture("nodeid_carry.cfg"));
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(UpdateOOBNodeID(adapter.get()), 0);
  EXPECT_EQ(dir.Read("G7SPI.cfg"),
            "; serial production\r\nNODEID = 02 11 22 33 45 00 ; next board\r\nUSERNAME = admin\r\n");
}

// The advance of every configuration file: it carries inside the block
// (bytes 3-5), never into the maker's bytes, and a file naming the block's
// last address, or a NODEID past its ENDID, gives no board an identity.
TEST_F(FlashConfig, NodeIdAdvanceStaysInsideItsBlockAndRange) {
  struct Case {
    const char* before;
    int read;             // SetFlashConfigFromCfg
    int update;           // UpdateOOBNodeID, when the read allows the write
    const char* after;    // the file afterwards
    const char* message;  // part of the console text
  };
  const Case cases[] = {
      {"NODEID = 02 00 00 00 00 FF\n", 0, 0, "NODEID = 02 00 00 00 01 00\n", ""},
      {"NODEID = 02 11 22 33 FF FF\n", 0, 0, "NODEID = 02 11 22 34 00 00\n", ""},
      {"NODEID = 02 11 22 FF FF FE\n", 0, 0, "NODEID = 02 11 22 FF FF FF\n", ""},
      {"NODEID = 02 11 22 FF FF FF\n", 0, 1, nullptr, "02 11 22 FF FF FF, the end of its block"},
      {"NODEID\t=\t02\t11\t22\t33\t44\t55", 0, 0, "NODEID\t=\t02\t11\t22\t33\t44\t56", ""},
      {"NODEID = 02 11 22 33 44 55\nENDID = 02 11 22 33 44 55\n", 0, 0,
       "NODEID = 02 11 22 33 44 56\nENDID = 02 11 22 33 44 55\n", ""},
      {"NODEID = 02 11 22 33 44 56\nENDID = 02 11 22 33 44 55\n", FLASH_CFG_REFUSED, 0, nullptr,
       "ENDID's boundary"},
      {"; no address here\nUSERNAME = admin\n;NODEID = 02 11 22 33 44 55\n", 0, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    Use(c.before);
    adapter->CfgNodeIdLine = CFG_ID_LINE{};
    InitFlashTable();
    std::string out;
    ASSERT_EQ(Read(&out), c.read) << c.before;
    if (c.read == 0) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(UpdateOOBNodeID(adapter.get()), c.update) << c.before;
      out += testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(dir.Read("G7SPI.cfg"), c.after ? c.after : c.before);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.before << out;
  }

  std::string missing = dir.Path("none.cfg");
  adapter->FlashCfgFileName = missing.c_str();
  testing::internal::CaptureStdout();
  EXPECT_EQ(UpdateOOBNodeID(adapter.get()), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot be advanced to the next identity (it cannot be read)"),
            std::string::npos);
}

// ---- Value words --------------------------------------------------------

TEST(FlashValues, DottedAddresses) {
  struct Case {
    const char* text;
    int result;
    std::vector<UCHAR> bytes;  // from 9 9 9 9
  };
  const Case cases[] = {
      {"192.168.0.10", 0, {192, 168, 0, 10}},
      {"255.255.255.255", 0, {255, 255, 255, 255}},
      {"10.1", 0, {10, 1, 9, 9}},        // the remaining bytes are kept
      {"1..2", 0, {1, 2, 9, 9}},         // an empty part is skipped
      {"7a.8", 0, {7, 8, 9, 9}},         // leading digits count
      {"", 0, {9, 9, 9, 9}},
      {"256.0.0.0", -1, {9, 9, 9, 9}},
      {"1.2.3.4.5", -1, {9, 9, 9, 9}},   // a fifth part
      {"-1.0.0.0", -1, {9, 9, 9, 9}},
      {"99999999999999", -1, {9, 9, 9, 9}},
      {"0001.0002.0003.4", -1, {9, 9, 9, 9}},  // more than 15 characters
  };
  for (const Case& c : cases) {
    // Starting from 9 separates a byte that was written as 0 from one that was left alone.
    UCHAR ip[4] = {9, 9, 9, 9};
    EXPECT_EQ(IPAddrStrToByteArray(c.text, ip), c.result) << c.text;
    EXPECT_EQ(std::vector<UCHAR>(ip, ip + 4), c.bytes) << c.text;
  }
}

TEST(FlashValues, VendorWords) {
  EXPECT_EQ(chkbiosvendor("AMI"), 0);
  EXPECT_EQ(chkbiosvendor("PHOENIX"), 1);
  EXPECT_EQ(chkbiosvendor("ami"), -1) << "callers upper-case first";
  EXPECT_EQ(chkbiostype("LEGACY"), 0);
  EXPECT_EQ(chkbiostype("UEFI"), 1);
  // The whole word has to match: neither a shortened word nor one with a letter too many, such as
  // SAMSUNGX below, is accepted.
  EXPECT_EQ(chkbiostype("UEF"), -1);
  const char* boards[] = {"FSC", "PEGATRON", "EVERLIGHT", "GENERIC", "SAMSUNG"};
  // The result is the word's position in this list, so the order of the names matters.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(chkmbvendor(boards[k]), k);
  EXPECT_EQ(chkmbvendor("SAMSUNGX"), -1);
  EXPECT_EQ(chkmbvendor(""), -1);
}

TEST(FlashTable, KeywordsSectorsAndLookupOrder) {
  MP_ADAPTER adapter{};
  adapter.PgMode = PG_MODE_FLASH;
  InitFlashTable();
  EXPECT_STREQ(_flashTableFromCfg[FLASH_ITEM_EFUSE_VERSION].key_word_token, "EFuse Version");
  EXPECT_EQ(_flashTableFromCfg[FLASH_ITEM_EFUSE_VERSION].offset, 118u);
  for (const FLASH_CONFIG_TABLE& item : _flashTableFromCfg) EXPECT_EQ(item.sector, 1u);
  char ipmode[] = "  ipmode ";
  // The lookup ignores case and surrounding blanks, and IP is found ahead of IPMODE. That is why
  // an IPMODE line ends up in the IP item.
  EXPECT_EQ(flash_hit_keyword(&adapter, ipmode), FLASH_ITEM_IP);
  char version[] = "Firmware Version";
  // 255 is the answer for no match.
  EXPECT_EQ(flash_hit_keyword(&adapter, version), 255) << "upper-cased, it no longer matches";
  char role[] = "ROLE";
  adapter.PgMode = PG_MODE_EEPROM;
  // The word is a valid one; outside flash mode the lookup finds nothing at all.
  EXPECT_EQ(flash_hit_keyword(&adapter, role), 255);
}

}  // namespace
