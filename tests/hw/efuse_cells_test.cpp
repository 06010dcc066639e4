// eFuse cell access against the simulated array, for each access protocol.
#include "hw/efuse_cells.h"

#include <gtest/gtest.h>

#include "support/efuse_bench.h"
#include "support/temp_dir.h"
#include "support/test_names.h"

namespace {

using testsupport::EfuseBench;

// One model per protocol: plain cells, 16+1 cells, generation 3, and the
// generation 3 model with the internal block and its mask.
class EfuseCellsTest : public testing::TestWithParam<GNIC_CHIP_TYPE> {};

// Each TEST_P runs once for each of the four models, and the name function puts the model into the
// test name, so a failure shows which protocol broke.
INSTANTIATE_TEST_SUITE_P(Protocols, EfuseCellsTest, testing::Values(VXG6revA, VXG8, VXG9revA, VXG9revB),
                         [](const testing::TestParamInfo<GNIC_CHIP_TYPE>& info) {
                           return testsupport::ModelName(info.param);
                         });

TEST_P(EfuseCellsTest, ReadsAndBurnsAtEvenAndOddAddresses) {
  // The list fills the cells from address 0; cells beyond it stay blank, which is why address 200
  // reads 0xFF below.
  EfuseBench bench(GetParam(), {0x12, 0x34, 0x56, 0x78});
  PMP_ADAPTER a = bench.adapter();
  EXPECT_EQ(EFuseRead(a, 0), 0x12);
  EXPECT_EQ(EFuseRead(a, 1), 0x34);
  EXPECT_EQ(EFuseRead(a, 3), 0x78);
  EXPECT_EQ(EFuseRead(a, 200), 0xFF);

  // Even and odd partners are burned one after the other, including the pairs at the end of each
  // half of the array, so a mix-up of the two bytes of a word shows.
  for (USHORT pos : {8, 9, 0x20, 0x21, 0x7E, 0x7F, 0xFE, 0xFF}) {
    EXPECT_EQ(EFuseWrite(a, pos, 0x5A), 0) << pos;
    EXPECT_EQ(bench.Cell(pos), 0x5A) << pos;
    EXPECT_EQ(EFuseRead(a, pos), 0x5A) << pos;
  }
  // The neighbour in the same word is untouched by a 16+1 burn.
  EXPECT_EQ(bench.Cell(10), 0xFF);
  // The end mark is one past the highest position written: 0xFF + 1 = 0x100.
  EXPECT_EQ(a->EfuseEndOfAutloadPos, 0x100);
  EXPECT_EQ(a->EfuseRecTable[0x21], 0x5A);
}

TEST_P(EfuseCellsTest, ABurnCanOnlyClearBits) {
  EfuseBench bench(GetParam(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  PMP_ADAPTER a = bench.adapter();
  // Burning 0xF0 into 0x0F leaves 0x0F & 0xF0 = 0x00. That differs from the request, so the write
  // returns 1, while the table still records 0xF0.
  EXPECT_EQ(EFuseWrite(a, 8, 0xF0), 1);  // asks for bits the cell no longer has
  EXPECT_EQ(bench.Cell(8), 0x00);
  EXPECT_EQ(a->EfuseRecTable[8], 0xF0);
}

TEST_P(EfuseCellsTest, WithoutWriteEnableNothingIsBurned) {
  EfuseBench bench(GetParam());
  PMP_ADAPTER a = bench.adapter();
  // If the lock were already off for a model, clearing it would change nothing and the test would
  // prove nothing.
  ASSERT_TRUE(a->HwSuppEfuseLock);
  a->HwSuppEfuseLock = 0;  // the write-enable bits are then never raised
  EXPECT_EQ(EFuseWrite(a, 9, 0x00), 1);
  EXPECT_EQ(bench.Cell(9), 0xFF);
}

TEST_P(EfuseCellsTest, AFailingBurnReportsAndKeepsTheRequestedValue) {
  sim::EfuseFaults faults;
  // The pair is the cell address and the number of burns that fail there, so only the first burn
  // at 0x12 is lost.
  faults.failBurns.push_back({0x12, 1});
  EfuseBench bench(GetParam(), {}, faults);
  PMP_ADAPTER a = bench.adapter();
  // Set beyond 0x12 on purpose: the write may push the end mark up but must not pull it down to
  // 0x13.
  a->EfuseEndOfAutloadPos = 0x40;
  EXPECT_EQ(EFuseWrite(a, 0x12, 0x80), 1);
  EXPECT_NE(bench.Cell(0x12), 0x80);
  EXPECT_EQ(a->EfuseRecTable[0x12], 0x80);
  EXPECT_EQ(a->EfuseEndOfAutloadPos, 0x40);  // below the end: unchanged
  // The first call gave up after its one failed burn, so trying again is left to the caller.
  EXPECT_EQ(EFuseWrite(a, 0x12, 0x80), 0);   // the next burn takes
}

TEST_P(EfuseCellsTest, VoidingBurnsZero) {
  EfuseBench bench(GetParam(), {0, 0, 0, 0, 0, 0, 0, 0, 0x84, 0xE1, 0x01});
  PMP_ADAPTER a = bench.adapter();
  // Zero can be reached from whatever a cell holds, because burning only clears bits; here the
  // 0xE1 at address 9 goes to 0x00.
  EXPECT_TRUE(EfuseWriteInvalidCmd(a, 9));
  EXPECT_EQ(bench.Cell(9), 0x00);
}

TEST(EfuseCells, StuckAccessFlagTimesOut) {
  sim::EfuseFaults faults;
  faults.flagStuck = true;
  EfuseBench bench(VXG8, {}, faults);
  PMP_ADAPTER a = bench.adapter();
  // One key for each of the two prompts, or the second time-out would find no input.
  testsupport::StdinFeed keys("xy");
  testing::internal::CaptureStdout();
  EXPECT_EQ(EFuseRead(a, 5), 0x00);
  // The value asked for equals what the timed-out read returned, so a result taken from a
  // read-back would wrongly look like success.
  EXPECT_EQ(EFuseWrite(a, 5, 0x00), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\tEFuse read access flag not changed. Press any key to continue..."
            "\n\tEFuse write access flag not changed. Press any key to continue...");
}

TEST(EfuseCells, TheVoidingGivesUpAfterFiveBurns) {
  sim::EfuseFaults faults;
  // Five failures match the limit exactly. A sixth burn would have taken, so the false result
  // together with a count of 5 pins the limit from both sides.
  faults.failBurns.push_back({0x30, 5});
  EfuseBench bench(VXG8, {}, faults);
  EXPECT_FALSE(EfuseWriteInvalidCmd(bench.adapter(), 0x30));
  EXPECT_EQ(bench.burns(), 5u);
}

struct Displayed {
  std::string count;
  std::string status;
};

// Captures the two printouts separately, so that each can be compared as a whole.
Displayed Display(EfuseBench& bench) {
  testing::internal::CaptureStdout();
  DispEfuseWrCnt(bench.adapter());
  Displayed d;
  d.count = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  DispEfuseWrErrStatus(bench.adapter());
  d.status = testing::internal::GetCapturedStdout();
  return d;
}

TEST(EfuseBookkeeping, WriteCounterAndErrorByteOfTheUsualLayout) {
  EfuseBench blank(VXG8);
  Displayed d = Display(blank);
  EXPECT_EQ(d.count, "\n Efuse Write Count = 0 ");
  EXPECT_EQ(d.status, "\n Error Status = Normal");

  std::vector<uint8_t> cells(256, 0xFF);
  // The counter is the number of cleared bits: 0xF0 has four, which prints as 4.
  cells[255] = 0xF0;
  // A cleared bit stands for an error here too: 0xFA has bits 0 and 2 cleared, hence two names in
  // the status text.
  cells[253] = 0xFA;
  EfuseBench used(VXG8, cells);
  d = Display(used);
  EXPECT_EQ(d.count, "\n Efuse Write Count = 4 ");
  EXPECT_EQ(d.status, "\n Error Status = EFUSE_IO_ERR_PRE_READ EFUSE_IO_ERR_DIFF_VOLT_COMP ");
  EXPECT_TRUE(CountEfuseWritingNum(used.adapter()));
  // Counting one more write clears the next bit up, 0xF0 to 0xE0, which a burn can do without an
  // erase.
  EXPECT_EQ(used.Cell(255), 0xE0);

  // All eight bits of cell 255 are used and one of cell 254, so the count is 8 + 1 = 9.
  cells[255] = 0x00;
  cells[254] = 0xFE;
  EfuseBench nine(VXG8, cells);
  EXPECT_EQ(Display(nine).count, "\n Efuse Write Count = 9 ");

  // With both bytes at zero there is no bit left to clear; counting must then fail without sending
  // a burn.
  cells[254] = 0x00;
  EfuseBench full(VXG8, cells);
  EXPECT_EQ(Display(full).count, "\n Efuse Write Count = More than 16 ");
  uint64_t before = full.burns();
  EXPECT_FALSE(CountEfuseWritingNum(full.adapter()));
  EXPECT_EQ(full.burns(), before);
}

TEST(EfuseBookkeeping, TheInternalBlockLayoutMovesTheBytes) {
  EfuseBench bench(VXG9revB);
  PMP_ADAPTER a = bench.adapter();
  // This limit is what selects the other layout: the counter is then expected at 0xBF instead of
  // 255 and the error byte at 0xBA instead of 253.
  ASSERT_EQ(a->EfuseWrByteLimit, 0xBCu);
  EXPECT_TRUE(CountEfuseWritingNum(a));
  EXPECT_EQ(bench.Cell(0xBF), 0xFE);
  EXPECT_TRUE(CountEfuseWritingNum(a));
  EXPECT_EQ(bench.Cell(0xBF), 0xFC);
  // The 0x30 in the argument must not get into the stored status, which ends up as 0xA.
  SetHwIoErr(a, EFUSE_IO_ERR_RECOVERY | EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED | 0x30);
  EXPECT_EQ(a->EfuseIoStatus, 0xAu);
  WrEfuseIoErrToNic(a);
  // Errors are stored inverted: 0xFF with the bits of 0x0A cleared is 0xF5. The usual position,
  // 253, has to stay blank.
  EXPECT_EQ(bench.Cell(0xBA), 0xF5);
  EXPECT_EQ(bench.Cell(253), 0xFF);
  uint64_t before = bench.burns();
  // The bits of 0xA are already cleared in the cell, so a repeated call must not use up another
  // burn.
  WrEfuseIoErrToNic(a);  // nothing new to record: no burn
  EXPECT_EQ(bench.burns(), before);
}

}  // namespace
