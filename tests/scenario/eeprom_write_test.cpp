// Writing the whole EEPROM: serial production, every EEPROM layout, the
// verification, the refusals before anything is written, the two-wire page
// writes, the swapped two-wire layout and the VPD path.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "sim/board.h"
#include "sim/controller.h"
#include "sim/controller_parts.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using eepromtest::Board;
using eepromtest::Bytes;
using eepromtest::ChecksumHolds;
using eepromtest::Hex;
using eepromtest::Word;
using testsupport::After;
using testsupport::Scenario;

const ULONG kEditionF1 = 0x1;
const ULONG kEditionG1 = 0x4;

// The F3 file of a production line; the node ID and serial number are the
// ones the next board gets.
std::string F3Cfg(const std::string& nodeId, const std::string& snLine) {
  return "; production line 3\n"
         "VERSION = 1.004\n"
         "NODEID = " + nodeId + "\n"
         "ENDID = 02 C0 DE 30 FF FF\n"
         "VID = C0 DE\n"
         "DID = D0 2F\n"
         "SVID = C0 DE\n"
         "SMID = 12 34\n"
         "CONFIG1 = CF\n"
         "SN = " + snLine + "\n";
}

TEST(EepromSerialProduction, ThreeRunsProgramConsecutiveIdentities) {
  Scenario s(Board("VXF3", "93c46"));
  // The node ID starts just below a carry into byte 4, the serial counter
  // just below a carry into byte 6.
  const std::vector<std::string> nodeIds = {"02 C0 DE 30 00 FE", "02 C0 DE 30 00 FF", "02 C0 DE 30 01 00",
                                            "02 C0 DE 30 01 01"};
  const std::vector<std::string> sns = {"46 33 2D 30 30 30 30 FE", "46 33 2D 30 30 30 30 FF",
                                        "46 33 2D 30 30 30 31 00", "46 33 2D 30 30 30 31 01"};
  s.Write("F3.cfg", F3Cfg(nodeIds[0], sns[0] + " ; serial label"));
  for (size_t run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    std::string before = s.Read("F3.cfg");
    auto r = s.Run("f1burn", {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\n 93C46 is Selected.\n BUS=01,DEV=00,FUN=00 IOAddr=E000\n Programming the following data "
                         "to EEPROM: \n 37 6E DE C0 2F D0 DE C0 34 12"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !\n NodeID = " + nodeIds[run] + "\n"),
              std::string::npos)
        << r.out;

    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(Word(image, 0), 0x6E37);
    EXPECT_EQ(Word(image, 1), 0xC0DE);
    EXPECT_EQ(Word(image, 2), 0xD02F);
    EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), nodeIds[run]);
    EXPECT_EQ(Hex(Bytes(image, 0x20, 8)), sns[run]);
    EXPECT_TRUE(ChecksumHolds(image, 0x32));

    // The file now names the next board, every other byte as it was (the
    // remark behind the SN values included); the backup is the file before.
    EXPECT_EQ(s.Read("F3.cfg"), F3Cfg(nodeIds[run + 1], sns[run + 1] + " ; serial label"));
    EXPECT_EQ(s.Read("F3.bak"), before);
  }
}

