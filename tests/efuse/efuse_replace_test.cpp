// Records changed in place: voiding EPHY and Config records, burning a new
// EPHY value over an old one, and the walk ranges of each operation.
#include "efuse/efuse_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efuse/efuse_autoload_recorder.h"
#include "support/efuse_bench.h"

namespace {

using efusetest::Autoload;
using efusetest::E;
using efusetest::G;
using efusetest::I;
using efusetest::Load;
using testsupport::EfuseBench;


// Joins record pieces so that an expected span can be written record by record instead of as one
// flat byte list.
std::vector<uint8_t> Cat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A voided three-byte record has all its bits burned to 0. Burning can clear bits but not set
// them, so this state can be reached from any old content.
const std::vector<uint8_t> kVoid3(3, 0x00);

TEST(ReplaceEphy, TwoRecordsOfOneRegister) {
  // Generation 2: EPHY 3 = 0x6599, EPHY 5 = 0x4000, EPHY 3 = 0x05D9.
  const std::vector<uint8_t> e3a = {0xA3, 0x99, 0x65}, e5 = {0xA5, 0x00, 0x40}, e3b = {0xA3, 0xD9, 0x05};
  {
    EfuseBench bench(VXG8);
    bench.Poke(8, Cat({e3a, e5, e3b}));
    // The value passed in is the one to keep. The first record of register 3 holds 0x6599 and is
    // voided, while the last one already holds 0x05D9 and stays, as does the record of register 5.
    EXPECT_TRUE(ClearPreEphyValue(bench.adapter(), 0x03, 0x05D9, 0));
    // Nine record bytes plus one blank cell: the 0xFF at the end shows that the call voids in
    // place and appends nothing.
    EXPECT_EQ(bench.Span(8, 10), Cat({kVoid3, e5, e3b, {0xFF}}));
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{E(0x05, 0x4000), E(0x03, 0x05D9)}));
  }
  {
    EfuseBench bench(VXG8);
    bench.Poke(8, Cat({e3a, e5, e3b}));
    // No value is passed here, so both records of register 3 are voided, whatever they hold.
    EXPECT_TRUE(ReplaceEphyToGphy(bench.adapter(), 0x03));
    EXPECT_EQ(bench.Span(8, 10), Cat({kVoid3, e5, kVoid3, {0xFF}}));
  }
  {
    // Generation 1: the voided bytes read as a PHY record of register 0.
    EfuseBench bench(VXF7revA);
    bench.Poke(3, {0x21, 0xE5, 0x6F});
    EXPECT_TRUE(ReplaceEphyToGphy(bench.adapter(), 0x01));
    // On generation 1 a PHY header is the bare register number, so three zero bytes decode as
    // header 0x00 with data 0x0000. Voiding therefore still leaves one load there, unlike on
    // generation 2.
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{G(0x00, 0x0000)}));
  }
}

TEST(ReplaceEphyValue, BurnsTheNewValueOverMatchingRecords) {
  const struct {
    USHORT stored;
    USHORT oldValue;
    USHORT newValue;
    USHORT result;
  } cases[] = {
      {0x07D9, 0x07D9, 0x05D9, 0x05D9},
      {0x05D9, 0x07D9, 0x05D9, 0x05D9},  // no match: unchanged
      {0xECFA, 0xECFA, 0xECBA, 0xECBA},
      {0x05D9, 0x05D9, 0x0FDB, 0x05D9},  // bits the old value lacks cannot be set
  };
  // A burn yields the AND of old and new bits. 0x07D9 to 0x05D9 only clears bit 9 and succeeds,
  // but 0x05D9 AND 0x0FDB is 0x05D9 again. The call returns TRUE even then, and also when no
  // record matches.
  for (const auto& c : cases) {
    EfuseBench bench(VXG8);
    bench.Poke(8, {0xA3, static_cast<uint8_t>(c.stored), static_cast<uint8_t>(c.stored >> 8)});
    EXPECT_TRUE(ReplaceEphyValue(bench.adapter(), 0x03, c.oldValue, c.newValue));
    EXPECT_EQ(Autoload(bench).ephy[3], c.result) << std::hex << c.stored << " " << c.oldValue;
  }
}

