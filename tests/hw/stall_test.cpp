// The microsecond stall on the controller's own timer: PCI Express (125
// counts per microsecond, the G9's gated timer), conventional PCI (33 times
// the multiplier), and timers that never advance.
#include "hw/stall.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/board_bench.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardBench;

std::string Board(const std::string& model, unsigned portAccessNs, const std::string& extra = "") {
  return testsupport::MachineFile(R"({"dev": 3, "model": ")" + model + "\"" + extra + "}",
                                  R"("port_access_ns": )" + std::to_string(portAccessNs));
}

const USHORT kStalls[] = {1, 5, 30, 100};  // what the callers pass
const unsigned kAccessCosts[] = {1, 500, 3000};
// The conventional-PCI count restarts at 1; the stall still lasts the full
// time, even where a port access costs almost nothing.
const unsigned kPciAccessCosts[] = {1, 100, 500, 3000};

// The stall must last at least as long as asked, and not grossly longer: the
// eFuse code stalls hundreds of times per array read.
void ExpectStallLasts(BoardBench& b, USHORT us, unsigned accessNs, const std::string& what) {
  uint64_t start = b.NowNs();
  KeStallExecutionProcessor(b.adapter(), us);
  uint64_t elapsed = b.NowNs() - start;
  EXPECT_GE(elapsed, us * 1000ull) << what << ", " << us << " us, access " << accessNs << " ns";
  EXPECT_LE(elapsed, 2 * us * 1000ull + 10ull * accessNs) << what << ", " << us << " us, access " << accessNs << " ns";
}

TEST(Stall, PciExpressLastsAtLeastTheRequestedTime) {
  for (const char* model : {"VXG8", "VXF3", "VXG9revA", "VXG9revB"}) {
    for (unsigned cost : kAccessCosts) {
      BoardBench b(Board(model, cost));
      ASSERT_TRUE(b.ok());
      ASSERT_EQ(b.adapter()->isPciChip, 0);
      for (USHORT us : kStalls) ExpectStallLasts(b, us, cost, model);
    }
  }
}

TEST(Stall, PciExpressStartsTheTimerAndStopsItAgain) {
  BoardBench b(Board("VXG9revB", 500));
  ASSERT_TRUE(b.ok());
  KeStallExecutionProcessor(b.adapter(), 30);
  const uint16_t io = b.adapter()->ioaddr;
  std::vector<std::pair<uint16_t, uint32_t>> writes;
  for (const auto& w : b.writes) writes.emplace_back(static_cast<uint16_t>(w.port - io), w.value);
  EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint32_t>>{{0x48, 0}, {0x58, 0xFFFFFFFF}, {0x58, 0}, {0x48, 0}}));
  // The G9 timer counts only while 0x58 is set: it is at rest afterwards.
  uint32_t rest = b.nic().TimerCount();
  b.board().DelayMs(1);
  EXPECT_EQ(b.nic().TimerCount(), rest);
}

TEST(Stall, ConventionalPciLastsAtLeastTheRequestedTimeForEveryMultiplier) {
  for (const char* model : {"VXP1", "VXP4"}) {
    for (UCHAR code : {0, 1, 3, 7}) {
      for (unsigned cost : kPciAccessCosts) {
        BoardBench b(Board(model, cost));
        ASSERT_TRUE(b.ok());
        PMP_ADAPTER a = b.adapter();
        a->isPciChip = 1;
        // Bits above the multiplier code do not count.
        b.nic().IoWrite(0x53, 1, code | 0xF8u);
        for (USHORT us : kStalls) ExpectStallLasts(b, us, cost, std::string(model) + " code " + std::to_string(code));
        EXPECT_EQ(b.WritesTo(static_cast<uint16_t>(a->ioaddr + 0x48)), std::vector<uint32_t>(std::size(kStalls), 1))
            << "the count restarts at 1 for each stall";
      }
    }
  }
}

TEST(Stall, TimerThatNeverAdvancesDoesNotHangTheProgram) {
  for (const char* timer : {"stopped", "zero"}) {
    for (const char* model : {"VXG8", "VXP4"}) {
      BoardBench b(Board(model, 500, std::string(R"(, "timer": ")") + timer + "\""));
      ASSERT_TRUE(b.ok());
      b.adapter()->isPciChip = std::string(model) == "VXP4" ? 1 : 0;
      KeStallExecutionProcessor(b.adapter(), 100);
      SUCCEED() << model << " with its timer " << timer << " came back";
    }
  }
}

}  // namespace
