// The record writers on healthy arrays: the bytes each record kind burns per
// generation, what the autoload makes of them, the room and argument checks,
// the PHY page reset, the management-controller copy and the card reader.
#include "efuse/efuse_writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "efuse/efuse_autoload_recorder.h"
#include "efuse/efuse_items.h"
#include "support/efuse_bench.h"

namespace {

using efusetest::Autoload;
using efusetest::C;
using efusetest::D;
using efusetest::E;
using efusetest::G;
using efusetest::I;
using efusetest::Load;
using testsupport::EfuseBench;

using Writer = std::function<BOOLEAN(PMP_ADAPTER)>;


// Runs a writer with its console output captured.
BOOLEAN Attempt(EfuseBench& bench, const Writer& write, std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  BOOLEAN result = write(bench.adapter());
  // Ending the capture before returning is required, because the next one cannot start while this
  // one is open.
  std::string text = testing::internal::GetCapturedStdout();
  if (out) *out = text;
  return result;
}

const UCHAR kMac[6] = {0x02, 0xC0, 0xDE, 0x68, 0x01, 0x23};

struct WorkedBurn {
  const char* name;
  GNIC_CHIP_TYPE model;
  Writer write;
  // Must be the complete burn, because the test expects the cell right behind it to be blank.
  std::vector<uint8_t> bytes;  // burned from the stream start
  // Listed in stream order, since the autoload log is compared as a sequence.
  std::vector<Load> loads;     // what the autoload then does
};

// googletest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const WorkedBurn& c, std::ostream* os) { *os << c.name; }


const WorkedBurn kWorkedBurns[] = {
    {"gphy_gen2", VXG8, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 0); }, {0x84, 0xE1, 0x01},
     {G(0x04, 0x01E1)}},
    {"gphy_gen1", VXF7revA, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 0); }, {0x04, 0xE1, 0x01},
     {G(0x04, 0x01E1)}},
    {"gphy_gen3", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 0); }, {0x84, 0xE1, 0x01},
     {G(0x04, 0x01E1)}},
    {"ephy_gen2", VXG8, [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x03, 0x6599, 0); }, {0xA3, 0x99, 0x65},
     {E(0x03, 0x6599)}},
    {"ephy_gen1", VXF7revA, [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x1E, 0x80EB, 0); }, {0x3E, 0xEB, 0x80},
     {E(0x1E, 0x80EB)}},
    {"io_gen2", VXG8, [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xF0, 0x55, 1, 0); }, {0x1D, 0xF0, 0x55},
     {I(0xF0, 0x55, 1)}},
    {"io4_gen1", VXF7revA, [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xB0, 0x800C0006, 4, 0); },
     {0x9C, 0xB0, 0x06, 0x00, 0x0C, 0x80}, {I(0xB0, 0x800C0006, 4)}},
    {"io_gen3", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xF0, 0x55, 1, 0); }, {0x18, 0xF0, 0x55},
     {I(0xF0, 0x55, 1)}},
    {"io4_gen3", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xB0, 0xEE0C01E0, 4, 0); },
     {0x1B, 0xB0, 0xE0, 0x01, 0x0C, 0xEE}, {I(0xB0, 0xEE0C01E0, 4)}},
    {"cfg_gen2", VXG8, [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x74, 0x8CC1, 2, 0); },
     {0x60, 0x74, 0xC1, 0x8C}, {C(0x74, 0x8CC1, 2)}},
    {"cfg_gen1_page7", VXF7revA, [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x70D, 0x64, 1, 0); },
     {0x57, 0x0D, 0x64}, {C(0x70D, 0x64, 1)}},
    {"cfg_gen3_short", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x74, 0x8CC1, 2, 0); },
     {0x50, 0x74, 0xC1, 0x8C}, {C(0x74, 0x8CC1, 2)}},
    {"cfg_gen3_long", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x164, 0x11223344, 4, 0); },
     {0x71, 0x64, 0x44, 0x33, 0x22, 0x11}, {C(0x164, 0x11223344, 4)}},
    {"config_gen2", VXG8,
     [](PMP_ADAPTER a) {
       const UCHAR v[] = {0x3F};
       return EfuseWriteGmacCfg(a, 0x51, 1, v, 0);
     },
     {0x28, 0x3F}, {I(0x51, 0x3F, 1)}},
    {"config_gen2_top_two", VXG8,
     [](PMP_ADAPTER a) {
       const UCHAR v[] = {0x12, 0x34};
       return EfuseWriteGmacCfg(a, 0x55, 2, v, 0);
     },
     {0x2F, 0x12, 0x34}, {I(0x55, 0x3412, 2)}},
    {"config_gen1", VXF7revA,
     [](PMP_ADAPTER a) {
       const UCHAR v[] = {0x10};
       return EfuseWriteGmacCfg(a, 0x52, 1, v, 0);
     },
     {0xB0, 0x10}, {I(0x52, 0x10, 1)}},
    {"config_gen3_as_io", VXG9revA,
     [](PMP_ADAPTER a) {
       const UCHAR v[] = {0x3F};
       return EfuseWriteGmacCfg(a, 0x51, 1, v, 0);
     },
     {0x18, 0x51, 0x3F}, {I(0x51, 0x3F, 1)}},
    {"config_gen3_split", VXG9revA,
     [](PMP_ADAPTER a) {
       const UCHAR v[] = {1, 2, 3, 4, 5, 6};
       return EfuseWriteGmacCfg(a, 0x51, 6, v, 0);
     },
     {0x1B, 0x51, 1, 2, 3, 4, 0x19, 0x55, 5, 6}, {I(0x51, 0x04030201, 4), I(0x55, 0x0605, 2)}},
    {"idr_gen2", VXG8, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x00, 6, kMac, 0); },
     {0xC0, 0x02, 0xC0, 0xDE, 0x68, 0x01, 0x23},
     {D(0, 0x02), D(1, 0xC0), D(2, 0xDE), D(3, 0x68), D(4, 0x01), D(5, 0x23)}},
    {"idr_part_gen1", VXF7revA, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x38, 3, kMac, 0); },
     {0xF8, 0x02, 0xC0, 0xDE}, {D(0, 0x02), D(1, 0xC0), D(2, 0xDE)}},
    {"idr_gen3_as_io", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x00, 6, kMac, 0); },
     {0x1B, 0x00, 0x02, 0xC0, 0xDE, 0x68, 0x19, 0x04, 0x01, 0x23},
     {I(0x00, 0x68DEC002, 4), I(0x04, 0x2301, 2)}},
    {"idr_gen3_runs", VXG9revA, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x2A, 3, kMac, 0); },
     {0x18, 0x00, 0x02, 0x18, 0x02, 0xC0, 0x18, 0x04, 0xDE},
     {I(0x00, 0x02, 1), I(0x02, 0xC0, 1), I(0x04, 0xDE, 1)}},
};

