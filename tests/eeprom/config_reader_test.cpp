// The EEPROM configuration reader: line rules, placements, checks.
#include "eeprom/config_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// A context as chip identification leaves it for one model.
struct Reader {
  // Value-initialised, so CfgCheckOk, PgOptions and the patch flags start at zero unless the
  // constructor or a test sets them.
  MP_ADAPTER a{};
  testsupport::TempDir dir;
  std::string out;

  // Sets the byte offsets of the fixed fields by model. The serial number, for example, sits at
  // 0x10 from VXG9revA on, at 0x4A in the extended layout and at 0x20 otherwise. The range tests
  // rely on the order of the GNIC_CHIP_TYPE enumerators, so a new model must be inserted in its
  // proper place.
  explicit Reader(GNIC_CHIP_TYPE model, USHORT size = 0x80) {
    a.GigChipType = model;
    a.PgMode = PG_MODE_EEPROM;
    a.PgAction = ActionWriteEEPROM;
    a.EepromTableSize = size;
    bool g9 = model >= VXG9revA;
    bool ext = (model >= VXF6revA && model <= VXF9revC) || (model >= VXG4revB && model <= VXG8revB);
    a.EepRegNodeId = g9 ? 0x02 : 0x0E;
    a.EepRegVid = g9 ? 0x08 : 0x02;
    a.EepRegDid = g9 ? 0x0A : 0x04;
    a.EepRegSvid = g9 ? 0x0C : 0x06;
    a.EepRegSmid = g9 ? 0x0E : 0x08;
    a.EepRegSn = g9 ? 0x10 : (ext ? 0x4A : 0x20);
    a.EepRegChecksum = g9 ? 0x18 : 0x32;
    if (g9) {
      a.UseOtpEeprom = 1;
      a.HwSuppEfuseVer = 3;
      a.HwSuppEepAutoloadEfuse = 1;
    }
    // 0xAA means "not written" in these tests. It differs from 0xFF, which the reader stores for a
    // malformed value and for the blank record area.
    memset(a.EepromTable, 0xAA, sizeof a.EepromTable);
  }

  // Writes the content to a file, builds the keyword table and runs the reader, leaving its output
  // in out. A test changes fields of the context between construction and this call.
  SHORT Read(const std::string& content) {
    // The context keeps only the pointer from c_str(), so the string must outlive this call. It is
    // shared by all Readers, and a later Read may invalidate the pointer an earlier one holds.
    static std::string name;
    name = dir.Write("x.cfg", content);
    a.CfgFileName = name.c_str();
    settable(&a);
    testing::internal::CaptureStdout();
    SHORT status = readtxt(&a);
    out = testing::internal::GetCapturedStdout();
    return status;
  }
  UCHAR at(unsigned b) const { return a.EepromTable[b]; }
};

TEST(Atoii, TwoHexDigitsOrMinusOne) {
  EXPECT_EQ(atoii("1f"), 0x1F);
  // Only the first two characters count, so whatever follows them is ignored. In "5" the second
  // character is the terminator, which is no hex digit.
  EXPECT_EQ(atoii("A0zz"), 0xA0);
  EXPECT_EQ(atoii("g0"), -1);
  EXPECT_EQ(atoii("5"), -1);
}

TEST(EatWhite, SkipsSpacesOnlyWithinTwentyCharacters) {
  char a[] = "   VID";
  EXPECT_STREQ(eat_white(a), "VID");
  char b[] = "\tVID";
  EXPECT_STREQ(eat_white(b), "\tVID");
  char c[] = "                         X";  // 25 blanks
  // Compares addresses, not text: when the blanks exceed the limit the original pointer comes
  // back, not one advanced by twenty.
  EXPECT_EQ(eat_white(c), c);
}

