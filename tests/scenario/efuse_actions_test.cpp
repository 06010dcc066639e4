// Every action of the eFuse mode on simulated boards: its console lines,
// its status and what it leaves in the array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/efuse_harness.h"
#include "support/scenario.h"

namespace {

using efusetest::Array;
using efusetest::Board;
using efusetest::Bytes;
using efusetest::Cfg;
using efusetest::FilledArray;
using efusetest::Has;
using efusetest::kCounterByte;
using efusetest::kErrorByte;
using efusetest::Span;
using testsupport::Scenario;

// Generation 1 records: GPHY 0x05, EPHY 0x03, configuration space 0x2C,
// the MAC address, Config1, I/O 0x18.
const Bytes kGphy = {0x05, 0x34, 0x12};
// The value follows the header low byte first: register 3 with value 0x5678 gives 78 56, the same
// three bytes /ewephy is expected to burn.
const Bytes kEphy = {0x23, 0x78, 0x56};
// Address 0x2C comes before the value, which is stored low byte first, so DE C0 reads back as
// C0DE.
const Bytes kCfgSpace = {0x60, 0x2C, 0xDE, 0xC0};
// The six address bytes follow the header in printed order and are not swapped like the 16-bit
// values.
const Bytes kIdr = {0xC0, 0x02, 0xC0, 0xDE, 0x60, 0x00, 0x01};
const Bytes kConfig1 = {0xB0, 0xCF};
const Bytes kIo = {0x9E, 0x18, 0x24, 0x00};
// The last two bytes are the minor and the major number: 0x1E is 30 and 0x02 is 2, which the
// parsed view prints as V2.30.
const Bytes kVersionRecord = {0x9E, 0x5C, 0x1E, 0x02};

// Joins the parts in order with no padding, so each part must be a complete record and the next
// one starts right where it ends.
Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(EfuseDump, InternalBlockAndIcInfo) {
  Scenario s(Board("VXG9revB"));
  Bytes cells = Array(0, {});
  // The expected row has eight FF before 5A, so it starts at position 192; the one odd byte shows
  // which area a dump covers.
  cells[200] = 0x5A;
  s.WriteBytes("efuse.bin", cells);

  auto plain = s.Run("g1burn", {"/efuse", "/de"});
  EXPECT_EQ(plain.exitCode, 0) << plain.out;
  EXPECT_TRUE(Has(plain.out, "\n Start Dump EFuse Content.")) << plain.out;
  // The stray byte must stay out of the plain dump; only /intrbl brings its row into the output.
  EXPECT_FALSE(Has(plain.out, " 5A")) << plain.out;

  auto block = s.Run("g1burn", {"/efuse", "/de", "/intrbl"});
  EXPECT_EQ(block.exitCode, 0) << block.out;
  EXPECT_TRUE(Has(block.out, "\n FF FF FF FF FF FF FF FF 5A FF")) << block.out;

  auto info = s.Run("g1burn", {"/icinfo"});
  EXPECT_EQ(info.exitCode, 0) << info.out;
  std::string mcu = testsupport::After(info.out, "\n\n Dump MCU Info");
  EXPECT_TRUE(Has(mcu, "\n FF FF FF FF FF FF FF FF 5A FF")) << info.out;
  EXPECT_EQ(s.ReadBytes("efuse.bin"), cells);  // nothing counted, nothing flagged
}

// Bytes behind the end marker: the run burns nothing but the pre-read flag.
TEST(EfuseDump, JunkBehindTheMarkerRaisesOnlyThePreReadFlag) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(8, kGphy);
  // The record fills positions 8 to 10 and the blank byte at 11 ends the stream, so position 100
  // is never part of a record.
  cells[100] = 0x12;
  s.WriteBytes("efuse.bin", cells);
  auto r = s.Run("g1burn", {"/efuse", "/de"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  Bytes expected = cells;
  // The flags are active low: raising the lowest one turns 0xFF into 0xFE. Comparing the whole
  // array also proves that the write counter did not move.
  expected[kErrorByte] = 0xFE;
  EXPECT_EQ(s.ReadBytes("efuse.bin"), expected);
}

TEST(EfuseRead, ParsesTheItemsCounterAndVersion) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(8, Concat({kIdr, kCfgSpace, kConfig1, kVersionRecord}));
  // Each counted write clears one bit of the counter, so 0xFC, with two bits cleared, must be
  // reported as a count of 2.
  cells[kCounterByte] = 0xFC;
  s.WriteBytes("efuse.bin", cells);
  auto r = s.Run("g1burn", {"/efuse", "/r"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "\n Start to Dump and Parse EFuse Content")) << r.out;
  EXPECT_TRUE(Has(r.out, "\n NODEID = 02 C0 DE 60 00 01\n SVID = C0 DE\n CONFIG1 = CF\n Efuse Write Count = 2 "
                         "\n Error Status = Normal\n PG Version =V2.30 "))
      << r.out;
}

TEST(EfuseViews, NodeIdAndSubsystemIdsFromTheArray) {
  Scenario s(Board("VXG6revC"));
  s.WriteBytes("efuse.bin", Array(8, Concat({kIdr, kCfgSpace})));
  auto v = s.Run("g1burn", {"/efuse", "/v"});
  EXPECT_EQ(v.exitCode, 0) << v.out;
  EXPECT_TRUE(Has(v.out, "\n 1. \n This is VXG6\n Use EFuse\n NODE ID: 02 C0 DE 60 00 01 IOBASE:E000  IRQ:0B"))
      << v.out;
  auto m = s.Run("g1burn", {"/efuse", "/vMAC"});
  EXPECT_EQ(m.exitCode, 0) << m.out;
  // The array has no record for the second subsystem ID, so SDID is expected as 0000, while SVID
  // comes from the record at 0x2C.
  EXPECT_TRUE(Has(m.out, "\n SVID=C0DE SDID=0000 MAC_Address=02 C0 DE 60 00 01")) << m.out;
}

TEST(EfuseCompare, OneDifferingConfigItem) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(8, Concat({kIdr, kConfig1}));
  s.WriteBytes("efuse.bin", cells);
  s.Write("same.cfg", Cfg("NODEID = 02 C0 DE 60 00 01\nCONFIG1 = CF\n"));
  // CONFIG1 differs from the burned CF, and CONFIG3 has no record at all, so one run covers both a
  // wrong value and a missing item.
  s.Write("other.cfg", Cfg("NODEID = 02 C0 DE 60 00 01\nCONFIG1 = CE\nCONFIG3 = 21\n"));