// Needs no state of its own; each case builds a fresh bench from its parameter.
class WorkedBurnTest : public testing::TestWithParam<WorkedBurn> {};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Records, WorkedBurnTest, testing::ValuesIn(kWorkedBurns),
                         [](const testing::TestParamInfo<WorkedBurn>& info) { return info.param.name; });

TEST_P(WorkedBurnTest, BurnsTheRecordAtTheEndAndTheAutoloadLoadsIt) {
  const WorkedBurn& c = GetParam();
  EfuseBench bench(c.model);
  PMP_ADAPTER a = bench.adapter();
  // The stream start depends on the model, so it is taken from the adapter rather than fixed at 8.
  const unsigned start = a->EfuseSkipByte;
  std::string out;
  EXPECT_TRUE(Attempt(bench, c.write, &out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(bench.Span(start, c.bytes.size()), c.bytes);
  // A blank cell right behind the record shows that nothing more was burned there and that the
  // stream still has an end.
  EXPECT_EQ(bench.Cell(start + c.bytes.size()), 0xFF);
  EXPECT_EQ(a->TotalFailCnt, 0);
  // Reading the array back through the autoload checks the meaning of the bytes independently of
  // the byte table.
  EXPECT_EQ(Autoload(bench).log, c.loads);
}

TEST(EfuseWriters, AppendBehindTheLastRecord) {
  // The record at 8 is followed by a voided byte at 11. That byte does not end the stream, so the
  // new record must go to 12.
  EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0x84, 0xE1, 0x01, 0x00});
  EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x0DE1, 0); }));
  EXPECT_EQ(bench.Span(12, 4), (std::vector<uint8_t>{0x84, 0xE1, 0x0D, 0xFF}));
  auto load = Autoload(bench);
  EXPECT_EQ(load.gphy[4], 0x0DE1);  // the later record wins
}