TEST(Readtxt, LineRules) {
  Reader r(VXF3);
  ASSERT_EQ(r.Read("; a comment line\n"
                   "abc\n"
                   "\n"
                   "  vid = c0 de\n"
                   "NODEID = 02 22 33 44 55 66 ; remark\n"
                   "VIDEO = 1299 34\n"  // prefix match: VID; the first two digits count
                   "     ;indented comment\n"
                   "MNGNT = 5\n"),  // one digit: not a value
            0)
      << r.out;
  EXPECT_EQ(r.at(0x02), 0x34);
  EXPECT_EQ(r.at(0x03), 0x12);
  const UCHAR id[6] = {0x02, 0x22, 0x33, 0x44, 0x55, 0x66};
  EXPECT_EQ(memcmp(&r.a.EepromTable[0x0E], id, 6), 0);
  EXPECT_EQ(r.at(0x0A), 0xFF);
  EXPECT_EQ(r.out, "\n");
}

TEST(Readtxt, ATabBeforeTheKeywordIsUnknownAndStopsTheReading) {
  Reader r(VXF3);
  EXPECT_EQ(r.Read("MNGNT = 11\n\tVID = c0 de\nMXLAT = 22\n"), 1);
  EXPECT_EQ(r.out, "\n Unknow keyword \tVID \n It stands on line 2 of " + std::string(r.a.CfgFileName) + ".\n\n");
  EXPECT_EQ(r.at(0x0A), 0x11);  // stored before the error
  EXPECT_EQ(r.at(0x0B), 0xAA);  // not reached
}

TEST(Readtxt, FewerValuesThanTheKeywordTakesLeaveTheRestUnchanged) {
  Reader r(VXF3);
  ASSERT_EQ(r.Read("PCIE2 = 01 02 03\n"), 0);
  EXPECT_EQ(r.at(0x28), 0x01);
  EXPECT_EQ(r.at(0x2A), 0x03);
  EXPECT_EQ(r.at(0x2B), 0xAA);
}

TEST(Readtxt, PlacementsThatDependOnTheModel) {
  struct Case {
    GNIC_CHIP_TYPE model;
    const char* line;
    unsigned offset;
    UCHAR value;
  };
  // Some fields are split in the image. The third PCIE1 value lands at 0x18 and the eighth at
  // 0x1E, five values but six bytes on, so one byte between them belongs to something else. C_EPHY
  // likewise jumps, its fourth value landing at 0x54.
  const Case cases[] = {
      {VXG4revB, "CONFIG4 = 5A\n", 0x18, 0x5A}, {VXG1, "CONFIG4 = 5A\n", 0x19, 0x5A},
      {VXG4revB, "CONFIG5 = 5B\n", 0x19, 0x5B}, {VXG1, "CONFIG5 = 5B\n", 0x1F, 0x5B},
      {VXG4revB, "ROMBAR = 5C\n", 0x2C, 0x5C},  {VXG1, "ROMBAR = 5C\n", 0x2F, 0x5C},
      {VXG6revA, "C_EPHY = 1 2 3 4 5 6 7\n", 0x43, 0xFF},
      {VXG6revA, "C_EPHY = 01 02 03 04 05 06 07\n", 0x43 + 17, 0x04},
      {VXG6revB, "C0_EPHY = 01 02 03 04 05 06 07\n", 0x43 + 20, 0x07},
      {VXF6revA, "PCIE1 = 01 02 03 04 05 06 07 08\n", 0x0A + 14, 0x03},
      {VXF6revA, "PCIE1 = 01 02 03 04 05 06 07 08\n", 0x0A + 20, 0x08},
      {VXF6revA, "PCIE3 = 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D\n", 0x30 + 4, 0x03},
      {VXF6revA, "C_PCIE2 = 01 02 03 04 05 06 07 08 09 0A 0B\n", 0x26 + 7, 0x07},
      {VXF6revA, "C_PCIE4 = 01 02 03 04 05 06\n", 0x46 + 13, 0x06},
      {VXF6revA, "CP_OPERATOR_KEY = 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14\n", 0x144, 0x14},
      {VXF6revA, "SN = 01 02 03 04 05 06 07 08\n", 0x4A, 0x02},  // pairs swapped
      {VXF6revA, "SN = 01 02 03 04 05 06 07 08\n", 0x4B, 0x01},
      {VXF3, "SN = 01 02 03 04 05 06 07 08\n", 0x20, 0x01},
      {VXF3, "SN = 01 02 03 04 05 06 07 08\n", 0x27, 0x08},
  };
  for (const Case& c : cases) {
    // A fresh Reader per case restores the 0xAA fill. The size of 0x200 covers the highest offset
    // in the table, 0x144.
    Reader r(c.model, 0x200);
    ASSERT_EQ(r.Read(c.line), 0) << c.line;
    EXPECT_EQ(r.at(c.offset), c.value) << c.line << " model " << c.model;
  }
}