// A record is voided as a whole even if one byte of it differs. Header 0x1A at 0x51 covers 0x51 to
// 0x53 with 1, 2, 3; asking for 0x04 at 0x53 finds 3 and zeroes all five cells, so 0x51 and 0x52
// lose their values too.
TEST(ClearPreConfigValue, VoidsWholeRecordsWithAnotherValue) {
  const struct {
    const char* name;
    GNIC_CHIP_TYPE model;
    std::vector<uint8_t> stream;
    USHORT cfgAddr;
    UCHAR value;
    std::vector<uint8_t> after;
  } cases[] = {
      {"gen3_same", VXG9revA, {0x18, 0x51, 0x3F}, 0x51, 0x3F, {0x18, 0x51, 0x3F}},
      {"gen3_other", VXG9revA, {0x18, 0x51, 0x3F}, 0x51, 0x3E, {0x00, 0x00, 0x00}},
      {"gen3_run", VXG9revA, {0x1A, 0x51, 1, 2, 3}, 0x53, 0x04, {0, 0, 0, 0, 0}},
      {"gen3_run_other_reg", VXG9revA, {0x1A, 0x51, 1, 2, 3}, 0x54, 0x04, {0x1A, 0x51, 1, 2, 3}},
      {"gen3_not_config", VXG9revA, {0x18, 0x70, 0x3F}, 0x51, 0x3E, {0x18, 0x70, 0x3F}},
      {"gen3_from_0x33", VXG9revA, {0x1B, 0x50, 1, 2, 3, 4}, 0x52, 0x04, {0, 0, 0, 0, 0, 0}},
      {"gen2_second_of_three", VXG8, {0x2A, 0x11, 0x22, 0x33}, 0x52, 0x99, {0, 0, 0, 0}},
      {"gen2_same", VXG8, {0x2A, 0x11, 0x22, 0x33}, 0x52, 0x22, {0x2A, 0x11, 0x22, 0x33}},
      {"gen2_not_written", VXG8, {0x2A, 0x11, 0x22, 0x33}, 0x54, 0x99, {0x2A, 0x11, 0x22, 0x33}},
      // An invalid Config record is stepped over; the one behind it is compared.
      {"gen2_after_invalid", VXG8, {0x3E, 0x44, 0x28, 0x3F}, 0x51, 0x3E, {0x3E, 0x44, 0x00, 0x00}},
      {"gen1_nothing", VXF7revA, {0xA8, 0x3F}, 0x51, 0x3E, {0xA8, 0x3F}},
  };
  for (const auto& c : cases) {
    EfuseBench bench(c.model);
    const unsigned at = bench.adapter()->EfuseSkipByte;
    bench.Poke(at, c.stream);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ClearPreConfigValue(bench.adapter(), c.cfgAddr, c.value, 0)) << c.name;
    // The invalid Config record is passed silently here, whereas the EPHY operations print an
    // error and stop at one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(bench.Span(at, c.after.size()), c.after) << c.name;
  }
}

TEST(IsEphyRegExist, FindsAnEphyRecordOfTheRegister) {
  const struct {
    std::vector<uint8_t> stream;
    BOOLEAN found;
  } cases[] = {
      {{}, FALSE},
      {{0x84, 0xE1, 0x01, 0x1D, 0xF0, 0x55}, FALSE},
      {{0xA5, 0x00, 0x40}, FALSE},
      {{0xA5, 0x00, 0x40, 0x00, 0xA3, 0x99, 0x65}, TRUE},
      {{0x3E, 0x44, 0xA3, 0x99, 0x65}, TRUE},  // stepped over the invalid record
  };
  // The match needs both the EPHY kind and the register number: 0xA5 is EPHY 5 and does not count,
  // and the voided byte before 0xA3 is stepped over singly.
  for (const auto& c : cases) {
    EfuseBench bench(VXG8);
    bench.Poke(8, c.stream);
    EXPECT_EQ(IsEphyRegExist(bench.adapter(), 0x03), c.found) << c.stream.size();
  }
}