  auto same = s.Run("g1burn", {"/efuse", "/cpcfg", "same.cfg"});
  EXPECT_EQ(same.exitCode, 0) << same.out;
  EXPECT_TRUE(Has(same.out, "\n Compare \"same.cfg\" with efuse content.\n Compare Successfully!!!")) << same.out;

  auto other = s.Run("g1burn", {"/efuse", "/cpcfg", "other.cfg"});
  // A mismatch is reported through status 1, and the array must still be byte for byte what it was
  // before both compares.
  EXPECT_EQ(other.exitCode, 1) << other.out;
  EXPECT_TRUE(Has(other.out, "\n Compare Failed!!!\n\n Item: CONFIG1\n From CFG: 0xCE\n From EFUSE: 0xCF\n"
                             "\n Item: CONFIG3\n From CFG: 0x21\n From EFUSE: Not Found\n"))
      << other.out;
  EXPECT_FALSE(Has(other.out, "EFuse Remain")) << other.out;  // no closing checks
  EXPECT_EQ(s.ReadBytes("efuse.bin"), cells);
}

TEST(EfuseCrcPatch, EveryCase) {
  const Bytes patch = {0xB1, 0x82, 0x4A, 0x29};
  struct Case {
    const char* model;
    Bytes leading;  // positions 0-7
    int exitCode;
    const char* message;
    bool burned;
  };
  // The second row shows the order of the checks: its byte 0 is already 0x00, yet a patch found at
  // positions 1 to 4 gives status 0 and not 53. The third row has the same byte 0 without the
  // patch and is refused.
  const Case cases[] = {
      {"VXG6revB", {}, 0, "\n Patch Successfully!!!", true},
      {"VXG6revB", {0x00, 0xB1, 0x82, 0x4A, 0x29}, 0, "\n This Ethernet Controller Already Has This Patch.", false},
      {"VXG6revD", {0x00}, 53, "\n The First 8 Bytes of This Ethernet Controller are Not All 0xFF.", false},
      {"VXG8", {}, 54, "\n The Command is Not Supported For This Ethernet Controller.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + c.message);
    Scenario s(Board(c.model));
    Bytes cells = Array(0, c.leading);
    s.WriteBytes("efuse.bin", cells);
    auto r = s.Run("g1burn", {"/efuse", "/crc"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    Bytes now = s.ReadBytes("efuse.bin");
    if (c.burned) {
      // The patch goes to positions 1 to 4 and byte 0 stays blank.
      EXPECT_EQ(Span(now, 0, 5), (Bytes{0xFF, 0xB1, 0x82, 0x4A, 0x29}));
      EXPECT_TRUE(Has(r.out, "\n FF B1 82 4A 29 FF FF FF")) << r.out;  // the array is shown
      // Starting at 5, 248 bytes reach position 252, the last one before the error flags.
      EXPECT_EQ(Span(now, 5, 248), Span(cells, 5, 248));  // a patch is no counted run
    } else if (c.exitCode == 0 || c.exitCode == 53) {
      EXPECT_EQ(Span(now, 0, 250), Span(cells, 0, 250));
    }
    (void)patch;
  }
}

// /clrpara voids the records of the selected kind and keeps the others
// (generation 2: on generation 1 a voided byte would read as a PHY record).
TEST(EfuseClearPara, EachFlagBitVoidsItsKind) {
  // The order matters: record k belongs to flag bit k, so this list and the flags below must stay
  // in step.
  const std::vector<Bytes> records = {
      {0x85, 0x34, 0x12}, {0xA3, 0x78, 0x56}, kCfgSpace, {0xC0, 0x02, 0xC0, 0xDE, 0x80, 0x00, 0x01},
      {0x30, 0xCF}, {0x1E, 0x18, 0x24, 0x00}};
  // The arguments are hexadecimal: "10" and "20" are bits 4 and 5, not ten and twenty.
  const char* flags[] = {"1", "2", "4", "8", "10", "20"};
  for (size_t bit = 0; bit < records.size(); ++bit) {
    SCOPED_TRACE(flags[bit]);
    Scenario s(Board("VXG8"));
    Bytes cells = Array(8, Concat(records));
    s.WriteBytes("efuse.bin", cells);
    auto r = s.Run("g1burn", {"/efuse", "/clrpara", flags[bit]});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "\n Clear Efuse Parameters. ClrPara = 0x" + std::string(flags[bit]))) << r.out;
    Bytes now = s.ReadBytes("efuse.bin");
    // The offset moves on by each record's length, giving starts at 8, 11, 14, 18, 25 and 27. With
    // flag 4, positions 14 to 17 must read 00 and the rest stay as burned.
    unsigned at = 8;
    for (size_t k = 0; k < records.size(); ++k) {
      // A voided record keeps its length as zero bytes, so the records behind it do not move.
      Bytes expected = k == bit ? Bytes(records[k].size(), 0x00) : records[k];
      EXPECT_EQ(Span(now, at, static_cast<unsigned>(records[k].size())), expected) << "record " << k;
      at += static_cast<unsigned>(records[k].size());
    }
  }
}

TEST(EfuseSingleRecords, EachActionAppendsItsRecordsAndTheVersion) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
    Bytes records;
  };
  // A GPHY write on page 2 takes three records: register 0x1F selects the page, the value follows,
  // and 0x1F goes back to page 0. On page 0 the value record alone is enough. /vid and /svid burn
  // two records each, one per 16-bit ID.
  const Case cases[] = {
      {{"/ewgphy", "2", "10", "1234"},
       "\n GPhy Page 0x2 Write 0x1234 to Offset 0x10 Successfully.",
       {0x1F, 0x02, 0x00, 0x10, 0x34, 0x12, 0x1F, 0x00, 0x00}},
      {{"/ewgphy", "0", "10", "1234"},
       "\n GPhy Page 0x0 Write 0x1234 to Offset 0x10 Successfully.",
       {0x10, 0x34, 0x12}},
      {{"/ewephy", "3", "5678"}, "\n EPhy Write 0x5678 to Offset 0x3 Successfully.", kEphy},
      {{"/maciob", "6D", "5A"}, "\n MacIo Write Byte 0x5A to Offset 0x6D Successfully.", {0x9D, 0x6D, 0x5A}},
      {{"/nodeid", "02C0DE600099"},
       "\n Write Mac Address =  02 C0 DE 60 00 99 Successfully",
       {0xC0, 0x02, 0xC0, 0xDE, 0x60, 0x00, 0x99}},
      {{"/vid", "C0DE", "D0FF"},
       "\n Write VID: C0DE, DID: D0FF Successfully.",
       {0x60, 0x00, 0xDE, 0xC0, 0x60, 0x02, 0xFF, 0xD0}},
      {{"/svid", "C0DE", "1234"},
       "\n Write SVID: C0DE, SMID: 1234 Successfully.",
       Concat({kCfgSpace, {0x60, 0x2E, 0x34, 0x12}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new board for each case keeps its array blank, so the first record lands at position 8 and
    // the counter starts at 0xFF.
    Scenario s(Board("VXG6revC"));
    std::vector<std::string> args = {"/efuse"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run("g1burn", args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    Bytes now = s.ReadBytes("efuse.bin");
    // The five extra bytes are the four of the version record and one blank byte, which proves
    // that nothing follows. For /ewephy that makes 3 + 5 = 8 bytes, positions 8 to 15.
    EXPECT_EQ(Span(now, 8, static_cast<unsigned>(c.records.size() + 5)), Concat({c.records, kVersionRecord, {0xFF}}));
    // One cleared bit means that the action counts as one write, even when it burns several
    // records.
    EXPECT_EQ(now[kCounterByte], 0xFE);
  }
}

// What a record cannot hold is refused before the first burn, never cut to
// fit; a paged GPHY write checks its three records' room first, so that no
// page select is left behind without the closing one.
TEST(EfuseSingleRecords, WhatDoesNotFitBurnsNothing) {
  Bytes nearlyFull = FilledArray(79);  // 7 bytes left
  struct Case {
    std::vector<std::string> args;
    const char* message;
    Bytes cells;
  };
  const Case cases[] = {
      {{"/ewgphy", "2", "20", "1234"},
       "\n The register 0x20 does not fit (at most 0x1F): nothing was burned."
       "\n GPhy Page 0x2 Write 0x1234 to Offset 0x20 Failed.",
       Array(0, {})},
      {{"/ewgphy", "10000", "10", "1234"},
       "\n The page 0x10000 does not fit (at most 0xFFFF): nothing was burned.",
       Array(0, {})},
      {{"/ewgphy", "2", "10", "12345"},
       "\n The value 0x12345 does not fit (at most 0xFFFF): nothing was burned.",
       Array(0, {})},
      {{"/ewgphy", "2", "10", "1234"},
       "\n EFuse is Full\n GPhy Page 0x2 Write 0x1234 to Offset 0x10 Failed.",
       nearlyFull},
      {{"/ewephy", "10", "1FFFF"},
       "\n The value 0x1FFFF does not fit (at most 0xFFFF): nothing was burned."
       "\n EPhy Write 0x1FFFF to Offset 0x10 Failed.",
       Array(0, {})},
      {{"/ewephy", "20", "1"}, "\n The register 0x20 does not fit (at most 0x1F): nothing was burned.", Array(0, {})},
      {{"/maciob", "10", "1FF"},
       "\n The value 0x1FF does not fit (at most 0xFF): nothing was burned."
       "\n MacIo Write Byte 0x1FF to Offset 0x10 Failed.",
       Array(0, {})},
      {{"/maciob", "100", "1"}, "\n The register 0x100 does not fit (at most 0xFF): nothing was burned.", Array(0, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scenario s(Board("VXG6revC"));
    s.WriteBytes("efuse.bin", c.cells);
    std::vector<std::string> args = {"/efuse"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run("g1burn", args);
    EXPECT_EQ(r.exitCode, 51) << r.out;
    EXPECT_TRUE(Has(r.out, c.message)) << r.out;
    EXPECT_TRUE(Has(r.out, "Failed.\n PG EFuse is Failed!!!")) << r.out;
    EXPECT_EQ(s.ReadBytes("efuse.bin"), c.cells);
  }
}

TEST(EfuseSingleRecords, CardReaderRegisterOnlyOnItsModel) {
  Scenario f8(Board("VXF8"));
  auto ok = f8.Run("f1burn", {"/efuse", "/crmacio", "10", "FE35FF2C"});
  EXPECT_EQ(ok.exitCode, 0) << ok.out;
  EXPECT_TRUE(Has(ok.out, "\n Write 0xFE35FF2C to Offset 0x10 Successfully.")) << ok.out;

  Scenario g6(Board("VXG6revC"));
  // The same arguments on another model must end with 51, and the message still names the value
  // and the offset.
  auto refused = g6.Run("g1burn", {"/efuse", "/crmacio", "10", "FE35FF2C"});
  EXPECT_EQ(refused.exitCode, 51) << refused.out;
  EXPECT_TRUE(Has(refused.out, "\n Write 0xFE35FF2C to Offset 0x10 Failed.\n PG EFuse is Failed!!!")) << refused.out;
}

TEST(EfuseMacDbg, AppendedOnceBehindTheConfiguration) {
  Scenario s(Board("VXG6revC"));
  // The command line names no configuration file, so the run has to find this one by its name for
  // the model.
  s.Write("G6EF.cfg", Cfg("CONFIG1 = CF\n"));
  auto first = s.Run("g1burn", {"/efuse", "/w", "/ewmacdbg", "5A"});
  EXPECT_EQ(first.exitCode, 0) << first.out;
  Bytes cells = s.ReadBytes("efuse.bin");
  // Ten bytes: two for CONFIG1, three for the 0x6D record, four for the version and one blank. The
  // order shows that the extra record goes in before the version.
  EXPECT_EQ(Span(cells, 8, 10), Concat({kConfig1, {0x9D, 0x6D, 0x5A}, kVersionRecord, {0xFF}}));
  auto again = s.Run("g1burn", {"/efuse", "/w", "/ewmacdbg", "5A"});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_TRUE(Has(again.out, "\n No Item Need To Be Modified!!!")) << again.out;
  // The second run finds both values already burned, so it adds no record and leaves the counter
  // as it was.
  EXPECT_EQ(s.ReadBytes("efuse.bin"), cells);
}

// An action of the EEPROM mode only: refused, no closing checks, but the
// bookkeeping still stores the flags the run raised.
TEST(EfuseUnsupported, RefusedWithTheBookkeepingStillDone) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(8, kGphy);
  // This stray byte behind the end marker gives the refused run a flag to raise; with a clean
  // array the check on the error byte would prove nothing.
  cells[100] = 0x12;
  s.WriteBytes("efuse.bin", cells);
  auto r = s.Run("g1burn", {"/efuse", "/uuid", "000102030405060708090A0B0C0D0E0F"});
  EXPECT_EQ(r.exitCode, 54) << r.out;
  EXPECT_TRUE(Has(r.out, "\n Unsupported Command in EFuse Mode.\n Please Type \"/h\" for more information."
                         "\n PG EFuse is Failed!!!"))
      << r.out;
  EXPECT_FALSE(Has(r.out, "EFuse Remain")) << r.out;
  EXPECT_EQ(s.ReadBytes("efuse.bin")[kErrorByte], 0xFE);
}

TEST(EfuseAutoload, ReloadsWithoutBurning) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(8, kIdr);
  s.WriteBytes("efuse.bin", cells);
  auto r = s.Run("g1burn", {"/efuse", "/a"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "\n Efuse Autoload.")) << r.out;
  // Equality over all 256 bytes includes the counter and the flags, so a reload leaves no trace in
  // the array.
  EXPECT_EQ(s.ReadBytes("efuse.bin"), cells);
}

}  // namespace
