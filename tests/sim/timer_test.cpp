// The free-running timer at 0x48 on the virtual clock: its rates, restarts,
// the G9 enable register and the faults.
#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace {

constexpr uint64_t kAccessNs = 500;  // the default cost of one port access

TEST(Timer, PciExpressCounts125PerMicrosecond) {
  auto nic = simtest::MakeNic("VXF3");
  ASSERT_NE(nic.c, nullptr);
  nic.Out(0x48, 0);  // restarts from 0
  nic.board->DelayMs(1);
  // The read itself lands one access later.
  EXPECT_EQ(nic.In(0x48), (1'000'000 + kAccessNs) * 125 / 1000);
  // The multiplier register is of no concern on PCI Express.
  nic.Out(0x53, 7, 1);
  nic.Out(0x48, 1);
  nic.board->DelayMs(2);
  EXPECT_EQ(nic.In(0x48), 1 + (2'000'000 + kAccessNs) * 125 / 1000);
}

TEST(Timer, ConventionalPciCounts33TimesTheMultiplier) {
  for (uint32_t code : {0u, 3u, 7u}) {
    auto nic = simtest::MakeNic("VXP4");
    ASSERT_NE(nic.c, nullptr);
    nic.Out(0x53, code | 0xF8, 1);  // only bits 0-2 count
    nic.Out(0x48, 1);
    nic.board->DelayMs(1);
    EXPECT_EQ(nic.In(0x48), 1 + (1'000'000 + kAccessNs) * 33 * (code + 1) / 1000) << code;
  }
}

TEST(Timer, ChangingTheMultiplierKeepsTheCountSoFar) {
  auto nic = simtest::MakeNic("VXP1");
  ASSERT_NE(nic.c, nullptr);
  nic.Out(0x48, 0);
  nic.board->DelayMs(1);              // 1 ms at 33 per microsecond
  nic.Out(0x53, 1, 1);                // from here on 66
  nic.board->DelayMs(1);
  uint32_t expected = (1'000'000 + kAccessNs) * 33 / 1000 + (1'000'000 + kAccessNs) * 66 / 1000;
  EXPECT_NEAR(nic.In(0x48), expected, 1);
}

TEST(Timer, ConsecutiveReadsDifferWhileRunning) {
  auto nic = simtest::MakeNic("VXG6revA");
  ASSERT_NE(nic.c, nullptr);
  uint32_t a = nic.In(0x48);
  uint32_t b = nic.In(0x48);
  EXPECT_NE(a, b);
  EXPECT_NE(nic.In(0x1C), 0u);  // only the G9 reads 0 here
}

TEST(Timer, G9CountsOnlyWhile0x58IsNonZero) {
  for (const char* model : {"VXG9revA", "VXG9revB"}) {
    auto nic = simtest::MakeNic(model);
    ASSERT_NE(nic.c, nullptr);
    EXPECT_EQ(nic.In(0x1C), 0u) << model;
    nic.board->DelayMs(5);
    EXPECT_EQ(nic.In(0x48), 0u) << "held at 0 from power-up: " << model;
    nic.Out(0x58, 0xFFFFFFFF);
    nic.board->DelayMs(1);
    uint32_t running = nic.In(0x48);
    EXPECT_EQ(running, (1'000'000 + kAccessNs) * 125 / 1000) << model;
    nic.Out(0x58, 0);
    uint32_t held = nic.In(0x48);
    nic.board->DelayMs(3);
    EXPECT_EQ(nic.In(0x48), held) << model;
    EXPECT_EQ(held, (1'000'000 + 2 * kAccessNs) * 125 / 1000) << "counted until the write: " << model;
  }
}

TEST(Timer, FaultsFreezeTheCount) {
  auto stopped = simtest::MakeNic("VXF3", R"("timer": "stopped")");
  ASSERT_NE(stopped.c, nullptr);
  uint32_t first = stopped.In(0x48);
  stopped.Out(0x48, 0);
  stopped.board->DelayMs(10);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(stopped.In(0x48), first);

  auto zero = simtest::MakeNic("VXP4", R"("timer": "zero")");
  ASSERT_NE(zero.c, nullptr);
  zero.Out(0x48, 1);
  zero.board->DelayMs(10);
  EXPECT_EQ(zero.In(0x48), 0u);
  EXPECT_EQ(zero.In(0x48), 0u);
}

}  // namespace
