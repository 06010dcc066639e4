// The writers on defective arrays: every repair path driven by an injected
// burn fault, checking the bytes left, where the writer went on, the fail
// counter, the result and what the autoload then loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efuse/efuse_autoload_recorder.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_writers.h"
#include "support/efuse_bench.h"

namespace {

using efusetest::Autoload;
using efusetest::D;
using efusetest::G;
using efusetest::I;
using efusetest::Load;
using testsupport::EfuseBench;


// A failed burn of the byte at pos: `keep` bits to clear stay 1, `blow`
// bits clear as well.
sim::EfuseFailBurn Fault(unsigned pos, unsigned times, uint8_t keep, uint8_t blow = 0) {
  sim::EfuseFailBurn f;
  f.pos = pos;
  f.times = times;
  f.keep = keep;
  f.blow = blow;
  return f;
}

// Only the lowest bit to clear stays 1.
sim::EfuseFailBurn Weak(unsigned pos, unsigned times = 1) {
  sim::EfuseFailBurn f;
  f.pos = pos;
  f.times = times;
  return f;
}

sim::EfuseFaults Faults(std::vector<sim::EfuseFailBurn> list) {
  sim::EfuseFaults f;
  f.failBurns = std::move(list);
  return f;
}

template <typename Write>
BOOLEAN Attempt(EfuseBench& bench, Write write, std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  BOOLEAN result = write(bench.adapter());
  std::string text = testing::internal::GetCapturedStdout();
  if (out) *out = text;
  return result;
}

BOOLEAN Gphy4(PMP_ADAPTER a) { return EfuseWriteGPhyReg(a, 0x04, 0x01E1, 0); }
BOOLEAN Io4(PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xB0, 0x11223344, 4, 0); }
BOOLEAN IoF0(PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xF0, 0x55, 1, 0); }

// ---- The header recovery itself ----------------------------------------------

struct HeaderCase {
  const char* name;
  GNIC_CHIP_TYPE model;
  std::vector<uint8_t> stream;  // from the stream start: the failed header first
  std::vector<sim::EfuseFailBurn> faults;
  BOOLEAN result;
  USHORT count;
  std::vector<uint8_t> after;  // the bytes from the failed header on
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }


const HeaderCase kHeaderCases[] = {
    {"gen2_voided", VXG8, {0x80}, {}, TRUE, 0, {0x00, 0xFF}},
    {"gen2_unknown_left", VXG8, {0x01}, {}, TRUE, 0, {0x01, 0xFF}},
    {"gen2_io_voided", VXG8, {0x1D}, {}, TRUE, 0, {0x00, 0xFF}},
    // 0x00 does not take: three bytes voided, the blank one behind burned too.
    {"gen2_run", VXG8, {0x81}, {Fault(8, 1, 0x81)}, TRUE, 3, {0x00, 0x00, 0x00, 0x00, 0xFF}},
    {"gen1_idr_to_0x80", VXF7revA, {0xC6}, {}, TRUE, 0, {0x80, 0xFF}},
    {"gen1_end_to_0x80", VXF7revA, {0xFF}, {}, TRUE, 0, {0x80, 0xFF}},
    {"gen1_gphy_run", VXF7revA, {0x04}, {}, TRUE, 3, {0x00, 0x00, 0x00, 0x80, 0xFF}},
    {"gen1_run_fails", VXF7revA, {0x04}, {Weak(4, 10)}, FALSE, 1, {0x00, 0x01, 0xFF}},
    // Without voiding runs the record is completed with harmless values.
    {"gen1_forbid_ephy", VXG6revA, {0x24}, {}, TRUE, 2, {0x24, 0x34, 0x12, 0xFF}},
    {"gen1_forbid_cfg", VXG6revA, {0x40}, {}, TRUE, 5, {0x40, 0x00, 0xDE, 0xC0, 0x02, 0xD0, 0xFF}},
    {"gen1_forbid_idr", VXG6revA, {0xF8}, {Fault(8, 1, 0x40)}, TRUE, 6,
     {0xC0, 0x02, 0xC0, 0xDE, 0x68, 0x01, 0x23, 0xFF}},
    {"gen1_forbid_config", VXG6revA, {0xA8}, {Fault(8, 1, 0x20)}, TRUE, 1, {0xA0, 0x54, 0xFF}},
    {"gen1_forbid_io", VXG6revA, {0x9D}, {Fault(8, 1, 0x1C)}, TRUE, 5, {0x9C, 0x00, 0x02, 0xC0, 0xDE, 0x68, 0xFF}},
    {"gen3_gphy_completed", VXG9revA, {0x80}, {Fault(8, 1, 0x80)}, TRUE, 2, {0x80, 0x40, 0x11, 0xFF}},
    {"gen3_sw_defined", VXG9revA, {0xC0}, {Fault(8, 1, 0xC0)}, FALSE, 0, {0xC0, 0xFF}},
    {"gen3_end", VXG9revA, {0xFF}, {Fault(8, 1, 0xFF)}, FALSE, 0, {0xFF, 0xFF}},
};

