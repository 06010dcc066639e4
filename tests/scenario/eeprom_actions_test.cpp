// The EEPROM actions other than the whole write: read, dump, load, the
// adapter views, node ID, VID/DID, SVID/SMID, UUID, one byte, autoload,
// comparison with a file, and what EEPROM mode does not do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "sim/controller.h"
#include "support/scenario.h"

namespace {

using eepromtest::Board;
using eepromtest::Bytes;
using eepromtest::ChecksumHolds;
using eepromtest::Hex;
using eepromtest::Stat;
using eepromtest::Word;
using testsupport::Scenario;

const ULONG kEditionF1 = 0x1;

// Byte offsets of the fields in an EEPROM image. Where a test counts in words, the index is half
// the offset: the SVID at 0x06 is word 3, and at 0x0C it is word 6. The otp flag is handed to the
// checksum check together with the checksum's offset.
struct Layout {
  unsigned nodeId, vid, did, svid, smid, checksum;
  bool otp;
};
const Layout kUsual = {0x0E, 0x02, 0x04, 0x06, 0x08, 0x32, false};
// Here the node ID follows the signature directly and the four ID words come after it, so offsets
// from the usual layout would hit other fields.
const Layout kG9 = {0x02, 0x08, 0x0A, 0x0C, 0x0E, 0x18, true};

// A programmed EEPROM: the signature, IDs and node ID 02 C0 DE 30 12 34 in
// the layout's places, a pattern everywhere else.
std::vector<uint8_t> Programmed(unsigned size, const Layout& l = kUsual) {
  // Every byte first gets i * 13 + 7 cut to eight bits, so a field that is misplaced or
  // overwritten is easy to tell. No checksum is calculated: at 0x32 the usual layout keeps the
  // pattern bytes 91 9E, and tests that need a valid checksum rely on the program to write it.
  std::vector<uint8_t> b(size);
  for (unsigned i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 13 + 7);
  auto put = [&b](unsigned at, std::vector<uint8_t> v) {
    for (size_t k = 0; k < v.size(); ++k) b[at + k] = v[k];
  };
  // Words are stored low byte first: 37 6E is the word 0x6E37, DE C0 is 0xC0DE and 20 D0 is
  // 0xD020. The node ID is the exception, being kept in reading order.
  put(0, {0x37, 0x6E});
  put(l.vid, {0xDE, 0xC0});
  put(l.did, {0x20, 0xD0});
  put(l.svid, {0xDE, 0xC0});
  put(l.smid, {0x42, 0x00});
  put(l.nodeId, {0x02, 0xC0, 0xDE, 0x30, 0x12, 0x34});
  return b;
}

// The console form of an EEPROM: two bytes at a time, 16 bytes a line.
std::string ContentLines(const std::vector<uint8_t>& b) {
  std::string text;
  // The bound i + 1 keeps the second index inside the image and would leave out an odd last byte.
  // A line break comes before each group of 16, so the text starts with one and ends without one.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    char pair[16];
    snprintf(pair, sizeof pair, "%s %02X %02X", i % 16 == 0 ? "\n" : "", b[i], b[i + 1]);
    text += pair;
  }
  return text;
}

// Reads the address the simulated controller holds now, which may differ from the one in its
// EEPROM until the next reload.
std::string Mac(sim::Controller& c) {
  std::array<uint8_t, 6> mac = c.Mac();
  return Hex(std::vector<uint8_t>(mac.begin(), mac.end()));
}

