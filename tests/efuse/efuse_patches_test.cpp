// The model patches: the records each model gets on a blank array (checked
// through the controller's autoload, in stream order), a second run, and the
// conditions of the conditional groups both ways.
#include "efuse/efuse_patches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "efuse/efuse_autoload_recorder.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_patch_table.h"
#include "support/efuse_bench.h"
#include "support/test_names.h"

namespace {

using efusetest::Autoload;
using efusetest::C;
using efusetest::E;
using efusetest::G;
using efusetest::I;
using efusetest::Load;
using testsupport::EfuseBench;
using Loads = std::vector<Load>;


// GoogleTest holds one stdout capture at a time, so it is closed here before returning. The
// captured text is dropped unless the caller passes out to compare the messages.
BOOLEAN Patch(EfuseBench& bench, std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  BOOLEAN ok = PatchEfuse(bench.adapter());
  std::string text = testing::internal::GetCapturedStdout();
  if (out) *out = text;
  return ok;
}

// Joins the parts in argument order. The order matters because the logs are compared with vector
// equality, which fails on a swapped pair of records as well as on a missing one.
Loads Cat(std::initializer_list<Loads> parts) {
  Loads all;
  for (const Loads& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Looks for one record at any position. It serves tests where the rest of the log is not of
// interest.
bool Has(const Loads& log, const Load& l) { return std::find(log.begin(), log.end(), l) != log.end(); }

// The records of the groups, as the autoload then performs them.
const Loads kAspm = {C(0x74, 0x8CC1, 2), C(0x7D, 0x073C, 2)};  // group 12
// Three one-byte writes, each a two-byte header plus one data byte, so the group takes 9 bytes of
// the array. The space test for VXG7revA counts on that 9.
const Loads kG7Chip = {C(0x08, 0x04, 1), I(0x44, 0x0E, 1), C(0x7D, 0x3C, 1)};  // group 22
const Loads kG8Ephy = {E(0x00, 0xBA56), E(0x03, 0x856A), E(0x05, 0x6000),
                       E(0x06, 0x9E24), E(0x07, 0xCF40), E(0x0A, 0x0780)};
const Loads kG8BEphy = {E(0x00, 0xB966), E(0x01, 0x713F), E(0x03, 0xA56B), E(0x05, 0x6000), E(0x06, 0xB235),
                        E(0x07, 0xAF40), E(0x0A, 0x0580), E(0x19, 0xFD44), E(0x1E, 0xD8EB)};
// Each EPHY record is followed by a write of 0 to PHY register 0x1F. That makes six records of 3
// bytes, 18 in total, which the VXF8 space test subtracts from the room left.
const Loads kF8Ephy = {E(0x03, 0x6599), G(0x1F, 0), E(0x1E, 0x80EB), G(0x1F, 0), E(0x19, 0xECB0), G(0x1F, 0)};
// Two pairs, each the data word into 0x70 and then the command word into 0x74. A pair is two
// six-byte records, so it needs 12 bytes, and the order inside a pair must hold.
const Loads kF8Channels = {I(0x70, 0xFE5B8080, 4), I(0x74, 0x8003F010, 4), I(0x70, 0x10000000, 4),
                           I(0x74, 0x8003F004, 4)};
// These records go to the separate area starting at cell 192. The first four carry selectors 0 to
// 3 in the third byte of the word, so index 1 (0x8001FFFC) is selector 1; a later test removes it
// by that index.
const Loads kG9BInternal = {I(0xF8, 0x80007FFF, 4), I(0xF8, 0x8001FFFC, 4), I(0xF8, 0x8002FFFF, 4),
                            I(0xF8, 0x8003FFFF, 4), E(0x0A, 0x00E8),        E(0x0B, 0x0511),
                            I(0xF1, 0x00, 1),       I(0xB0, 0xEE0C03E0, 4), I(0x70, 0, 4),
                            I(0x74, 0x8000F268, 4)};

struct ModelPatch {
  GNIC_CHIP_TYPE model;
  Loads loads;
};

// Gives GoogleTest a short text for a failing parameter in place of a dump of the object's raw
// bytes.
void PrintTo(const ModelPatch& c, std::ostream* os) { *os << static_cast<int>(c.model); }


// Expected logs for a blank array with no option flags set. An empty list is a real expectation:
// PatchEfuse succeeds and the autoload finds no record.
const ModelPatch kModelPatches[] = {
    {VXF6revA, Cat({{E(0x06, 0xAF35), E(0x05, 0x4000), E(0x07, 0x8E00)}, kAspm})},
    {VXF6revB, Cat({{E(0x06, 0xAF35), E(0x05, 0x4000), E(0x07, 0x8E00)}, kAspm})},
    {VXF6revC, Cat({{E(0x06, 0xAF35)}, kAspm, {E(0x01, 0x6FE5), E(0x03, 0x07D9)}})},
    {VXF6revD, Cat({{E(0x06, 0xAF35)}, kAspm})},
    {VXF7revA, Cat({{E(0x06, 0xAF35)}, kAspm, {E(0x01, 0x6FE5), E(0x03, 0x07D9), C(0x08, 0x02, 1)}})},
    {VXF7revB, Cat({kAspm, {E(0x03, 0x05D9), C(0x08, 0x02, 1)}})},
    {VXF7revC, Cat({kAspm, {E(0x03, 0x05D9), E(0x19, 0xECBA), I(0xF4, 0x08, 1), I(0xF5, 0x04, 1), C(0x08, 0x02, 1)}})},
    {VXF8, Cat({kF8Ephy, kF8Channels, kAspm})},
    {VXF9revC, {G(0x18, 0x0310), E(0x05, 0x6000)}},
    {VXG6revA, {}},
    {VXG6revB, {}},
    {VXG6revD, {E(0x01, 0x6C7F), E(0x02, 0x011F), E(0x03, 0xC1B2), E(0x1A, 0x0546), E(0x1C, 0x80C4), E(0x1D, 0x78E4),
                E(0x0A, 0x8100)}},
    {VXG7revA, Cat({kG7Chip, {I(0xB0, 0x800C0006, 4), I(0xB4, 0x8000F060, 4)}})},
    {VXG7revB, kG7Chip},
    {VXG7revE, Cat({kG7Chip,
                    {E(0x0C, 0x72E6), E(0x0B, 0xB478), I(0xD2, 0x03, 1), I(0xD2, 0x01, 1), I(0x60, 0x800C0006, 4),
                     E(0x19, 0xFC50), E(0x10, 0x0008)}})},
    {VXG7revF, Cat({kG7Chip, {E(0x0C, 0x72E6), E(0x0B, 0xB478), E(0x19, 0xFC50), E(0x10, 0x0008)}})},
    {VXG8, kG8Ephy},
    {VXG8revB, kG8BEphy},
    {VXG9revA, {I(0xB0, 0xEE0C01E0, 4), I(0x70, 0, 4), I(0x74, 0x8000F268, 4)}},
    {VXG9revB, kG9BInternal},
};

class ModelPatchTest : public testing::TestWithParam<ModelPatch> {};

INSTANTIATE_TEST_SUITE_P(Models, ModelPatchTest, testing::ValuesIn(kModelPatches),
                         [](const testing::TestParamInfo<ModelPatch>& info) {
                           return testsupport::ModelName(info.param.model);
                         });

// Runs the patch twice on one bench. The first run is judged by what the autoload performs, the
// second mainly by the raw cells, so a byte changed without effect on the log is noticed too.
TEST_P(ModelPatchTest, BlankArrayGetsTheGroupsAndASecondRunAddsNothing) {
  const ModelPatch& c = GetParam();
  EfuseBench bench(c.model);
  EXPECT_TRUE(Patch(bench));
  auto first = Autoload(bench);
  EXPECT_EQ(first.log, c.loads);
  // The walk has to stop at an end marker. A matching log alone would not show that the stream is
  // still properly terminated.
  EXPECT_EQ(first.walk.end, sim::AutoloadEnd::Marker);
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 0);

  const std::vector<uint8_t> before = bench.Cells();
  EXPECT_TRUE(Patch(bench));
  if (c.model == VXF6revC || c.model == VXF7revA) {
    // Each run voids the EPHY 1 and 3 records (on this generation the voided
    // bytes read as PHY register 0 records) and writes them again.
    Loads again = Cat({{E(0x06, 0xAF35)}, kAspm, {G(0x00, 0), G(0x00, 0)}});
    // The revision record stays where the first run put it, while the two EPHY records are
    // appended anew. For VXF7revA the order therefore changes from EPHY 1, EPHY 3, C(0x08) to
    // C(0x08), EPHY 1, EPHY 3.
    if (c.model == VXF7revA) again.push_back(C(0x08, 0x02, 1));
    again.push_back(E(0x01, 0x6FE5));
    again.push_back(E(0x03, 0x07D9));
    EXPECT_EQ(Autoload(bench).log, again);
  } else {
    EXPECT_EQ(bench.Cells(), before);
  }
}

TEST(PatchEfuse, EveryRowNamesAModelAndRecords) {
  unsigned groups = 0;
  for (unsigned i = 0; i < kPatchGroupCount; ++i) {
    EXPECT_NE(kPatchGroups[i].models, 0u) << i;
    EXPECT_GT(kPatchGroups[i].opCount, 0) << i;
    // A group may span several neighbouring rows, and a new one starts where the number differs
    // from the row before. Testing i == 0 first keeps the index i - 1 from wrapping.
    if (i == 0 || kPatchGroups[i].group != kPatchGroups[i - 1].group) {
      ++groups;
      // The counter is raised before the comparison, so group numbers must start at 1 and grow by
      // one. A gap, or a group whose rows are split apart, fails here.
      EXPECT_EQ(kPatchGroups[i].group, groups) << i;  // groups in order, none missing
    }
  }
  EXPECT_EQ(groups, 36u);
}

// Options and model flags that switch groups on or change their records.
struct FlagCase {
  // Also becomes the test's name suffix, so it must be unique in the table and hold just letters,
  // digits and underscores.
  const char* name;
  GNIC_CHIP_TYPE model;
  // Applied to the adapter after the bench is built and before the patch runs, since the group
  // conditions are read during PatchEfuse.
  std::function<void(PMP_ADAPTER)> set;
  Loads loads;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }


const FlagCase kFlagCases[] = {
    {"f8_64pin", VXF8, [](PMP_ADAPTER a) { a->DiffF864Pin = 1; },
     Cat({{I(0xF8, 0x800E0064, 4)}, kF8Ephy, {I(0xF7, 0x01, 1)}, kF8Channels, kAspm})},
    {"f6b_ic_version", VXF6revB, [](PMP_ADAPTER a) { a->TcrHwIcVer = 0x2480; },
     Cat({{E(0x06, 0xAF35), G(0x04, 0x01E1), E(0x05, 0x4000), E(0x07, 0x8E00)}, kAspm})},
    {"f7b_clear_aspm", VXF7revB, [](PMP_ADAPTER a) { a->RequireClrAspmPara = 1; },
     {C(0x74, 0x8241, 2), C(0x7D, 0x073C, 2), E(0x03, 0x05D9), C(0x08, 0x02, 1)}},
    {"f7c_skip_f4", VXF7revC, [](PMP_ADAPTER a) { a->SkipWrGmacIoRegF4 = 1; },
     Cat({kAspm, {E(0x03, 0x05D9), E(0x19, 0xECBA), I(0xF5, 0x04, 1), C(0x08, 0x02, 1)}})},
    {"g6d_capacitance", VXG6revD, [](PMP_ADAPTER a) { a->EnableCapaPatch = 1; },
     {E(0x01, 0x6C7F), E(0x02, 0x011F), E(0x03, 0x01B0), C(0x70D, 0x64, 1), E(0x1A, 0x0546), E(0x1C, 0x80C4),
      E(0x1D, 0x78E4), E(0x0A, 0x8100)}},
    {"g6a_led", VXG6revA, [](PMP_ADAPTER a) { a->LedDrvPatch = 1; }, {I(0xD1, 0x92, 1)}},
    {"g8_capacitance", VXG8, [](PMP_ADAPTER a) { a->EnableCapaPatch = 1; },
     Cat({kG8Ephy, {C(0x70D, 0x64, 1)}})},
    {"g8_as_f9", VXG8, [](PMP_ADAPTER a) { a->NicG8ChangeToF9 = 1; },
     Cat({kG8Ephy, {I(0xF1, 0x01, 1), C(0x08, 0x05, 1)}})},
    {"g8_as_f9_after_eeprom", VXG8,
     [](PMP_ADAPTER a) {
       a->NicG8ChangeToF9 = 1;
       // This second flag adds one record to those of g8_as_f9: C(0x02, 0xD002, 2), placed between
       // the I/O write to 0xF1 and the revision write.
       a->RequireEepromWriteEfusePatch = 1;
     },
     Cat({kG8Ephy, {I(0xF1, 0x01, 1), C(0x02, 0xD002, 2), C(0x08, 0x05, 1)}})},
    {"g8_as_f9_after_eeprom_did_known", VXG8,
     [](PMP_ADAPTER a) {
       a->NicG8ChangeToF9 = 1;
       a->RequireEepromWriteEfusePatch = 1;
       // With the device ID item marked as present in the table, C(0x02, 0xD002, 2) is left out,
       // and the expected log is again that of g8_as_f9.
       a->NicEfuseTable[EFUSE_ITEM_DID].bItemInTable = 1;
     },
     Cat({kG8Ephy, {I(0xF1, 0x01, 1), C(0x08, 0x05, 1)}})},
    {"g8b_all", VXG8revB,
     [](PMP_ADAPTER a) {
       // The log follows the order of the groups, not of these assignments: this flag gives the
       // 0xF1 and 0x08 records, EnableCapaPatch the 0x70D record and RequireClrAspmPara the 0x74
       // record at the end.
       a->NicG8ChangeToF9 = 1;
       a->EnableCapaPatch = 1;
       a->RequireClrAspmPara = 1;
     },
     Cat({kG8BEphy, {I(0xF1, 0x01, 1), C(0x08, 0x05, 1), C(0x70D, 0x64, 1), C(0x74, 0x8241, 2)}})},
    {"g9b_as_g8", VXG9revB, [](PMP_ADAPTER a) { a->NicG9ChangeToG8 = 1; },
     Cat({kG9BInternal, {C(0x08, 0x06, 1), I(0xB0, 0xE33B0000, 4)}})},
};

class FlagPatchTest : public testing::TestWithParam<FlagCase> {};

INSTANTIATE_TEST_SUITE_P(Flags, FlagPatchTest, testing::ValuesIn(kFlagCases),
                         [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST_P(FlagPatchTest, RecordsFollowTheFlags) {
  const FlagCase& c = GetParam();
  EfuseBench bench(c.model);
  c.set(bench.adapter());
  EXPECT_TRUE(Patch(bench));
  EXPECT_EQ(Autoload(bench).log, c.loads);
}

TEST(PatchEfuse, OnlyInEfuseModeOrAfterAnEepromWrite) {
  EfuseBench bench(VXG8, {}, {}, PG_MODE_EEPROM);
  // The refusal must come before the array is touched, hence the check for zero burns as well as
  // for FALSE.
  EXPECT_FALSE(Patch(bench));
  EXPECT_EQ(bench.burns(), 0u);
  // The mode stays PG_MODE_EEPROM; this flag alone lets the same bench be patched with the normal
  // VXG8 records.
  bench.adapter()->RequireEepromWriteEfusePatch = 1;
  EXPECT_TRUE(Patch(bench));
  EXPECT_EQ(Autoload(bench).log, kG8Ephy);
}

TEST(PatchEfuse, AStreamBeyondTheLimitOrAFailedRecordStopsIt) {
  {
    // The byte 0x3E makes the search for the stream end return 999 instead of a position, which
    // lies beyond the limit. The patch has to stop there without burning a cell.
    EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0x3E});  // invalid Config record
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PatchEfuse(bench.adapter()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(bench.burns(), 0u);
  }
  {
    // Room for two records: the third fails and ends the patch; the two stay.
    EfuseBench bench(VXG8);
    // Fills cells 8 to 243, leaving 244 to 251 blank. Two three-byte records use 6 of these 8
    // bytes, and the 2 left cannot hold the third.
    bench.Poke(8, std::vector<uint8_t>(252 - 8 - 8, 0x00));
    std::string out;
    EXPECT_FALSE(Patch(bench, &out));
    EXPECT_EQ(out, "\n EFuse is Full");
    EXPECT_EQ(Autoload(bench).log, (Loads{E(0x00, 0xBA56), E(0x03, 0x856A)}));
  }
}

TEST(PatchEfuse, EarlierValuesAreVoidedOrReplaced) {
  {
    // VXG8: EPHY 0 with another value is voided before the patch record.
    EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x34, 0x12});
    EXPECT_TRUE(Patch(bench));
    // The old record A0 34 12 sets EPHY 0 to 0x1234. All three of its bytes become 0x00, which
    // generation 2 steps over one by one, so it leaves no trace in the log.
    EXPECT_EQ(bench.Span(8, 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(Autoload(bench).log, kG8Ephy);
  }
  {
    // VXF9revC: the same for EPHY 5.
    EfuseBench bench(VXF9revC, {0, 0, 0, 0, 0, 0, 0, 0, 0xA5, 0x00, 0x40});
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(Autoload(bench).log, (Loads{G(0x18, 0x0310), E(0x05, 0x6000)}));
  }
  {
    // VXF7revC: EPHY 0x19 = 0xECFA becomes 0xECBA in place; nothing appended for it.
    EfuseBench bench(VXF7revC, {0xFF, 0xFF, 0xFF, 0x39, 0xFA, 0xEC});
    // Burning can only clear bits. Going from 0xFA to 0xBA clears just bit 6, so the low data byte
    // is burned where it stands and the record keeps its place at the head of the log.
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(Autoload(bench).log,
              Cat({{E(0x19, 0xECBA)}, kAspm, {E(0x03, 0x05D9), I(0xF4, 0x08, 1), I(0xF5, 0x04, 1), C(0x08, 0x02, 1)}}));
  }
  {
    // VXF6revA: EPHY 1 and 3 records are voided (PHY register 0 records on this generation).
    EfuseBench bench(VXF6revA, {0xFF, 0xFF, 0xFF, 0x21, 0x11, 0x11, 0x23, 0x33, 0x33});
    EXPECT_TRUE(Patch(bench));
    auto log = Autoload(bench).log;
    // Only the two leading entries are compared. They stand for the voided records 21 11 11 and 23
    // 33 33; the model's own records follow them.
    EXPECT_EQ(Loads(log.begin(), log.begin() + 2), (Loads{G(0x00, 0), G(0x00, 0)}));
  }
}

// Group 8: the revision register is patched only while the stream makes it read 3.
TEST(PatchEfuse, RevisionPatchOnlyOverValue3) {
  const std::vector<uint8_t> rev3 = {0xFF, 0xFF, 0xFF, 0x50, 0x08, 0x03};
  // Writes 3 and then 4 to register 0x08. The later record wins at autoload, so the register does
  // not read 3 although a record with 3 is in the stream.
  const std::vector<uint8_t> rev3then4 = {0xFF, 0xFF, 0xFF, 0x50, 0x08, 0x03, 0x50, 0x08, 0x04};
  for (const auto& cells : {rev3, rev3then4}) {
    EfuseBench bench(VXF6revA, cells);
    EXPECT_TRUE(Patch(bench));
    auto load = Autoload(bench);
    EXPECT_EQ(Has(load.log, C(0x08, 0x02, 1)), cells.size() == rev3.size());
    // For the six-byte stream the patch's 0x02 overrides 3; for the nine-byte stream 0x04 stays.
    // The extra parentheses keep the comma in the key from splitting the macro's arguments.
    EXPECT_EQ((load.config[{0, 0x08}]), cells.size() == rev3.size() ? 0x02 : 0x04);
  }
}

TEST(PatchEfuse, Vxf8ChannelGroupsNeedTwelveBytes) {
  // Groups 2 and 3 take 18 bytes; 10 remain when group 5 is reached.
  {
    EfuseBench bench(VXF8);
    // Blank cells start at 224. After 18 bytes of EPHY records the position is 242, leaving 10
    // below the limit of 252: too few for a 12-byte pair, enough for the two four-byte records of
    // group 12.
    bench.Poke(3, std::vector<uint8_t>(224 - 3, 0x80));
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(Autoload(bench).log, Cat({kF8Ephy, kAspm}));
  }
  {
    // Exactly 12: group 5 fits, group 6 is skipped, and group 12 no longer fits.
    EfuseBench bench(VXF8);
    bench.Poke(3, std::vector<uint8_t>(222 - 3, 0x80));
    std::string out;
    // A pair without room is skipped quietly, but group 12 has no such guard: with 222 + 18 + 12 =
    // 252 nothing is left, its write fails and so does the patch.
    EXPECT_FALSE(Patch(bench, &out));
    EXPECT_EQ(out, "\n EFuse is Full");
    EXPECT_EQ(Autoload(bench).log, Cat({kF8Ephy, {I(0x70, 0xFE5B8080, 4), I(0x74, 0x8003F010, 4)}}));
  }
  {
    // An EPHY 3 record of any value keeps group 2 out.
    EfuseBench bench(VXF8, {0xFF, 0xFF, 0xFF, 0x23, 0x11, 0x11});
    EXPECT_TRUE(Patch(bench));
    EXPECT_FALSE(Has(Autoload(bench).log, E(0x03, 0x6599)));
  }
}

TEST(PatchEfuse, Vxg6bRepairsBytesReading0xCE) {
  std::vector<uint8_t> cells(46, 0x80);  // generation 1 unknown bytes
  // The stream of this model starts at cell 8, so the cells before it are put back to blank.
  for (int k = 0; k < 8; ++k) cells[k] = 0xFF;
  cells[42] = cells[43] = cells[44] = 0xCE;  // an ID record 42-45
  {
    EfuseBench bench(VXG6revB, cells);
    EXPECT_TRUE(Patch(bench));
    // 0xCE becomes 0x8E by clearing bit 6, a change that a burn can make in place. The neighbour
    // at 45 and the blank cell at 46 must stay as they were.
    EXPECT_EQ(bench.Span(42, 5), (std::vector<uint8_t>{0x8E, 0x8E, 0x8E, 0x80, 0xFF}));
    const std::vector<uint8_t> after = bench.Cells();
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(bench.Cells(), after);
  }
  {
    std::vector<uint8_t> other = cells;
    // One differing byte among the three is enough to leave all of them alone.
    other[43] = 0xCF;
    EfuseBench bench(VXG6revB, other);
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(bench.burns(), 0u);
  }
  {
    // The bytes lie behind the end of the stream: left alone.
    std::vector<uint8_t> behind = cells;
    // A blank byte at 30 ends the stream there, so cells 42 to 44 are no longer part of it.
    behind[30] = 0xFF;
    EfuseBench bench(VXG6revB, behind);
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(bench.burns(), 0u);
  }
  {
    sim::EfuseFaults faults;
    sim::EfuseFailBurn f;
    f.pos = 43;
    f.times = 1;
    // Bit 6 is the only bit the repair has to clear at this cell. With it kept, the burn changes
    // nothing and the patch must report FALSE.
    f.keep = 0x40;  // the byte keeps reading 0xCE
    faults.failBurns.push_back(f);
    EfuseBench bench(VXG6revB, cells, faults);
    EXPECT_FALSE(Patch(bench));
  }
}

TEST(PatchEfuse, Vxg7aOcpPairOnlyWhenNotGivenAsAPair) {
  // Data bytes are stored lowest first: 06 00 0C 80 is the value 0x800C0006. The record below it
  // gives 0x8000F060 in the same way.
  const std::vector<uint8_t> b0 = {0x9C, 0xB0, 0x06, 0x00, 0x0C, 0x80};
  const std::vector<uint8_t> b4 = {0x9C, 0xB4, 0x60, 0xF0, 0x00, 0x80};
  const std::vector<uint8_t> io44 = {0x9D, 0x44, 0x0E};
  // Puts eight blank cells in front of the parts, because the stream of this model starts at cell
  // 8.
  auto stream = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> cells(8, 0xFF);
    for (const auto& p : parts) cells.insert(cells.end(), p.begin(), p.end());
    return cells;
  };
  {
    EfuseBench bench(VXG7revA, stream({b0, b4}));
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(Autoload(bench).log, Cat({{I(0xB0, 0x800C0006, 4), I(0xB4, 0x8000F060, 4)}, kG7Chip}));
  }
  {
    EfuseBench bench(VXG7revA, stream({b0, io44, b4}));
    EXPECT_TRUE(Patch(bench));
    auto log = Autoload(bench).log;
    // The record for 0x44 between the two breaks the pair, so both are appended again. Only the
    // end of the log is compared, as the earlier copies remain in it.
    EXPECT_EQ(Loads(log.end() - 2, log.end()), (Loads{I(0xB0, 0x800C0006, 4), I(0xB4, 0x8000F060, 4)}));
  }
  {
    // Eleven bytes left after group 22: the pair is not started.
    EfuseBench bench(VXG7revA);
    // Fills 224 cells from 8, so blank cells start at 232. Group 22 takes 9 bytes and ends at 241,
    // leaving 11 where the pair needs 12. Skipping it still counts as success.
    bench.Poke(8, std::vector<uint8_t>(252 - 11 - 9 - 8, 0x80));
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(Autoload(bench).log, kG7Chip);
  }
}

TEST(PatchEfuse, Vxg7eIo60GroupOnlyOnce) {
  EfuseBench bench(VXG7revE, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9C, 0x60, 0x06, 0x00, 0x0C, 0x80});
  EXPECT_TRUE(Patch(bench));
  auto log = Autoload(bench).log;
  // The existing write to 0x60 holds back the whole group, including the two writes to 0xD2 that
  // would come before it. The EPHY groups after it still run.
  EXPECT_FALSE(Has(log, I(0xD2, 0x03, 1)));
  EXPECT_FALSE(Has(log, I(0xD2, 0x01, 1)));
  EXPECT_TRUE(Has(log, E(0x10, 0x0008)));
}

TEST(PatchEfuse, Vxg9bInternalBlockGroups) {
  {
    // The indirect write of selector 1 is there already (any value): not repeated.
    EfuseBench bench(VXG9revB);
    bench.Poke(192, {0x1B, 0xF8, 0x00, 0x00, 0x01, 0x80});
    EXPECT_TRUE(Patch(bench));
    Loads expected = kG9BInternal;
    // Erase before inserting, so that index 1 still means selector 1. The poked record then goes
    // to the front, since it lies first in the area.
    expected.erase(expected.begin() + 1);
    expected.insert(expected.begin(), I(0xF8, 0x80010000, 4));
    EXPECT_EQ(Autoload(bench).log, expected);
  }
  {
    // An internal EPHY 0x0A of another value is voided; the main stream is not touched.
    EfuseBench bench(VXG9revB);
    bench.Poke(8, {0xAA, 0x00, 0x01});
    bench.Poke(192, {0xAA, 0x00, 0x01});
    EXPECT_TRUE(Patch(bench));
    EXPECT_EQ(bench.Span(192, 3), (std::vector<uint8_t>{0, 0, 0}));
    // The record at 8 keeps its value and cell 11 is still blank, so nothing was voided in or
    // appended to the main stream.
    EXPECT_EQ(bench.Span(8, 4), (std::vector<uint8_t>{0xAA, 0x00, 0x01, 0xFF}));
    EXPECT_EQ(Autoload(bench).ephy[0x0A], 0x0100);  // the main stream is applied last
  }
}

}  // namespace