TEST(Readtxt, KeywordsOfOtherModelsAreSkipped) {
  Reader g6b(VXG6revB, 0x200);
  // These keywords are known but belong to another model, so the read returns 0 and changes
  // nothing. An unknown keyword would end it with 1.
  ASSERT_EQ(g6b.Read("C_EPHY = 01 02 03 04 05 06 07\nD_EPHY = 01 02 03 04\n"), 0);
  EXPECT_EQ(g6b.at(0x43), 0xAA);
  EXPECT_EQ(g6b.at(0x58), 0xAA);

  Reader g6a(VXG6revA, 0x200);
  ASSERT_EQ(g6a.Read("C0_EPHY = 01 02 03 04 05 06 07\nD0_EPHY = 01\n"), 0);
  EXPECT_EQ(g6a.at(0x43), 0xAA);
  EXPECT_EQ(g6a.at(0x58), 0xAA);

  Reader f3(VXF3);
  ASSERT_EQ(f3.Read("C_PCIE0 = 01 02\nCISPOINTER = 01 02\n"), 0);
  EXPECT_EQ(f3.at(0x0A), 0xAA);
  EXPECT_EQ(f3.at(0x30), 0xAA);
}

TEST(Readtxt, EndIdIsCheckedAgainstTheNodeId) {
  struct Case {
    const char* node;
    const char* end;
    SHORT status;
  };
  const Case cases[] = {
      {"02 11 22 33 44 55", "02 11 22 33 44 55", 0},
      {"02 11 22 33 44 55", "02 11 22 33 44 54", 1},
      {"02 00 00 00 01 00", "02 00 00 00 00 FF", 1},
      {"02 11 22 33 44 55", "02 11 22 34 00 00", 0},
  };
  for (const Case& c : cases) {
    Reader r(VXF3);
    std::string file = std::string("NODEID = ") + c.node + "\nENDID = " + c.end + "\n";
    EXPECT_EQ(r.Read(file), c.status) << file;
    if (c.status) {
      EXPECT_EQ(r.out, "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n\n");
    }
  }
  Reader empty(VXF3);
  memset(&empty.a.EepromTable[0x0E], 0, 6);
  EXPECT_EQ(empty.Read("ENDID = 02 11 22 33 44 55\n"), 1);
  EXPECT_EQ(empty.out, "The NODEID is empty !!\n\n");
}

TEST(Readtxt, VersionIsComparedByItsFirstFiveCharacters) {
  Reader good(VXF3);
  EXPECT_EQ(good.Read("VERSION = 1.0045b\n"), 0);
  EXPECT_EQ(good.a.CfgCheckOk, 1);

  Reader bad(VXF3);
  EXPECT_EQ(bad.Read("VERSION = 1.003\n"), 1);
  EXPECT_EQ(bad.out, "\n The Version Number of Configuration File is not 1.004\n\n");

  Reader waived(VXF3);
  // Must be set before the read: a flag that is already 1 waives the version check, while the zero
  // it starts with does not.
  waived.a.CfgCheckOk = 1;  // /sver
  EXPECT_EQ(waived.Read("VERSION = 1.003\n"), 0);
}