class HeaderRecoveryTest : public testing::TestWithParam<HeaderCase> {};

INSTANTIATE_TEST_SUITE_P(Kinds, HeaderRecoveryTest, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST_P(HeaderRecoveryTest, LeavesAHarmlessRecord) {
  const HeaderCase& c = GetParam();
  EfuseBench bench(c.model, {}, Faults(c.faults));
  PMP_ADAPTER a = bench.adapter();
  const USHORT at = a->EfuseSkipByte;
  bench.Poke(at, c.stream);
  bench.Ephy(4) = 0x1234;
  // The configured MAC address and Config bytes complete ID and Config records.
  const UCHAR mac[6] = {0x02, 0xC0, 0xDE, 0x68, 0x01, 0x23};
  for (int k = 0; k < 6; ++k) a->CfgEfuseTable[EFUSE_ITEM_NODEID].data[k] = mac[k];
  for (int k = 0; k < 6; ++k) a->CfgEfuseTable[EFUSE_ITEM_CONFIG0 + k].data[0] = static_cast<UCHAR>(0x51 + k);
  USHORT count = 99;
  EXPECT_EQ(EFuseHeaderFailRecovery(a, c.stream[0], at, &count), c.result);
  EXPECT_EQ(count, c.count);
  EXPECT_EQ(bench.Span(at, c.after.size()), c.after);
}

// ---- Header failures inside the writers --------------------------------------

TEST(EfuseWriterRecovery, Gen2HeaderWithBitsMissingIsVoidedAndTheRecordFollows) {
  EfuseBench bench(VXG8, {}, Faults({Fault(8, 1, 0x00, 0x04)}));  // 0x84 reads 0x80
  std::string out;
  EXPECT_TRUE(Attempt(bench, Gphy4, &out));
  EXPECT_EQ(out, "\n Header Error, Try To Recovery");
  EXPECT_EQ(bench.Span(8, 5), (std::vector<uint8_t>{0x00, 0x84, 0xE1, 0x01, 0xFF}));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
  EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{G(0x04, 0x01E1)}));
}

TEST(EfuseWriterRecovery, Gen1HeaderVoidingReadsAsAPhyRecord) {
  // 0x04 reads 0x00, a PHY record header on generation 1: the three bytes are
  // voided, the blank byte behind them becomes 0x80 and the record follows.
  EfuseBench bench(VXF7revA, {}, Faults({Fault(3, 1, 0x00, 0x04)}));
  ASSERT_FALSE(bench.adapter()->ForbidRcoveryToGphy);
  EXPECT_TRUE(Attempt(bench, Gphy4));
  EXPECT_EQ(bench.Span(3, 8), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80, 0x04, 0xE1, 0x01, 0xFF}));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
  auto load = Autoload(bench);
  EXPECT_EQ(load.log, (std::vector<Load>{G(0x00, 0x0000), G(0x04, 0x01E1)}));
}

TEST(EfuseWriterRecovery, Gen1WithoutVoidingCompletesTheHeaderWithThePresentValue) {
  EfuseBench bench(VXG6revA, {}, Faults({Fault(8, 1, 0x00, 0x04)}));
  ASSERT_TRUE(bench.adapter()->ForbidRcoveryToGphy);
  bench.Phy(0) = 0x1140;
  EXPECT_TRUE(Attempt(bench, Gphy4));
  EXPECT_EQ(bench.Span(8, 7), (std::vector<uint8_t>{0x00, 0x40, 0x11, 0x04, 0xE1, 0x01, 0xFF}));
  EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{G(0x00, 0x1140), G(0x04, 0x01E1)}));
}

