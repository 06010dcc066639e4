// eFuse cell access on the whole simulated controller, with the settings that
// identification gives each model: the command each protocol sends, the
// switch register left closed, and the poll limit of a dead access engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/efuse_cells.h"
#include "hw/chip_identify.h"
#include "sim/controller_parts.h"
#include "support/board_bench.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using testsupport::BoardBench;

// Lets CheckMacVersion fill in the model settings that the eFuse calls rely on, with the
// programming fields set first because the call is made in that mode. What it prints is captured
// and dropped. The return type must stay void, since ASSERT_EQ leaves the function with a plain
// return.
void IdentifyForEfuse(BoardBench& b) {
  PMP_ADAPTER a = b.adapter();
  a->PgMode = PG_MODE_EFUSE;
  a->PgSuppNic = 0xF;
  a->PgAction = ActionWriteEEPROM;
  testing::internal::CaptureStdout();
  ASSERT_EQ(CheckMacVersion(a), 0);
  testing::internal::GetCapturedStdout();
}

// The burn commands sent to the access register.
std::vector<uint32_t> Burns(BoardBench& b) {
  std::vector<uint32_t> burns;
  // Reads use the same access register, so the commands are told apart by their flag: bit 30 marks
  // a burn when HwSuppEfuseVer is 3, bit 31 for the other protocols.
  for (uint32_t v : b.WritesTo(static_cast<uint16_t>(b.adapter()->ioaddr + 0xDC))) {
    if (v & (b.adapter()->HwSuppEfuseVer == 3 ? 0x40000000u : 0x80000000u)) burns.push_back(v);
  }
  return burns;
}

struct Protocol {
  const char* model;
  bool raisedVoltage;  // bits 27-28 = 1, 0 in the burn command
};

// Plain cells with and without the write lock, 16+1 cells of generation 2,
// generation 3 with and without the mask of the internal block.
const Protocol kProtocols[] = {{"VXF6revA", false}, {"VXG6revA", false}, {"VXF9revC", true},
                               {"VXG8", true},      {"VXG9revA", false}, {"VXG9revB", false}};

TEST(EfuseCellsOnTheBoard, BurnReachesTheCellAndLeavesTheSwitchClosed) {
  for (const Protocol& p : kProtocols) {
    BoardBench b(testsupport::OneControllerBoard(p.model));
    ASSERT_TRUE(b.ok());
    IdentifyForEfuse(b);
    PMP_ADAPTER a = b.adapter();
    sim::EfuseArray& fuses = *b.board().PartsAt(0)->efuse();
    // Drops what the identification wrote, so that Burns() sees only the commands of the loop
    // below.
    b.ClearRecords();
    // 0x40 and 0x41 are an even and odd pair in one word; the other two positions lie further up
    // the array.
    for (USHORT pos : {0x40, 0x41, 0xC2, 0xFD}) {
      EXPECT_EQ(EFuseWrite(a, pos, 0xA5), 0) << p.model << " at " << pos;
      EXPECT_EQ(fuses.Cell(pos), 0xA5) << p.model << " at " << pos;
      EXPECT_EQ(EFuseRead(a, pos), 0xA5) << p.model << " at " << pos;
    }
    EXPECT_EQ(fuses.ReadSwitch() & 0xC4, 0) << p.model << ": write enable and mask are down again";
    const std::vector<uint32_t> burns = Burns(b);
    // Four writes must give exactly four burns: a hidden retry would raise the number, while the
    // read-backs don't count.
    ASSERT_EQ(burns.size(), 4u) << p.model;
    for (uint32_t command : burns) {
      // Shifting by 27 and masking with 3 isolates the two voltage bits; a command with 0x08000000
      // set and bit 28 clear yields 1.
      EXPECT_EQ((command >> 27) & 3, p.raisedVoltage ? 1u : 0u) << p.model << std::hex << " command " << command;
    }
  }
}

TEST(EfuseCellsOnTheBoard, GenerationTwoFusesNeedTheRaisedVoltage) {
  for (const char* model : {"VXF9revC", "VXG8revB"}) {
    BoardBench b(testsupport::OneControllerBoard(model));
    ASSERT_TRUE(b.ok());
    IdentifyForEfuse(b);
    // Cleared after the identification, so that its model settings can't put the flag back. The
    // burn then has to fail and leave the cell blank.
    b.adapter()->WrEfuseIncrVolt = 0;
    EXPECT_EQ(EFuseWrite(b.adapter(), 0x40, 0x00), 1) << model;
    EXPECT_EQ(b.board().PartsAt(0)->efuse()->Cell(0x40), 0xFF) << model;
  }
}

TEST(EfuseCellsOnTheBoard, DeadAccessEngineTimesOutAfterThreeHundredPolls) {
  for (const Protocol& p : kProtocols) {
    BoardBench b(testsupport::OneControllerBoard(p.model, R"("efuse": {"flag_stuck": true})"));
    ASSERT_TRUE(b.ok());
    IdentifyForEfuse(b);
    PMP_ADAPTER a = b.adapter();
    // Two keys, one for the read prompt and one for the write prompt, as both time-outs wait for a
    // key.
    testsupport::StdinFeed keys("ab");
    testing::internal::CaptureStdout();
    b.nic().ClearReadCounts();
    uint64_t start = b.NowNs();
    EXPECT_EQ(EFuseRead(a, 0x11), 0x00) << p.model;
    uint64_t elapsed = b.NowNs() - start;
    EXPECT_EQ(b.nic().ReadCount(0xDC, 4), 300u) << p.model;
    EXPECT_GE(elapsed, 30'000'000u) << p.model << ": 300 polls, 100 us apart";
    // 300 polls of 100 us take 30 ms; the limit leaves 5 ms for everything else the read does.
    EXPECT_LT(elapsed, 35'000'000u) << p.model;
    b.nic().ClearReadCounts();
    // The failed read above returned 0x00, which is also the value asked for here. Only a time-out
    // that is reported by itself, not through a comparison, can give 1.
    EXPECT_EQ(EFuseWrite(a, 0x11, 0x00), 1) << p.model;
    // A read-back would poll the stuck flag for another 300 reads and bring the count to 600.
    EXPECT_EQ(b.nic().ReadCount(0xDC, 4), 300u) << p.model << ": no read-back after a time-out";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\tEFuse read access flag not changed. Press any key to continue..."
              "\n\tEFuse write access flag not changed. Press any key to continue...")
        << p.model;
    EXPECT_EQ(b.board().PartsAt(0)->efuse()->ReadSwitch() & 0xC4, 0) << p.model;
  }
}

}  // namespace