TEST(Readtxt, CisDataRunsOnOverContinuationLines) {
  Reader r(VXF3, 0x200);
  r.a.PgOptions = PG_OPT_CARDBUS;
  // The backslash carries the list on to the next line, even with a comment after it. The four
  // values fill 0x80 to 0x83, and CISPOINTER is then read as a keyword again.
  ASSERT_EQ(r.Read("CISDATA = 01 02 \\ ; more follows\n"
                   "03 04 ; comment\n"
                   "CISPOINTER = 11 22\n"),
            0);
  EXPECT_EQ(r.at(0x80), 0x01);
  EXPECT_EQ(r.at(0x82), 0x03);
  EXPECT_EQ(r.at(0x83), 0x04);
  EXPECT_EQ(r.at(0x84), 0xAA);
  EXPECT_EQ(r.at(0x30), 0x11);

  Reader noCardBus(VXF3, 0x200);
  ASSERT_EQ(noCardBus.Read("CISDATA = 01 02 \\\n03 04\nMNGNT = 33\n"), 0);
  EXPECT_EQ(noCardBus.at(0x80), 0xAA);
  EXPECT_EQ(noCardBus.at(0x0A), 0x33);  // the continuation line was taken as CISDATA's
}

TEST(Readtxt, ConfigFiveWithBitSevenAsksForTheEfusePatch) {
  Reader r(VXG8, 0x200);
  r.a.HwSuppEepAutoloadEfuse = 1;
  // 0x80 is bit 7 of CONFIG5. With eFuse data in the autoload, setting it in the file raises the
  // patch flag.
  ASSERT_EQ(r.Read("CONFIG5 = 80\n"), 0);
  EXPECT_EQ(r.a.RequireEepromWriteEfusePatch, 1);

  Reader f9(VXG8, 0x200);
  // The opposite direction: with the flag already raised, the reader adds bit 7 itself, so 0x01 is
  // stored as 0x81.
  f9.a.RequireEepromWriteEfusePatch = 1;  // the model asks for it anyway
  ASSERT_EQ(f9.Read("CONFIG5 = 01\n"), 0);
  EXPECT_EQ(f9.at(0x19), 0x81);
}

TEST(Readtxt, OtpStyleImageAppendsRecords) {
  Reader r(VXG9revA, 0x200);
  ASSERT_EQ(r.Read("CONFIG0 = 5A\n"), 0);
  EXPECT_EQ(r.at(0x1B), 0xFF);
  // CONFIG0 becomes the record 18 51 5A instead of a byte at a fixed place. The four bytes after
  // it are appended although the file names no such value.
  const UCHAR expected[] = {0x18, 0x51, 0x5A, 0x19, 0x5C, 0x1E, 0x02};
  EXPECT_EQ(memcmp(&r.a.EepromTable[0x1C], expected, sizeof expected), 0);
  for (unsigned b = 0x1C + sizeof expected; b < 0x200; ++b) ASSERT_EQ(r.at(b), 0xFF) << b;
  EXPECT_EQ(r.at(0x1A), 0xAA);  // below the record area the image keeps its bytes
}

TEST(Readtxt, OtpStyleImagePlacesTheFixedFields) {
  Reader r(VXG9revA, 0x200);
  ASSERT_EQ(r.Read("NODEID = 02 11 22 33 44 55\nROMCONF = 77\nSN = 01 02 03 04 05 06 07 08\nPMC = C3 5B\n"), 0);
  EXPECT_EQ(r.at(0x02), 0x02);
  EXPECT_EQ(r.at(0x07), 0x55);
  EXPECT_EQ(r.at(0x1A), 0x77);
  EXPECT_EQ(r.at(0x10), 0x08);  // reversed
  EXPECT_EQ(r.at(0x17), 0x01);
  // PMC becomes a function-0 configuration record of two bytes at 0x42.
  const UCHAR pmc[] = {0x50, 0x42, 0xC3, 0x5B};
  EXPECT_EQ(memcmp(&r.a.EepromTable[0x1C], pmc, sizeof pmc), 0);
}