TEST(EfuseWriterRecovery, IdrHeaderFailurePrintsItsOwnMessage) {
  const UCHAR mac[6] = {0x02, 0xC0, 0xDE, 0x68, 0x01, 0x23};
  EfuseBench bench(VXG8, {}, Faults({Fault(8, 1, 0x00, 0x40)}));  // 0xC0 reads 0x80
  std::string out;
  EXPECT_TRUE(Attempt(bench, [&](PMP_ADAPTER a) { return EfuseWriteGmacIdr(a, 0x00, 6, mac, 0); }, &out));
  EXPECT_EQ(out, "\n Error Occur, Try To Recovery Error");
  EXPECT_EQ(bench.Span(8, 2), (std::vector<uint8_t>{0x00, 0xC0}));
  auto load = Autoload(bench);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(load.idr[k], mac[k]);
}

TEST(EfuseWriterRecovery, HeaderThatCannotBeRepairedFails) {
  // Generation 3 burns neither 0x00 nor anything else into the byte.
  EfuseBench bench(VXG9revA, {}, Faults({Fault(8, 5, 0xFF)}));
  EXPECT_FALSE(Attempt(bench, Gphy4));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
  EXPECT_EQ(bench.Cell(8), 0xFF);
}

// ---- Address and data bytes ------------------------------------------------

TEST(EfuseWriterRecovery, AddressByteFailureVoidsThreeBytes) {
  EfuseBench bench(VXG8, {}, Faults({Weak(9)}));
  std::string out;
  EXPECT_TRUE(Attempt(bench, IoF0, &out));
  EXPECT_EQ(out, "\n Address Byte Error");
  EXPECT_EQ(bench.Span(8, 7), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x1D, 0xF0, 0x55, 0xFF}));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
  EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{I(0xF0, 0x55, 1)}));

  // Without voiding runs the writer gives up.
  EfuseBench gen3(VXG9revA, {}, Faults({Weak(9)}));
  EXPECT_FALSE(Attempt(gen3, IoF0));
  EXPECT_EQ(gen3.adapter()->TotalFailCnt, 1);
}

TEST(EfuseWriterRecovery, DataFailureVoidsAPaddedRunAndWritesTheRecordAgain) {
  // A six-byte record from 8 (data from 10): a failure at 10 voids 8-10, one
  // at 11 voids 8-13.
  const struct {
    unsigned failAt;
    unsigned rewrittenAt;
  } cases[] = {{10, 11}, {11, 14}, {12, 14}, {13, 14}};
  for (const auto& c : cases) {
    EfuseBench bench(VXG8, {}, Faults({Weak(c.failAt)}));
    std::string out;
    EXPECT_TRUE(Attempt(bench, Io4, &out)) << c.failAt;
    EXPECT_EQ(out, "\n Data Error, Try To Recovery") << c.failAt;
    EXPECT_EQ(bench.Span(8, c.rewrittenAt - 8), std::vector<uint8_t>(c.rewrittenAt - 8, 0x00)) << c.failAt;
    EXPECT_EQ(bench.Span(c.rewrittenAt, 7), (std::vector<uint8_t>{0x1C, 0xB0, 0x44, 0x33, 0x22, 0x11, 0xFF}));
    EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{I(0xB0, 0x11223344, 4)})) << c.failAt;
  }
}

TEST(EfuseWriterRecovery, WithoutVoidingTheDamagedRecordIsOverriddenByACopy) {
  EfuseBench bench(VXG6revA, {}, Faults({Weak(9)}));  // 0xE1 reads 0xE3
  EXPECT_TRUE(Attempt(bench, Gphy4));
  EXPECT_EQ(bench.Span(8, 7), (std::vector<uint8_t>{0x04, 0xE3, 0x01, 0x04, 0xE1, 0x01, 0xFF}));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
  auto load = Autoload(bench);
  EXPECT_EQ(load.log, (std::vector<Load>{G(0x04, 0x01E3), G(0x04, 0x01E1)}));
  EXPECT_EQ(load.gphy[4], 0x01E1);
}

