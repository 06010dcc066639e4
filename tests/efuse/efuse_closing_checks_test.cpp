// The closing checks on the eFuse bench: the read-back comparison with its
// one re-burn, the bound on the end-marker recoveries, the version record
// written once, and the bookkeeping.
#include "efuse/efuse_closing_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efuse/efuse_items.h"
#include "efuse/efuse_records.h"
#include "efuse/efuse_writers.h"
#include "support/board_adapter.h"
#include "support/efuse_bench.h"

namespace {

using testsupport::CaptureOutput;
using testsupport::EfuseBench;
using Bytes = std::vector<uint8_t>;

const Bytes kGphy = {0x10, 0x34, 0x12};

// The bench as a run finds it: the array read, the end noted.
USHORT StartRun(EfuseBench& bench) {
  PMP_ADAPTER a = bench.adapter();
  InitEFuseTable(a);
  EXPECT_EQ(SetEFuseTableFromNic(a), 0);
  a->EfuseEndOfAutloadPos = SeekEndOfOTPAutolaod(a, 0);
  a->PgAction = ActionEfuseWriteGPhyReg;  // no success report
  return a->EfuseEndOfAutloadPos;
}

TEST(EfuseClosingChecks, ABytePastTheRunIsBurnedOnceMore) {
  EfuseBench bench(VXG6revC);
  bench.Poke(8, kGphy);
  USHORT start = StartRun(bench);
  // The run meant byte 9 to hold 0x30: reachable from 0x34 by one more burn.
  bench.adapter()->EfuseRecTable[9] = 0x30;
  std::string out = CaptureOutput([&] { EXPECT_EQ(EfuseClosingChecks(bench.adapter(), start, 0), 0); });
  EXPECT_EQ(bench.Cell(9), 0x30);
  EXPECT_EQ(out, "\n EFuse Remain 241 Bytes!!!");
  EXPECT_EQ(bench.Span(11, 1), Bytes{0xFF});  // the end did not move: no version record
}

TEST(EfuseClosingChecks, AByteNoBurnCanMendEndsWith55) {
  EfuseBench bench(VXG6revC);
  bench.Poke(8, kGphy);
  USHORT start = StartRun(bench);
  bench.adapter()->EfuseRecTable[9] = 0x35;  // a bit that is already 0
  std::string out = CaptureOutput([&] { EXPECT_EQ(EfuseClosingChecks(bench.adapter(), start, 0), 55); });
  EXPECT_EQ(out, "\n Error occur at byte 9 value is 34 after pg complete.\n The value of byte 9 should be 35.");
}

TEST(EfuseClosingChecks, TheVersionRecordOnceAfterAWrite) {
  EfuseBench bench(VXG6revC);
  USHORT start = StartRun(bench);
  bench.Poke(8, {});
  PMP_ADAPTER a = bench.adapter();
  ASSERT_TRUE(EfuseWriteGPhyReg(a, 0x10, 0x1234, 0));
  EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(EfuseClosingChecks(a, start, 0), 0); }), "\n EFuse Remain 237 Bytes!!!");
  EXPECT_EQ(bench.Span(8, 8), (Bytes{0x10, 0x34, 0x12, 0x9E, 0x5C, 0x1E, 0x02, 0xFF}));
  // A later run that burns again finds the version in the stream.
  start = StartRun(bench);
  ASSERT_TRUE(EfuseWriteGPhyReg(a, 0x11, 0x0001, 0));
  EfuseClosingChecks(a, start, 0);
  EXPECT_EQ(bench.Span(15, 4), (Bytes{0x11, 0x01, 0x00, 0xFF}));
}

// A marker behind the last byte the run burned: the record in front of it
// is made harmless, and the check passes on the second look.
TEST(EfuseClosingChecks, AMarkerBehindTheRunIsRecovered) {
  EfuseBench bench(VXG6revC);
  bench.Poke(8, kGphy);
  USHORT start = StartRun(bench);
  bench.adapter()->EfuseEndOfAutloadPos = 8;  // as if the run had burned nothing behind byte 7
  std::string out = CaptureOutput([&] { EXPECT_EQ(EfuseClosingChecks(bench.adapter(), start, 0), 0); });
  EXPECT_EQ(out.substr(0, out.find("\n EFuse Remain")),
            "\n Check End of Autoload Fail, Try to Recovery.\n Recovery Successfully. Try to Check again."
            "\n Recovery Successfully.");
}

TEST(EfuseRunBookkeeping, FlagsAndTheCounter) {
  EfuseBench bench(VXG6revC);
  PMP_ADAPTER a = bench.adapter();
  USHORT start = StartRun(bench);
  // Nothing burned, no failure: nothing written.
  EXPECT_EQ(EfuseRunBookkeeping(a, start, 7), 7);
  EXPECT_EQ(bench.burns(), 0u);
  // A run that burned and met eleven failure events.
  ASSERT_TRUE(EfuseWriteGPhyReg(a, 0x10, 0x1234, 0));
  a->TotalFailCnt = 11;
  EXPECT_EQ(EfuseRunBookkeeping(a, start, 0), 0);
  EXPECT_EQ(bench.Cell(255), 0xFE);
  EXPECT_EQ(bench.Cell(253), 0xF5);  // recovery and too many recoveries
}

}  // namespace