TEST(ReplaceEphy, AnInvalidConfigRecordStopsTheWalk) {
  const std::vector<uint8_t> stream = {0x3E, 0x44, 0xA3, 0x99, 0x65};
  for (int op = 0; op < 3; ++op) {
    EfuseBench bench(VXG8);
    bench.Poke(8, stream);
    PMP_ADAPTER a = bench.adapter();
    testing::internal::CaptureStdout();
    // The arguments are chosen so that each operation would burn the record of register 3 if its
    // walk got there: 0x6599 matches the stored value, and 0x1234 differs from it.
    BOOLEAN ok = op == 0 ? ReplaceEphyToGphy(a, 3) : op == 1 ? ReplaceEphyValue(a, 3, 0x6599, 0x6590)
                                                            : ClearPreEphyValue(a, 3, 0x1234, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n error data = 3e incNum = 6") << op;
    EXPECT_FALSE(ok) << op;
    EXPECT_EQ(bench.burns(), 0u) << op;
  }
}

// A record whose header sits exactly at the upper limit: the clearing walks
// reach it, the others stop below it.
TEST(ReplaceEphy, WalkRanges) {
  const std::vector<uint8_t> e3 = {0x23, 0x99, 0x65};  // generation 1 EPHY 3
  auto make = [&](EfuseBench& bench) {
    // Each filler byte is stepped over singly, so the walk lands exactly on 0x80 and not beyond
    // it.
    bench.Poke(8, std::vector<uint8_t>(0x80 - 8, 0x80));  // unknown bytes up to the limit 0x80
    bench.Poke(0x80, e3);
  };
  {
    EfuseBench bench(VXG7revF);
    ASSERT_EQ(bench.adapter()->EfuseWrByteLimit, 0x80u);
    make(bench);
    PMP_ADAPTER a = bench.adapter();
    EXPECT_FALSE(IsEphyRegExist(a, 3));
    EXPECT_TRUE(ReplaceEphyToGphy(a, 3));
    EXPECT_TRUE(ReplaceEphyValue(a, 3, 0x6599, 0x6590));
    // Both calls above report TRUE although they never reached the record.
    EXPECT_EQ(bench.Span(0x80, 3), e3);
    EXPECT_TRUE(ClearPreEphyValue(a, 3, 0x1234, 0));
    EXPECT_EQ(bench.Span(0x80, 3), kVoid3);
  }
}

TEST(ReplaceEphy, InternalBlock) {
  const std::vector<uint8_t> e0a = {0xAA, 0x00, 0x01};  // EPHY 0x0A = 0x0100
  EfuseBench bench(VXG9revB);
  bench.Poke(8, e0a);
  bench.Poke(192, e0a);
  PMP_ADAPTER a = bench.adapter();
  // The last argument 1 selects the internal block at 192. The same record at 8 must survive,
  // which shows that the two areas are walked separately.
  EXPECT_TRUE(ClearPreEphyValue(a, 0x0A, 0x00E8, 1));
  EXPECT_EQ(bench.Span(192, 3), kVoid3);
  EXPECT_EQ(bench.Span(8, 3), e0a);
  // The internal Config records are cleared the same way.
  bench.Poke(195, {0x18, 0x51, 0x3F});
  // The walk has to pass the three cells voided above, 192 to 194, before it meets this record at
  // 195.
  EXPECT_TRUE(ClearPreConfigValue(a, 0x51, 0x3E, 1));
  EXPECT_EQ(bench.Span(195, 3), kVoid3);
}

}  // namespace