TEST(EfuseWriters, TheRecordMustFitBeforeTheLimit) {
  // Generation 2 ends its record area at 252; voided bytes fill 8 ... end - 1.
  for (unsigned left : {2u, 3u}) {
    EfuseBench bench(VXG8);
    // The PHY record needs three cells. With two left it would start at 250 and run to 252, past
    // the area; with three left it takes 249 to 251 and just fits.
    const unsigned end = 252 - left;
    bench.Poke(8, std::vector<uint8_t>(end - 8, 0x00));
    std::string out;
    BOOLEAN ok = Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 0); }, &out);
    if (left == 2) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(out, "\n EFuse is Full");
      EXPECT_EQ(bench.burns(), 0u);
    } else {
      EXPECT_TRUE(ok);
      // The fourth cell is 252, the first one behind the area, and it must stay blank.
      EXPECT_EQ(bench.Span(end, 4), (std::vector<uint8_t>{0x84, 0xE1, 0x01, 0xFF}));
    }
  }

  // A MAC address record that does not fit also sets the run's status.
  EfuseBench bench(VXG8);
  // Six cells are left, but the header and six address bytes need seven, so the record misses by
  // one.
  bench.Poke(8, std::vector<uint8_t>(252 - 6 - 8, 0x00));
  std::string out;
  EXPECT_FALSE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x00, 6, kMac, 0); }, &out));
  EXPECT_EQ(out, "\n EFuse is Full");
  EXPECT_EQ(bench.adapter()->ReturnValue, 52);

  // The internal block ends at 255: a record fits up to 254.
  EfuseBench internal(VXG9revB);
  // Cells 252 to 254 remain for a three-byte record. The same position would be refused in the
  // main stream, whose area ends at 252.
  internal.Poke(192, std::vector<uint8_t>(252 - 192, 0x00));
  EXPECT_TRUE(Attempt(internal, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 1); }));
  EXPECT_EQ(internal.Span(252, 3), (std::vector<uint8_t>{0x84, 0xE1, 0x01}));

  // Without an internal block the bookkeeping bytes behind the area stay out
  // of reach.
  EfuseBench plain(VXG8);
  // Two cells are left before 252. Passing 1 as the last argument must not lift the limit on a
  // model that has no internal block.
  plain.Poke(8, std::vector<uint8_t>(250 - 8, 0x00));
  EXPECT_FALSE(Attempt(plain, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 1); }));
  EXPECT_EQ(plain.burns(), 0u);
}

TEST(EfuseWriters, AStreamThatCannotBeWalkedTakesNoRecord) {
  EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0x3E});  // invalid Config record
  std::string out;
  // Without a known end there is no place to append, so the writer gives up before its first burn.
  EXPECT_FALSE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 0); }, &out));
  EXPECT_EQ(out, "\n error data = 3e incNum = 6");
  EXPECT_EQ(bench.burns(), 0u);
}