// In the same powered board: after the write the controller runs with the
// identity just programmed, the IDs in configuration space included, which
// only the reload from the EEPROM can have put there.
TEST(EepromSerialProduction, TheControllerReloadsTheNewIdentity) {
  Scenario s(Board("VXF3", "93c46"));
  s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01", "46 33 2D 30 30 30 30 01"));
  eepromtest::InProcess p(s);
  EXPECT_EQ(p.controller().ConfigRead(0x00, 4), 0xD020C0DEu);  // the board's own before the write
  for (uint8_t last = 1; last <= 3; ++last) {
    auto r = p.Run(kEditionF1, {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::array<uint8_t, 6> mac = p.controller().Mac();
    EXPECT_EQ(Hex(std::vector<uint8_t>(mac.begin(), mac.end())), "02 C0 DE 30 00 0" + std::to_string(last));
    EXPECT_EQ(p.controller().ConfigRead(0x00, 4), 0xD02FC0DEu);
    EXPECT_EQ(p.controller().ConfigRead(0x2C, 4), 0x1234C0DEu);
  }
}

// Every sample board with its sample file: the image lands where the model's
// layout wants it, and the checksum covers what the model's rule says.
TEST(EepromWrite, EverySampleBoardIsProgrammedInItsLayout) {
  struct Case {
    const char* folder;
    const char* cfg;
    const char* bak;
    const char* edition;
    const char* kindMessage;
    unsigned size, nodeIdAt, snAt;
    const char* nodeId;
    const char* snStored;  // the serial number as the layout stores it
    unsigned checksumAt;
    bool otp;
  };
  const Case cases[] = {
      {"f3", "F3.cfg", "F3.bak", "f1burn", "\n 93C46 is Selected.", 128, 0x0E, 0x20, "02 C0 DE 30 00 01",
       "46 33 2D 30 30 30 30 31", 0x32, false},
      {"p6", "P6.cfg", "P6.bak", "p1burn", "\n 93C46 is Selected.", 128, 0x0E, 0x20, "02 C0 DE 10 00 01",
       "50 34 2D 30 30 30 30 31", 0x32, false},
      {"g1", "G1.cfg", "G1.bak", "g1burn", "\n 93C56 is Selected.", 256, 0x0E, 0x20, "02 C0 DE 40 00 01",
       "47 31 2D 30 30 30 30 31", 0x32, false},
      // The extended layout keeps the serial number with each pair swapped.
      {"g5", "G5.cfg", "G5.bak", "g1burn", "\n 93C66 is Selected.", 512, 0x0E, 0x4A, "02 C0 DE 50 00 01",
       "35 47 30 2D 30 30 31 30", 0x32, false},
      {"g8", "G8.cfg", "G8.bak", "g1burn", "\n 93C66 is Selected.", 512, 0x0E, 0x4A, "02 C0 DE 80 00 01",
       "38 47 30 2D 30 30 31 30", 0x32, false},
      // The G9 keeps it reversed, and its checksum covers the whole image.
      {"g9", "G9.cfg", "G9.bak", "g1burn", "\n Two-Wire Serial EEPROM is Selected.", 512, 0x02, 0x10, "02 C0 DE 90 00 01",
       "31 30 30 30 30 2D 39 47", 0x18, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.folder + "/";
    Scenario s(testsupport::ReadFile(folder + "board.json"));
    s.Write(c.cfg, testsupport::ReadFile(folder + c.cfg));
    auto r = s.Run(c.edition, {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.kindMessage), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !"), std::string::npos) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(Word(image, 0), 0x6E37);
    EXPECT_EQ(Hex(Bytes(image, c.nodeIdAt, 6)), c.nodeId);
    EXPECT_EQ(Hex(Bytes(image, c.snAt, 8)), c.snStored);
    EXPECT_TRUE(ChecksumHolds(image, c.checksumAt, c.otp));
    EXPECT_TRUE(s.dir().Exists(c.bak));
  }
}

TEST(EepromWrite, ModelFixUpsLandInTheImage) {
  // G1: byte 0x31 and bit 7 of CONFIG3 are forced, and the checksum follows.
  {
    Scenario s(Board("VXG1", "93c46"));
    s.Write("G1.cfg", "VID = C0 DE\nCONFIG3 = A1\n");
    auto r = s.Run("g1burn", {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(image[0x31], 0x46);
    EXPECT_EQ(image[0x0D], 0x21);
    EXPECT_TRUE(ChecksumHolds(image, 0x32));
  }
  // G8 with a 93C66: the EEPROM autoload carries eFuse data, so CONFIG5 gets
  // bit 7 (and the eFuse patch follows the write); with a 93C56 it is left
  // alone and the eFuse is not touched.
  struct Case {
    const char* type;
    uint8_t config5;
  };
  for (const Case& c : {Case{"93c66", 0x81}, Case{"93c56", 0x01}}) {
    SCOPED_TRACE(c.type);
    Scenario s(Board("VXG8", c.type, "", R"("efuse": {"file": "efuse.bin"})"));
    s.Write("G8.cfg", "VID = C0 DE\nCONFIG5 = 01\n");
    auto r = s.Run("g1burn", {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_GT(image.size(), 0x19u);
    EXPECT_EQ(image[0x19], c.config5);
    if (c.config5 == 0x01) {
      EXPECT_FALSE(s.dir().Exists("efuse.bin"));
    }
  }
}

TEST(EepromWrite, AFailedVerificationLeavesNoSignatureAndTheFileAsItWas) {
  struct Case {
    const char* model;
    const char* type;
    const char* edition;
    const char* failWords;
    const char* cfgName;
    const char* cfg;
    const char* line;
  };
  const Case cases[] = {
      // Word 2 (the device ID) does not take: a three-wire part reports the word index.
      {"VXF3", "93c46", "f1burn", "[2]", "F3.cfg", "NODEID = 02 C0 DE 30 00 01\nDID = D0 2F\n",
       "\n VERIFY EEPROM by Serial Clock FAILED ! (reg 2: ffff should be d02f)\n"},
      // Byte 3 does not take: a two-wire part reports the byte index and the
      // 16-bit values from there.
      {"VXG9revB", "twi", "g1burn", "[3]", "G9.cfg", "NODEID = 02 C0 DE 90 00 01\n",
       "\n VERIFY EEPROM by Serial Clock FAILED ! (reg 3: deff should be dec0)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Scenario s(Board(c.model, c.type, std::string("\"fail_words\": ") + c.failWords));
    s.Write(c.cfgName, c.cfg);
    auto r = s.Run(c.edition, {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SUCCESSED"), std::string::npos) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    EXPECT_EQ(Word(image, 0), 0xFFFF);
    EXPECT_EQ(s.Read(c.cfgName), c.cfg);
    EXPECT_FALSE(s.dir().Exists(std::string(c.cfgName).substr(0, 2) + ".bak"));
  }
}

TEST(EepromWrite, RefusalsBeforeTheWriteLeaveTheEepromUntouched) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* cfg;  // F3.cfg; nullptr: none
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"CardBus with a 93C46", {"/eeprom", "/cb", "/w"}, "VID = C0 DE\n", 1,
       "\n Warnning: Cardbus should not use 93C46. Skip this device.\n"},
      {"no configuration file", {"/eeprom", "/w"}, nullptr, 11, "\n\n\t Can't open F3.cfg !!"},
      {"unknown keyword", {"/eeprom", "/w"}, "VID = C0 DE\nVENDOR = 00\n", 11, "\n Unknow keyword VENDOR"},
      {"node ID beyond the end ID", {"/eeprom", "/w"}, "NODEID = 02 C0 DE 30 01 00\nENDID = 02 C0 DE 30 00 FF\n", 11,
       "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXF3", "93c46"));
    if (c.cfg) s.Write("F3.cfg", c.cfg);
    auto r = s.Run("f1burn", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Programming the following data"), std::string::npos) << r.out;
    EXPECT_EQ(eepromtest::Stat(s, "eeprom_word_writes"), 0u);
    EXPECT_FALSE(s.dir().Exists("F3.bak"));
  }
}

// A CardBus board with a larger EEPROM is written, CIS pointer included.
TEST(EepromWrite, CardBusWithA93C56WritesTheCisPointer) {
  Scenario s(Board("VXP3", "93c56"));
  s.Write("P1cb.cfg", "NODEID = 02 C0 DE 10 00 01\nCISPOINTER = 80 00\nSN = 00 00 00 00 00 00 00 01\n");
  auto r = s.Run("p1burn", {"/eeprom", "/cb", "/w"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
  ASSERT_EQ(image.size(), 256u);
  EXPECT_EQ(Hex(Bytes(image, 0x30, 2)), "80 00");
  EXPECT_NE(s.Read("P1cb.cfg").find("NODEID = 02 C0 DE 10 00 02\n"), std::string::npos);
  EXPECT_TRUE(s.dir().Exists("P1cb.bak"));
}

// 512 bytes through 16-byte pages: the signature words, 14 bytes at 2, then
// 31 whole pages, then the signature after the verification. A run that
// crossed a page would wrap inside it and fail the verification.
TEST(EepromWrite, TwoWirePagesStartWithFourteenBytesAtTwo) {
  Scenario s(Board("VXG9revB", "twi"));
  std::string cfg = "NODEID = 02 C0 DE 90 00 01\nVID = C0 DE\n";
  s.Write("G9.cfg", cfg);
  eepromtest::InProcess p(s);
  auto r = p.Run(kEditionG1, {"/eeprom", "/w"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !"), std::string::npos) << r.out;
  sim::TwiEeprom* twi = p.parts().twi();
  ASSERT_NE(twi, nullptr);
  EXPECT_EQ(twi->write_cycles(), 2u + 1u + 31u + 1u);
  EXPECT_EQ(twi->byte_writes(), 2u + 2u + 14u + 31u * 16u + 2u);
  EXPECT_EQ(twi->PeekByte(0), 0x37);
  EXPECT_EQ(twi->PeekByte(1), 0x6E);
  EXPECT_EQ(twi->PeekByte(2), 0x02);
}

// A two-wire EEPROM of a model that stores every word with its bytes
// swapped: swapped on the part, back in order in the image after a good
// verification, left swapped after a failed one.
TEST(EepromWrite, SwappedTwoWireLayout) {
  struct Case {
    const char* failWords;
    SHORT status;
    uint8_t imageByte0;
  };
  for (const Case& c : {Case{"[]", 0, 0x37}, Case{"[16]", 1, 0x6E}}) {
    SCOPED_TRACE(c.failWords);
    Scenario s(Board("VXG8", "twi", std::string("\"fail_words\": ") + c.failWords, R"("efuse": {"file": "efuse.bin"})"));
    s.Write("G8.cfg", "NODEID = 02 C0 DE 80 00 01\nVID = C0 DE\nDID = D0 38\n");
    eepromtest::InProcess p(s);
    PMP_ADAPTER a = p.Identify(kEditionG1, {"/eeprom", "/w"});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->RequireSwitchTwiEepromContent, 1);
    a->EEPROMType = EepromTypeTwi;  // the model has no way to find a two-wire part itself
    std::string out;
    EXPECT_EQ(p.PgEepromOn(a, &out), c.status) << out;
    EXPECT_NE(out.find("\n Skip Checking EEPROM Type"), std::string::npos) << out;
    EXPECT_EQ(a->EepromTable[0], c.imageByte0);
    std::vector<uint8_t> part = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(part.size(), 512u);
    if (c.status == 0) {
      EXPECT_EQ(Hex(Bytes(part, 0, 6)), "6E 37 C0 DE D0 38");
      EXPECT_EQ(Hex(Bytes(part, 0x0E, 6)), "C0 02 80 DE 01 00");
      EXPECT_EQ(Hex(Bytes(std::vector<uint8_t>(a->EepromTable, a->EepromTable + 4), 0, 4)), "37 6E DE C0");
    } else {
      EXPECT_NE(out.find("\n VERIFY EEPROM by Serial Clock FAILED ! (reg 16: deff should be de80)"),
                std::string::npos)
          << out;
      EXPECT_EQ(Hex(Bytes(part, 0, 2)), "FF FF");
    }
  }
}

TEST(EepromVpd, WriteVerifyAndReadThroughConfigurationSpace) {
  Scenario s(Board("VXF3", "93c46"));
  s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01", "46 33 2D 30 30 30 30 01"));
  auto w = s.Run("f1burn", {"/eeprom", "/hw"});
  EXPECT_EQ(w.exitCode, 0) << w.out;
  EXPECT_NE(w.out.find("\nProgramming the following data to EEPROM :\n 37 6E DE C0 2F D0"), std::string::npos)
      << w.out;
  EXPECT_NE(w.out.find("\n VERIFY EEPROM SUCCESSED !\n NodeID = 02 C0 DE 30 00 01\n"), std::string::npos) << w.out;
  std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(Word(image, 0), 0x6E37);
  EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), "02 C0 DE 30 00 01");
  EXPECT_TRUE(ChecksumHolds(image, 0x32));
  EXPECT_NE(s.Read("F3.cfg").find("NODEID = 02 C0 DE 30 00 02\n"), std::string::npos);

  auto r = s.Run("f1burn", {"/eeprom", "/hr"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n EEPROM Content:\n 37 6E DE C0 2F D0 DE C0 34 12 FF FF FF FF 02 C0\n DE 30 00 01"),
            std::string::npos)
      << r.out;
}

// As by serial clock, the signature is written only once the verification
// has passed.
TEST(EepromVpd, AFailedVerificationLeavesNoSignature) {
  struct Case {
    const char* name;
    const char* eepromKeys;
    const char* deviceKeys;
    bool written;  // a stuck VPD function writes nothing
  };
  const Case cases[] = {
      {"a word does not take", R"("fail_words": [2])", "", true},
      {"the VPD flag never changes", "", R"("vpd_stuck": true)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXF3", "93c46", c.eepromKeys, c.deviceKeys));
    std::string cfg = "NODEID = 02 C0 DE 30 00 01\nDID = D0 2F\n";
    s.Write("F3.cfg", cfg);
    auto r = s.Run("f1burn", {"/eeprom", "/hw"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("\n VERIFY EEPROM FAILED !\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
    EXPECT_EQ(s.dir().Exists("eeprom.bin"), c.written);
    if (c.written) {
      std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
      EXPECT_EQ(Word(image, 0), 0xFFFF);
      EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), "02 C0 DE 30 00 01");
    }
    EXPECT_EQ(s.Read("F3.cfg"), cfg);
  }
}

}  // namespace