TEST(EfuseWriterRecovery, DataByteThatCannotBeVoidedFails) {
  EfuseBench bench(VXG8, {}, Faults({Weak(9, 10)}));
  EXPECT_FALSE(Attempt(bench, Gphy4));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
  EXPECT_EQ(bench.Span(8, 3), (std::vector<uint8_t>{0x84, 0x01, 0x00}));  // voided from the top down
}

TEST(EfuseWriterRecovery, PaddedVoidingStaysInsideTheArea) {
  // A four-byte record in 248-251 failing at its last byte would pad up to
  // 253, the error-flag byte: only the area (up to 252) is voided and the
  // writer fails.
  EfuseBench bench(VXG8, {}, Faults({Weak(251)}));
  bench.Poke(8, std::vector<uint8_t>(248 - 8, 0x00));
  EXPECT_FALSE(Attempt(bench, [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0x18, 0x1234, 2, 0); }));
  EXPECT_EQ(bench.Span(248, 8), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
}

// ---- The byte behind the record --------------------------------------------

TEST(EfuseWriterRecovery, NonBlankByteBehindTheRecordIsVoided) {
  {
    EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x5A});
    std::string out;
    EXPECT_TRUE(Attempt(bench, Gphy4, &out));
    EXPECT_EQ(out, "\n Last End Byte is not Equal to 0xFF");
    EXPECT_EQ(bench.Span(8, 7), (std::vector<uint8_t>{0x84, 0xE1, 0x01, 0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{G(0x04, 0x01E1)}));
  }
  {
    // One of the three voids does not take: padded from the stray byte.
    EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x5A}, Faults({Weak(12)}));
    EXPECT_TRUE(Attempt(bench, Gphy4));
    EXPECT_EQ(bench.Span(11, 4), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0xFF}));
  }
  {
    // Several stray bytes: checked again after each run of three.
    EfuseBench bench(VXG8, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x5A, 0x5A, 0x5A, 0x5A});
    std::string out;
    EXPECT_TRUE(Attempt(bench, Gphy4, &out));
    EXPECT_EQ(out, "\n Last End Byte is not Equal to 0xFF\n Last End Byte is not Equal to 0xFF");
    EXPECT_EQ(bench.adapter()->TotalFailCnt, 2);
    EXPECT_EQ(bench.Span(11, 7), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xFF}));
  }
  {
    // Generation 1: the voided run is a PHY record writing register 0.
    EfuseBench bench(VXF7revA, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5A});
    EXPECT_TRUE(Attempt(bench, Gphy4));
    EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{G(0x04, 0x01E1), G(0x00, 0x0000)}));
  }
  {
    // Without voiding runs the writer reports the failure.
    EfuseBench bench(VXG6revA, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x5A});
    EXPECT_FALSE(Attempt(bench, Gphy4));
    EXPECT_EQ(bench.adapter()->TotalFailCnt, 1);
    EXPECT_EQ(bench.Cell(11), 0x5A);
  }
}

// ---- The fail counter ------------------------------------------------------

TEST(EfuseWriterRecovery, TheFailCounterBoundsTheRetries) {
  // Every attempt fails at its first data byte and is voided (3 bytes).
  for (unsigned faults : {10u, 11u}) {
    std::vector<sim::EfuseFailBurn> list;
    for (unsigned k = 0; k < faults; ++k) list.push_back(Weak(9 + 3 * k));
    EfuseBench bench(VXG8, {}, Faults(list));
    BOOLEAN ok = Attempt(bench, Gphy4);
    if (faults == 10) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(bench.adapter()->TotalFailCnt, 10);
      EXPECT_EQ(bench.Span(38, 4), (std::vector<uint8_t>{0x84, 0xE1, 0x01, 0xFF}));
      EXPECT_EQ(Autoload(bench).log, (std::vector<Load>{G(0x04, 0x01E1)}));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(bench.adapter()->TotalFailCnt, 11);
      EXPECT_EQ(bench.Cell(41), 0xFF);  // no twelfth attempt
      // The counter stays: the next writer gives up at once.
      uint64_t burns = bench.burns();
      EXPECT_FALSE(Attempt(bench, IoF0));
      EXPECT_EQ(bench.burns(), burns);
    }
  }
}

}  // namespace