TEST(EfuseWriters, BadArgumentsBurnNothing) {
  // Some of the lambdas below hold a reference to this array, so it must outlive the table.
  const UCHAR two[2] = {1, 2};
  const struct {
    const char* name;
    Writer write;
  } cases[] = {
      {"io 5 bytes", [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xF0, 0, 5, 0); }},
      {"io 0 bytes", [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xF0, 0, 0, 0); }},
      {"io register 0x100", [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0x100, 0, 1, 0); }},
      {"cfg 5 bytes", [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x08, 0, 5, 0); }},
      {"cfg 0 bytes", [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x08, 0, 0, 0); }},
      {"cfg address 0x1000", [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x1000, 0, 1, 0); }},
      {"config past Config5", [&](PMP_ADAPTER a) { return EfuseWriteGmacCfg(a, 0x56, 2, two, 0); }},
      {"config below Config0", [&](PMP_ADAPTER a) { return EfuseWriteGmacCfg(a, 0x50, 1, two, 0); }},
      {"config no bytes", [&](PMP_ADAPTER a) { return EfuseWriteGmacCfg(a, 0x51, 0, two, 0); }},
      {"idr count", [&](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x3C, 1, two, 0); }},
      {"gphy register 32", [](PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x20, 0, 0); }},
      {"ephy register 32", [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x20, 0, 0); }},
  };
  // The checks cover the run as a whole: two bytes from 0x56 would reach 0x57, past Config5. Mask
  // 0x3C leaves two address bytes enabled, so a count of 1 contradicts it.
  for (const auto& c : cases) {
    EfuseBench bench(VXG8);
    EXPECT_FALSE(Attempt(bench, c.write)) << c.name;
    EXPECT_EQ(bench.burns(), 0u) << c.name;
  }
  EfuseBench bench(VXG8);
  // The counterpart to the refused run: a single byte at 0x56 is still inside the range.
  EXPECT_TRUE(Attempt(bench, [&](PMP_ADAPTER a) { return EfuseWriteGmacCfg(a, 0x56, 1, two, 0); }));
}

TEST(EfuseWriters, NoEfuseGenerationOrTooManyFailuresWriteNothing) {
  for (int variant = 0; variant < 2; ++variant) {
    EfuseBench bench(VXG8);
    PMP_ADAPTER a = bench.adapter();
    if (variant == 0) {
      a->HwSuppEfuseVer = 0;
    } else {
      // One above the bound, because the bound itself is still accepted, as the last part of this
      // test shows.
      a->TotalFailCnt = EFUSE_MAX_FAIL_COUNT + 1;
    }
    EXPECT_FALSE(Attempt(bench, [](PMP_ADAPTER x) { return EfuseWriteGPhyReg(x, 4, 0x01E1, 0); }));
    EXPECT_FALSE(Attempt(bench, [](PMP_ADAPTER x) { return EfuseWriteGMacIOReg(x, 0xF0, 0x55, 1, 0); }));
    // The three writers cover a PHY, an I/O and a MAC address record, so the refusal is not tied
    // to one record kind.
    EXPECT_FALSE(Attempt(bench, [](PMP_ADAPTER x) { return EfuseWriteGmacIdr(x, 0x00, 6, kMac, 0); }));
    EXPECT_EQ(bench.burns(), 0u);
  }
  // Ten failures are still within the bound.
  EfuseBench bench(VXG8);
  bench.adapter()->TotalFailCnt = EFUSE_MAX_FAIL_COUNT;
  EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER x) { return EfuseWriteGPhyReg(x, 4, 0x01E1, 0); }));
}

TEST(EfuseWriters, AllMacBytesDisabledBurnsNothing) {
  EfuseBench bench(VXG8);
  // An empty write counts as success, and with a count of 0 a null data pointer is accepted.
  EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x3F, 0, nullptr, 0); }));
  // The mask has six meaningful bits, one for each address byte; setting the two above them
  // changes nothing.
  EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0xFF, 0, nullptr, 0); }));
  EXPECT_EQ(bench.burns(), 0u);
}

