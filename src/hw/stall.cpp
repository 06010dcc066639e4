// The microsecond stall, measured on the controller's free-running timer.
#include "hw/stall.h"

#include "hw/port_access.h"
#include "hw/regs.h"

namespace {

// A timer that never advances must not hang the program: no stall of the
// program (at most 100 us) needs anywhere near this many reads.
const ULONG kMaxTimerReads = 1000000;

}  // namespace

void KeStallExecutionProcessor(PMP_ADAPTER Adapter, USHORT MicroSec) {
  if (Adapter->isPciChip == 1) {
    UCHAR clock;
    ReadPortUchar(Adapter, REG_TIMER_CLOCK, &clock);
    ULONG multiplier = (clock & TIMER_CLOCK_CODE_MASK) + 1;
    USHORT target = static_cast<USHORT>(MicroSec * multiplier * 33);
    // The write starts the count at 1: the target is reached one count later.
    WritePortUlong(Adapter, REG_TIMER, 1);
    ULONG count = 0;
    for (ULONG reads = 0; reads < kMaxTimerReads; ++reads) {
      ReadPortUlong(Adapter, REG_TIMER, &count);
      if (count > target) break;
    }
    return;
  }

  ULONG target = static_cast<USHORT>(MicroSec * 125);
  WritePortUlong(Adapter, REG_TIMER, 0);
  WritePortUlong(Adapter, REG_TIMER_ENABLE, 0xFFFFFFFF);
  ULONG base;
  ReadPortUlong(Adapter, REG_TIMER, &base);
  ULONG elapsed = 0;
  for (ULONG reads = 0; reads < kMaxTimerReads && elapsed <= target; ++reads) {
    ULONG now;
    ReadPortUlong(Adapter, REG_TIMER, &now);
    elapsed += now - base;  // modulo 2^32, so a wrap of the counter counts too
    base = now;
  }
  WritePortUlong(Adapter, REG_TIMER_ENABLE, 0);
  WritePortUlong(Adapter, REG_TIMER, 0);
}