TEST(EepromRead, ShowsTheWholeEepromAndWritesNothing) {
  struct Case {
    const char* model;
    const char* type;
    const char* edition;
    unsigned size;
    Layout layout;
    const char* kind;
  };
  const Case cases[] = {
      {"VXF3", "93c46", "f1burn", 128, kUsual, "\n 93C46 is Selected."},
      {"VXG9revB", "twi", "g1burn", 512, kG9, "\n Two-Wire Serial EEPROM is Selected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Scenario s(Board(c.model, c.type));
    std::vector<uint8_t> image = Programmed(c.size, c.layout);
    s.WriteBytes("eeprom.bin", image);
    auto r = s.Run(c.edition, {"/eeprom", "/r"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The part name, the heading and all the content lines are searched for as one string, so
    // other output between them would fail the test.
    EXPECT_NE(r.out.find(std::string(c.kind) + "\n EEPROM Content by Serial Clock:" + ContentLines(image)),
              std::string::npos)
        << r.out;
    // The counter catches what the image comparison below cannot: a word written back with the
    // value it already had.
    EXPECT_EQ(Stat(s, "eeprom_word_writes"), 0u);
    EXPECT_EQ(s.ReadBytes("eeprom.bin"), image);
  }
}

TEST(EepromDump, TextAndBinaryDumpsHoldTheEeprom) {
  Scenario s(Board("VXF3", "93c46"));
  std::vector<uint8_t> image = Programmed(128);
  s.WriteBytes("eeprom.bin", image);

  auto d = s.Run("f1burn", {"/eeprom", "/d"});
  EXPECT_EQ(d.exitCode, 0) << d.out;
  EXPECT_NE(d.out.find("\n 93C46 is Selected.\n Dump EEPROM content to F3.map."), std::string::npos) << d.out;
  std::string map;
  // The break is put before bytes 16, 32 and so on, and each number keeps its trailing space. The
  // 128 bytes thus make 384 characters plus 7 breaks, with none at the end, and the file must
  // match exactly.
  for (unsigned i = 0; i < 128; ++i) {
    char number[4];
    snprintf(number, sizeof number, "%02X ", image[i]);
    if (i != 0 && i % 16 == 0) map += "\n";
    map += number;
  }
  EXPECT_EQ(s.Read("F3.map"), map);

  auto b = s.Run("f1burn", {"/eeprom", "/b"});
  EXPECT_EQ(b.exitCode, 0) << b.out;
  EXPECT_NE(b.out.find("\n Dump EEPROM content to F3.bin."), std::string::npos) << b.out;
  EXPECT_EQ(s.ReadBytes("F3.bin"), image);
  EXPECT_EQ(Stat(s, "eeprom_word_writes"), 0u);
}

TEST(EepromLoad, ProgramsTheDumpFileWithSignatureAndChecksum) {
  Scenario s(Board("VXF3", "93c46"));
  std::vector<uint8_t> wanted = Programmed(128);
  wanted[0] = wanted[1] = 0;  // the load puts the signature in
  std::string map;
  // Unlike the dump, this text ends its lines without a space and closes with a line break, so the
  // load must accept that spacing too.
  for (unsigned i = 0; i < 128; ++i) {
    char number[8];
    snprintf(number, sizeof number, "%02X%s", wanted[i], i % 16 == 15 ? "\n" : " ");
    map += number;
  }
  s.Write("F3.map", map);
  // The node ID here ends in 00 01 and the one in the dump in 30 12 34. The message expected below
  // has the second, which shows that the load does not take its node ID from the configuration
  // file.
  std::string cfg = "NODEID = 02 C0 DE 30 00 01\n";
  s.Write("F3.cfg", cfg);
  auto r = s.Run("f1burn", {"/eeprom", "/l"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n Load EEPROM content from F3.map.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !\n NodeID = 02 C0 DE 30 12 34"),
            std::string::npos)
      << r.out;
  std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(Word(image, 0), 0x6E37);
  // The two ranges cover bytes 0x02 to 0x31 and 0x34 to the end. They leave out the signature and
  // the checksum at 0x32, which the load sets itself and which are checked separately.
  EXPECT_EQ(Bytes(image, 2, 0x30), Bytes(wanted, 2, 0x30));
  EXPECT_EQ(Bytes(image, 0x34, 128 - 0x34), Bytes(wanted, 0x34, 128 - 0x34));
  EXPECT_TRUE(ChecksumHolds(image, 0x32));
  // A load is not a production write: the configuration file stays.
  EXPECT_EQ(s.Read("F3.cfg"), cfg);
  EXPECT_FALSE(s.dir().Exists("F3.bak"));
}

TEST(EepromLoad, ABadNumberProgramsNothing) {
  Scenario s(Board("VXF3", "93c46"));
  std::string map;
  // Number 29, counted from 0, is 100 in hexadecimal and does not fit in a byte. The 29 before it
  // are good, so the zero write count shows that the file is checked before programming starts.
  for (unsigned i = 0; i < 128; ++i) map += i == 29 ? "100 " : "11 ";
  s.Write("F3.map", map);
  auto r = s.Run("f1burn", {"/eeprom", "/l"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("\n Load EEPROM content from F3.map.\ndata 0 \n Error: Error file format.\n\n PG EEPROM is Failed!!!"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Stat(s, "eeprom_word_writes"), 0u);
}

// Three controllers of three families on bus 0; the first one's EEPROM is
// programmed, the others are blank.
std::string ThreeAdapters(const std::string& secondKeys = "") {
  // The extra keys go to the second device only, and the comma is added only when there are some,
  // so that the JSON stays valid.
  return R"({"stats": "stats.json", "devices": [
    {"dev": 3, "model": "VXF3", "mac": "02 00 00 00 00 0A", "eeprom": {"type": "93c46", "file": "eeprom.bin"}},
    {"dev": 4, "model": "VXG5revA", "mac": "02 00 00 00 00 0B", "eeprom": {"type": "93c56"})" +
         (secondKeys.empty() ? "" : ", " + secondKeys) + R"(},
    {"dev": 5, "model": "VXP4", "mac": "02 00 00 00 00 0C", "eeprom": {"type": "93c46"}}]})";
}

TEST(EepromViews, EachAdapterInTurn) {
  // Adapter 1 has a programmed EEPROM, so its node ID comes from there and not from the mac key
  // ending in 0A. The two blank ones show the address from their mac keys.
  const std::string lines[] = {
      "\n 1. \n This is VXF3\n Use EEPROM\n NODE ID: 02 C0 DE 30 12 34  IOBASE:E000  IRQ:0B",
      "\n 2. \n This is VXG5\n Use EEPROM\n NODE ID: 02 00 00 00 00 0B  IOBASE:E100  IRQ:0A",
      "\n 3. \n This is VXP2/P3/P4\n Use EEPROM\n NODE ID: 02 00 00 00 00 0C  IOBASE:E200  IRQ:05",
  };
  struct Case {
    std::vector<std::string> args;
    std::vector<int> shown;
  };
  // The indexes in shown count from 0, while the number on the command line counts from 1: "2"
  // must show entry 1 alone.
  const Case cases[] = {{{"/v"}, {0, 1, 2}}, {{"/v", "/#", "2"}, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    Scenario s(ThreeAdapters());
    s.WriteBytes("eeprom.bin", Programmed(128));
    auto r = s.Run("ethburn", c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Holds where the last expected entry was found. The next must not start earlier, which checks
    // the order as well as the presence.
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      bool wanted = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
      size_t found = r.out.find(lines[i]);
      EXPECT_EQ(found != std::string::npos, wanted) << i << r.out;
      if (wanted && found != std::string::npos) {
        EXPECT_GE(found, at) << "adapter " << i + 1 << " out of turn";
        at = found;
      }
      // Looks for the bare entry number too, so an adapter that should be left out cannot slip
      // through with different details.
      EXPECT_EQ(r.out.find("\n " + std::to_string(i + 1) + ". ") != std::string::npos, wanted) << r.out;
    }
  }
}

TEST(EepromViews, MacViewShowsTheSubsystemIdsFromTheEeprom) {
  Scenario s(ThreeAdapters());
  s.WriteBytes("eeprom.bin", Programmed(128));
  auto r = s.Run("ethburn", {"/vMAC"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n SVID=C0DE SDID=0042  MAC_Address=02 C0 DE 30 12 34 "), std::string::npos) << r.out;
  // A blank EEPROM gives FFFF for both subsystem IDs, while the MAC address still comes from the
  // controller.
  EXPECT_NE(r.out.find("\n SVID=FFFF SDID=FFFF  MAC_Address=02 00 00 00 00 0C "), std::string::npos) << r.out;
}

// The checks run for every adapter: one that fails them ends the views.
TEST(EepromViews, AnAdapterFailingTheChecksEndsTheViews) {
  Scenario s(ThreeAdapters(R"("phy_regs_equal": true)"));
  auto r = s.Run("ethburn", {"/v"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("NODE ID: 02 00 00 00 00 0A"), std::string::npos) << r.out;
  // The second adapter is already identified when its check fails, so its name is printed but its
  // node ID line is replaced by the failure message.
  EXPECT_NE(r.out.find("\n 2. \n This is VXG5\n Use EEPROM\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\n 3. "), std::string::npos) << r.out;
}

TEST(EepromNodeId, WritesTheNodeIdAndTheControllerTakesIt) {
  Scenario s(Board("VXF3", "93c46"));
  s.WriteBytes("eeprom.bin", Programmed(128));
  // The program runs inside the test process here, because the last check needs the simulated
  // controller afterwards: the new address must be in its registers and not just in the EEPROM.
  eepromtest::InProcess p(s);
  auto r = p.Run(kEditionF1, {"/eeprom", "/nodeid", "02c0de112233"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n EEPROM Content by Serial Clock:\n 37 6E"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n Write NodeID =  02 C0 DE 11 22 33 Successfully"), std::string::npos) << r.out;
  std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
  EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), "02 C0 DE 11 22 33");
  EXPECT_TRUE(ChecksumHolds(image, 0x32));
  EXPECT_EQ(Mac(p.controller()), "02 C0 DE 11 22 33");
}

TEST(EepromNodeId, AWordThatDoesNotTakeIsReported) {
  // The node ID at 0x0E to 0x13 takes words 7, 8 and 9, so refusing word 8 makes the middle of the
  // three fail.
  Scenario s(Board("VXF3", "93c46", R"("fail_words": [8])"));
  s.WriteBytes("eeprom.bin", Programmed(128));
  auto r = s.Run("f1burn", {"/eeprom", "/nodeid", "02C0DE112233"});
  // The exit code stays 0 although the write failed; the message alone reports it. The other
  // single-field writes below behave the same way.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n Failed to write NODEID.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Successfully"), std::string::npos) << r.out;
}

TEST(EepromIds, VidDidAndSvidSmidWords) {
  struct Case {
    const char* name;
    const char* model;
    const char* type;
    const char* edition;
    const char* eepromKeys;
    std::vector<std::string> args;
    Layout layout;
    unsigned size, firstWord, secondWord;
    uint16_t first, second;  // the words afterwards
    const char* message;
  };
  // The last two cases differ in what a failure leaves behind. When word 2 does not take, the VID
  // is already changed to 1A2B and the DID keeps D020. When an operand is not hexadecimal, both
  // words keep their old values, so both operands must be parsed before the first write.
  const Case cases[] = {
      {"VID/DID", "VXF3", "93c46", "f1burn", "", {"/vid", "1a2b", "3C4D"}, kUsual, 128, 1, 2, 0x1A2B, 0x3C4D,
       "\n Write VID: 1A2B, DID: 3C4D Successfully."},
      {"SVID/SMID", "VXF3", "93c46", "f1burn", "", {"/svid", "1A2B", "3C4D"}, kUsual, 128, 3, 4, 0x1A2B, 0x3C4D,
       "\n Write SVID: 1A2B, SMID: 3C4D Successfully."},
      {"SVID/SMID of a G9", "VXG9revB", "twi", "g1burn", "", {"/svid", "1A2B", "3C4D"}, kG9, 512, 6, 7, 0x1A2B,
       0x3C4D, "\n Write SVID: 1A2B, SMID: 3C4D Successfully."},
      {"DID does not take", "VXF3", "93c46", "f1burn", R"("fail_words": [2])", {"/vid", "1A2B", "3C4D"}, kUsual, 128,
       1, 2, 0x1A2B, 0xD020, "\n Failed to write VID or DID.\n"},
      {"not hexadecimal", "VXF3", "93c46", "f1burn", "", {"/vid", "1A2B", "3G4D"}, kUsual, 128, 1, 2, 0xC0DE, 0xD020,
       "\n Failed to write VID or DID.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board(c.model, c.type, c.eepromKeys));
    s.WriteBytes("eeprom.bin", Programmed(c.size, c.layout));
    std::vector<std::string> args = {"/eeprom"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(c.edition, args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    EXPECT_EQ(Word(image, c.firstWord), c.first);
    EXPECT_EQ(Word(image, c.secondWord), c.second);
    // The checksum is checked only after a success, since a failed write is not expected to leave
    // a valid one.
    if (std::string(c.message).find("Successfully") != std::string::npos) {
      EXPECT_TRUE(ChecksumHolds(image, c.layout.checksum, c.layout.otp));
    }
  }
}

TEST(EepromUuid, RefusedWithoutAsfOrA93C66) {
  struct Case {
    const char* model;
    const char* type;
    const char* edition;
    unsigned size;
    const char* reason;
  };
  // The second case is refused for its type and not for lack of room: the UUID would end at 0xA9,
  // inside the 256 bytes of a 93C56. In both cases the whole image must stay as it was, checksum
  // included.
  const Case cases[] = {
      {"VXF3", "93c46", "f1burn", 128, "\n This Adapter does not support programming UUID."},
      {"VXG5revA", "93c56", "g1burn", 256, "\n EEPROM Type Not 93C66."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Scenario s(Board(c.model, c.type));
    std::vector<uint8_t> image = Programmed(c.size);
    s.WriteBytes("eeprom.bin", image);
    auto r = s.Run(c.edition, {"/eeprom", "/uuid", "00112233445566778899AABBCCDDEEFF"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(std::string(c.reason) + "\n Failed to write UUID.\n"), std::string::npos) << r.out;
    EXPECT_EQ(s.ReadBytes("eeprom.bin"), image);
  }
}

TEST(EepromUuid, WrittenAsEightWordsAt0x9A) {
  struct Case {
    const char* eepromKeys;
    const char* message;
  };
  // Word 80 is bytes 0xA0 and 0xA1, inside the UUID's words 77 to 84, so the second case fails
  // partway through the write.
  for (const Case& c : {Case{"", "\n Write UUID = 00112233445566778899AABBCCDDEEFF \n Successfully"},
                        Case{R"("fail_words": [80])", "\n Failed to write UUID.\n"}}) {
    SCOPED_TRACE(c.message);
    Scenario s(Board("VXG5revA", "93c66", c.eepromKeys));
    s.WriteBytes("eeprom.bin", Programmed(512));
    auto r = s.Run("g1burn", {"/eeprom", "/uuid", "00112233445566778899aabbccddeeff"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    // Empty extra keys mark the case without a failing word. For the other, the partly written
    // contents are left unchecked and the message is enough.
    if (c.eepromKeys[0] == '\0') {
      // The UUID is stored back to front: the last pair of digits, FF, lands at 0x9A and the
      // first, 00, at 0xA9. The next check makes sure that the word right after it is untouched.
      EXPECT_EQ(Hex(Bytes(image, 0x9A, 16)), "FF EE DD CC BB AA 99 88 77 66 55 44 33 22 11 00");
      EXPECT_EQ(Bytes(image, 0xAA, 2), Bytes(Programmed(512), 0xAA, 2));
    }
  }
}

TEST(EepromByte, OneByteWithItsRangeChecks) {
  struct Case {
    const char* name;
    const char* model;
    const char* type;
    const char* edition;
    const char* eepromKeys;
    Layout layout;
    unsigned size;
    std::vector<std::string> operands;
    const char* message;
    int offset;  // the byte changed, -1 none
  };
  // Operands are hexadecimal, and the range cases use the first value past the limit: 80 for 128
  // bytes, 200 for 512 and 100 for a byte. In the failing writes the message ends with what the
  // part still holds. On the 93C46 that is the whole word 8, 0x30DE, made of node ID bytes DE 30.
  // On the two-wire part fail_words counts bytes, so 496 is offset 0x1F0, whose pattern byte is
  // 0x37.
  const Case cases[] = {
      {"offset beyond a 93C46", "VXF3", "93c46", "f1burn", "", kUsual, 128, {"80", "12"},
       "\n Error: Offset to write should fall in 0 ~ 7F.\n", -1},
      {"offset beyond a two-wire part", "VXG9revB", "twi", "g1burn", "", kG9, 512, {"200", "12"},
       "\n Error: Offset to write should fall in 0 ~ 1FF.\n", -1},
      {"value above a byte", "VXF3", "93c46", "f1burn", "", kUsual, 128, {"10", "100"},
       "\n Error: Value to write should fall in 0 ~ ff.\n", -1},
      {"odd byte of a word", "VXF3", "93c46", "f1burn", "", kUsual, 128, {"11", "5A"},
       "\n Write 0x5A to offset 0x11 Successfully.", 0x11},
      {"two-wire byte", "VXG9revB", "twi", "g1burn", "", kG9, 512, {"1F0", "A5"},
       "\n Write 0xA5 to offset 0x1F0 Successfully.", 0x1F0},
      {"word does not take", "VXF3", "93c46", "f1burn", R"("fail_words": [8])", kUsual, 128, {"11", "5A"},
       "\n Failed to write 0x5A to offset 0x11. (0x30de)", -1},
      {"byte does not take", "VXG9revB", "twi", "g1burn", R"("fail_words": [496])", kG9, 512, {"1F0", "A5"},
       "\n Failed to write 0xA5 to offset 0x1F0. (0x37)", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board(c.model, c.type, c.eepromKeys));
    std::vector<uint8_t> before = Programmed(c.size, c.layout);
    s.WriteBytes("eeprom.bin", before);
    auto r = s.Run(c.edition, {"/eeprom", "/c", c.operands[0], c.operands[1]});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(image.size(), c.size);
    // With no change expected, everything from byte 2 on must match, the checksum bytes included.
    if (c.offset < 0) {
      EXPECT_EQ(Bytes(image, 2, c.size - 2), Bytes(before, 2, c.size - 2));
      continue;
    }
    std::vector<uint8_t> expected = before;
    expected[c.offset] = static_cast<uint8_t>(std::stoul(c.operands[1], nullptr, 16));
    unsigned w = c.layout.checksum;
    // The program renews the checksum, so the old bytes are put into the copy read back. The
    // comparison below then covers the rest of the image, including the other byte of the changed
    // word.
    image[w] = expected[w];
    image[w + 1] = expected[w + 1];
    EXPECT_EQ(image, expected);
    // Reads the file again, because the copy in image no longer has the checksum the program
    // wrote.
    EXPECT_TRUE(ChecksumHolds(s.ReadBytes("eeprom.bin"), c.layout.checksum, c.layout.otp));
  }
}

TEST(EepromAutoload, TheControllerReloadsFromTheEeprom) {
  struct Case {
    const char* model;
    ULONG edition;
    uint32_t reg7c;  // what register 0x7C holds afterwards
  };
  for (const Case& c : {Case{"VXF3", 0x1, 0}, Case{"VXP4", 0x8, 0x000FFF00}}) {
    SCOPED_TRACE(c.model);
    Scenario s(Board(c.model, "93c46"));
    s.WriteBytes("eeprom.bin", Programmed(128));
    eepromtest::InProcess p(s);
    // Somebody changed the ID registers since power-up.
    p.controller().IoWrite(0x50, 1, 0xC0);
    p.controller().IoWrite(0x00, 4, 0x44332212);
    p.controller().IoWrite(0x50, 1, 0x00);
    ASSERT_EQ(Mac(p.controller()), "12 22 33 44 12 34");
    auto r = p.Run(c.edition, {"/eeprom", "/a"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\n Use EEPROM\n EEPROM autoload."), std::string::npos) << r.out;
    EXPECT_EQ(Mac(p.controller()), "02 C0 DE 30 12 34");
    EXPECT_EQ(p.controller().PeekIo(0x7C, 4), c.reg7c);
    EXPECT_EQ(p.controller().PeekIo(0x50, 1) & 0xC0, 0u);
  }
}

TEST(EepromCompare, ReportsTheFirstDifferentByte) {
  struct Case {
    const char* name;
    const char* model;
    const char* edition;
    const char* file;   // ref.cfg; nullptr: none
    int exitCode;
    const char* message;
  };
  // The first difference goes by offset in the image and not by order in the file: NODEID is
  // listed first, but the DID at 0x04 is reported. IDs are written high byte first in the file, so
  // D0 2F puts 2F at the lower offset, against 20 in the EEPROM.
  const Case cases[] = {
      {"equal", "VXF3", "f1burn", "VID = C0 DE\nDID = D0 20\nNODEID = 02 C0 DE 30 12 34\n", 0,
       "\n Compare \"ref.cfg\" with eeprom content.\n Compare Successfully!!!"},
      {"first of two differences", "VXF3", "f1burn", "NODEID = 02 C0 DE 30 12 35\nDID = D0 2F\n", 1,
       "\n Compare \"ref.cfg\" with eeprom content.\n Compare Failed!!!\n Byte 0x04 From CFG : 0x2F   From EEPROM : "
       "0x20"},
      // The image is 512 bytes whatever the part: a byte the 93C46 lacks
      // compares with 0 unless the file names it.
      {"beyond the part", "VXG5revA", "g1burn", "VID = C0 DE\nCP_SYSID = 11 22\n", 1,
       "\n Compare Failed!!!\n Byte 0xAE From CFG : 0x11   From EEPROM : 0x00"},
      {"no such file", "VXF3", "f1burn", nullptr, 14, "\n\n\t Can't open ref.cfg !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board(c.model, "93c46"));
    s.WriteBytes("eeprom.bin", Programmed(128));
    // Without a text the file is not created, which gives the case that expects exit code 14.
    if (c.file) s.Write("ref.cfg", c.file);
    auto r = s.Run(c.edition, {"/eeprom", "/cpcfg", "ref.cfg"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // The closing failure line must appear exactly when the exit code is not 0, and so for a
    // missing file as well as for a difference.
    EXPECT_EQ(r.out.find("\n PG EEPROM is Failed!!!") != std::string::npos, c.exitCode != 0) << r.out;
    EXPECT_EQ(Stat(s, "eeprom_word_writes"), 0u);
  }
}

TEST(EepromUnsupported, AnEfuseActionInEepromMode) {
  Scenario s(Board("VXF3", "93c46"));
  auto r = s.Run("f1burn", {"/efuse", "/de"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  // Two messages are expected in turn: the eFuse mode asked for is first replaced by EEPROM mode,
  // and the eFuse action is then refused in that mode, with exit code 1.
  EXPECT_NE(r.out.find("\n This Chip does not support PG EFuse.\n Set PG Mode to EEPROM."), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n Unsupported Command in EEPROM Mode.\n Please Type \"/h\" for more information.\n PG "
                       "EEPROM is Failed!!!"),
            std::string::npos)
      << r.out;
}

}  // namespace