// The result is 0 without a PHY record, 1 if the last one is GPHY and 2 if it is EPHY; records of
// other kinds behind it do not matter. In the case with 0x3E the two-byte step swallows 0x84, so
// the GPHY record is never seen and the answer stays 2.
TEST(IsGphyAfterEphy, KindOfTheLastPhyRecord) {
  const struct {
    GNIC_CHIP_TYPE model;
    std::vector<uint8_t> stream;
    USHORT expected;
  } cases[] = {
      {VXG8, {}, 0},
      {VXG8, {0x84, 0xE1, 0x01, 0xA3, 0x99, 0x65, 0x1D, 0xF0, 0x55}, 2},  // GPHY, EPHY, I/O
      {VXG8, {0xA3, 0x99, 0x65, 0x00, 0x84, 0xE1, 0x01}, 1},              // EPHY, void, GPHY
      {VXG8, {0x1D, 0xF0, 0x55, 0x28, 0x3F}, 0},
      {VXG8, {0xA3, 0x99, 0x65, 0x3E, 0x84, 0xE1, 0x01}, 2},  // an invalid Config record: 2 bytes stepped
      {VXF7revA, {0x23, 0x99, 0x65, 0x80, 0x04, 0xE1, 0x01}, 1},
      {VXG9revA, {0x1B, 0xB0, 1, 2, 3, 4, 0xA3, 0x99, 0x65}, 2},
  };
  for (const auto& c : cases) {
    EfuseBench bench(c.model);
    // Generation 1 starts its stream elsewhere than generation 2, so the position comes from the
    // adapter.
    bench.Poke(bench.adapter()->EfuseSkipByte, c.stream);
    EXPECT_EQ(IsGphyAfterEphy(bench.adapter()), c.expected) << int(c.model) << " " << c.stream.size();
  }
}

// VXF8 must leave the PHY with page 0 selected after its EPHY records.
TEST(EfuseWriteEPhyReg, PageResetBehindEphyRecords) {
  {
    EfuseBench bench(VXF8);
    // The reset depends on this flag; if the model lost it, the expectations below would fail for
    // a less obvious reason.
    ASSERT_TRUE(bench.adapter()->RequireGphyEphyPatchAtuoloadFail);
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x03, 0x6599, 0); }));
    // The reset is a GPHY record that writes 0 to register 0x1F, and it has to come last to take
    // effect after the EPHY load.
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{E(0x03, 0x6599), G(0x1F, 0x0000)}));
  }
  {
    // A stream that already ends with an EPHY record gets the reset first.
    EfuseBench bench(VXF8, {0xFF, 0xFF, 0xFF, 0x23, 0x11, 0x22});
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x05, 0x4000, 0); }));
    // Two resets are expected: one closes the EPHY record that was already there, the other
    // follows the new one.
    EXPECT_EQ(Autoload(bench).log,
              (std::vector<Load>{E(0x03, 0x2211), G(0x1F, 0), E(0x05, 0x4000), G(0x1F, 0)}));
  }
  {
    // Without room for the reset the EPHY record alone is written.
    EfuseBench bench(VXF8);
    // Five cells stay free. The EPHY record and the reset take three each, six together, so the
    // reset is dropped and the call still succeeds.
    bench.Poke(3, std::vector<uint8_t>(252 - 5 - 3, 0x80));  // unknown bytes on generation 1
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x03, 0x6599, 0); }));
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{E(0x03, 0x6599)}));
  }
  {
    // A model that gets no page reset: the EPHY record stands alone although there is plenty of
    // room.
    EfuseBench bench(VXF7revA);
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteEPhyReg(a, 0x03, 0x6599, 0); }));
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{E(0x03, 0x6599)}));
  }
}

// The management controller's MAC address registers are written through the
// OCP data and command registers (0xB0, 0xB4).
std::vector<Load> OobLoads(const UCHAR* mac) {
  // Each data word has to be in 0xB0 before the command in 0xB4 that uses it. For kMac the words
  // are 0x684CE000 and 0x2301. The cast keeps the shift by 24 unsigned, since a byte of 0x80 or
  // more would not fit a signed int.
  return {I(0xB0, mac[0] | mac[1] << 8 | mac[2] << 16 | static_cast<uint32_t>(mac[3]) << 24, 4),
          I(0xB4, 0x8000F000, 4), I(0xB0, static_cast<uint32_t>(mac[4] | mac[5] << 8), 4), I(0xB4, 0x80003004, 4)};
}

void Configure(PMP_ADAPTER a, const UCHAR* mac) {
  // The request flag alone is not enough: the address is taken from the configured NODEID item,
  // which has to be marked as present.
  a->WrOobNodeId = 1;
  a->CfgEfuseTable[EFUSE_ITEM_NODEID].bItemInTable = 1;
  a->CfgEfuseTable[EFUSE_ITEM_NODEID].dataLength = 6;
  for (int k = 0; k < 6; ++k) a->CfgEfuseTable[EFUSE_ITEM_NODEID].data[k] = mac[k];
}