// A line is taken whole up to the limit, its line end not counted, and one
// character more is an error; the advance's offsets count every byte. A
// file too large to be held for the run is read as a stream, by the same
// rules: each case is read once alone and once behind a megabyte of
// comments.
TEST(ConfigLines, ALineIsTakenWholeOrRefused) {
  const std::string full(CFG_LINE_LIMIT, 'x');
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;  // as read, up to the refusal
    bool failed;
  };
  const Case cases[] = {
      {"at the limit", full + "\nA\n", {full + "\n", "A\n"}, false},
      {"at the limit with CR LF", full + "\r\nA", {full + "\r\n", "A"}, false},
      {"at the limit at the end", full, {full}, false},
      {"at the limit, a CR at the end", full + "\r", {full + "\r"}, false},
      {"a CR too many mid-line", full + "\rB\n", {}, true},
      {"one more", "A\n" + full + "y\nB\n", {"A\n"}, true},
      {"one more at the end", full + "y", {}, true},
      {"empty", "", {}, false},
  };
  const std::string comment = "; " + std::string(100, '-') + "\n";
  std::string bulk;
  while (bulk.size() <= RUN_FILE_CACHE_MAX) bulk += comment;
  const size_t bulkLines = bulk.size() / comment.size();
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    for (const bool large : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (large ? ", large" : ""));
      const std::string name = dir.Write("x.cfg", (large ? bulk : "") + c.content);
      std::vector<std::string> expected(large ? bulkLines : 0, comment);
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      ConfigLineFile in;
      ASSERT_TRUE(OpenConfigFile(&in, name.c_str(), CFG_LINE_LIMIT));
      EXPECT_EQ(in.file != nullptr, large);
      std::vector<std::string> lines;
      long at = 0;
      testing::internal::CaptureStdout();
      while (NextConfigLine(&in)) {
        EXPECT_EQ(in.start, at);
        lines.push_back(in.text);
        at += static_cast<long>(lines.back().size());
      }
      const std::string out = testing::internal::GetCapturedStdout();
      CloseConfigFile(&in);
      EXPECT_EQ(lines, expected);
      EXPECT_EQ(in.failed, c.failed);
      EXPECT_EQ(out, c.failed ? "\n Error: line " + std::to_string(expected.size() + 1) + " of " + name +
                                    " is longer than 159 characters.\n"
                              : "");
    }
  }
}

TEST(Readtxt, MissingFile) {
  Reader r(VXF3);
  r.a.CfgFileName = "/nonexistent/F3.cfg";
  // Read() would create the file, so this test does its steps by hand, with settable still ahead
  // of readtxt.
  settable(&r.a);
  testing::internal::CaptureStdout();
  EXPECT_EQ(readtxt(&r.a), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\t Can't open /nonexistent/F3.cfg !!");
  EXPECT_EQ(r.at(0x0E), 0xAA);
}

TEST(Readtxt, CompareFillsTheComparisonImage) {
  Reader r(VXF3);
  UCHAR compare[512];
  memset(compare, 0, sizeof compare);
  r.a.CfgCmpTable = compare;
  // This action makes the reader take CfgCmpFileName and fill CfgCmpTable, leaving EepromTable as
  // it was.
  r.a.PgAction = ActionCompareCfg;
  std::string name = r.dir.Write("cmp.cfg", "MNGNT = 42\n");
  r.a.CfgCmpFileName = name.c_str();
  settable(&r.a);
  testing::internal::CaptureStdout();
  EXPECT_EQ(readtxt(&r.a), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(compare[0x0A], 0x42);
  EXPECT_EQ(r.at(0x0A), 0xAA);
  // The array is declared after the Reader and so is destroyed first. Clearing the pointer keeps
  // the context from outliving its target.
  r.a.CfgCmpTable = nullptr;
}

}  // namespace