TEST(EfuseWriteGmacIdr, CopiesTheAddressToTheManagementController) {
  {
    EfuseBench bench(VXG7revA);
    Configure(bench.adapter(), kMac);
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x00, 6, kMac, 0); }));
    std::vector<Load> expected = {D(0, 0x02), D(1, 0xC0), D(2, 0xDE), D(3, 0x68), D(4, 0x01), D(5, 0x23)};
    for (const Load& l : OobLoads(kMac)) expected.push_back(l);
    EXPECT_EQ(Autoload(bench).log, expected);
  }
  {
    // Nothing to burn, but the management controller's registers (all ones
    // here: the bench does not answer OCP reads) differ from the address.
    EfuseBench bench(VXG7revA);
    Configure(bench.adapter(), kMac);
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x3F, 0, nullptr, 0); }));
    EXPECT_EQ(Autoload(bench).log, OobLoads(kMac));
  }
  {
    const UCHAR ones[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EfuseBench bench(VXG7revA);
    Configure(bench.adapter(), ones);
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x3F, 0, nullptr, 0); }));
    EXPECT_EQ(bench.burns(), 0u);
  }
  for (GNIC_CHIP_TYPE model : {VXG7revA, VXG9revA}) {
    // Without the request, and never on generation 3.
    EfuseBench bench(model);
    Configure(bench.adapter(), kMac);
    if (model == VXG7revA) bench.adapter()->WrOobNodeId = 0;
    EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x00, 6, kMac, 0); }));
    for (const Load& l : Autoload(bench).log) EXPECT_NE(l.reg, 0xB4u) << int(model);
  }
}

TEST(EfuseWriteOobNodeId, NeedsTheAddressAndRoom) {
  {
    EfuseBench bench(VXG7revA);
    EXPECT_TRUE(Attempt(bench, EfuseWriteOobNodeId));  // no NODEID configured
    EXPECT_EQ(bench.burns(), 0u);
  }
  for (unsigned room : {17u, 23u}) {
    // One byte short of the four records: none is burned, so that the
    // management controller never gets half of an address.
    EfuseBench bench(VXG7revF);  // record area ends at 0x80
    Configure(bench.adapter(), kMac);
    bench.Poke(8, std::vector<uint8_t>(0x80 - room - 8, 0x80));
    EXPECT_TRUE(Attempt(bench, EfuseWriteOobNodeId));
    EXPECT_EQ(bench.burns(), 0u) << room;
  }
  {
    EfuseBench bench(VXG7revF);
    Configure(bench.adapter(), kMac);
    bench.Poke(8, std::vector<uint8_t>(0x80 - 24 - 8, 0x80));
    EXPECT_TRUE(Attempt(bench, EfuseWriteOobNodeId));
    EXPECT_EQ(Autoload(bench).log, OobLoads(kMac));
  }
}

TEST(EfuseWriteCardReaderMacIo, IndirectWriteOnVxf8Only) {
  EfuseBench bench(VXF8);
  EXPECT_TRUE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteCardReaderMacIo(a, 0x1123, 0x0047FF3A); }));
  EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{I(0x70, 0x0047FF3A, 4), I(0x74, 0x8003F123, 4)}));

  EfuseBench other(VXG8);
  std::string out;
  EXPECT_FALSE(Attempt(other, [](PMP_ADAPTER a) { return EfuseWriteCardReaderMacIo(a, 0x123, 1); }, &out));
  EXPECT_EQ(out, "\n This Command Does Not Support This Chip");
  EXPECT_EQ(other.burns(), 0u);

  // Room for the data record but not for its command: neither is burned.
  EfuseBench full(VXF8);
  full.Poke(3, std::vector<uint8_t>(0xFC - 11 - 3, 0x80));
  out.clear();
  EXPECT_FALSE(Attempt(full, [](PMP_ADAPTER a) { return EfuseWriteCardReaderMacIo(a, 0x123, 1); }, &out));
  EXPECT_EQ(out, "\n EFuse is Full");
  EXPECT_EQ(full.burns(), 0u);
}

}  // namespace
