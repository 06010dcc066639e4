// The reading at a changed supply voltage: weak fuses that read right only
// at the nominal voltage show up as differences. The voltage is changed
// through the PHY's regulator registers; how depends on the model.
#include <cstring>

#include "efuse/efuse_closing_checks.h"
#include "hw/chip_models.h"
#include "hw/efuse_cells.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

enum VoltStepKind : UCHAR {
  VoltWrite,          // reg <- value
  VoltSave,           // remember reg
  VoltWriteSavedHigh, // reg <- (saved & 0xFF00) | value
  VoltWriteSavedLess, // reg <- saved - value
  VoltWriteSaved,     // reg <- saved
  VoltDelay,          // 1 ms
};

struct VoltStep {
  VoltStepKind kind;
  UCHAR reg;
  USHORT value;
};

#define W(r, v) {VoltWrite, r, v}
#define P(page) {VoltWrite, GPHY_PAGE_SELECT, page}
#define D {VoltDelay, 0, 0}

// Page 2, register 13: the core regulator trim.
const VoltStep kTrimChange[] = {P(2), {VoltSave, 13, 0}, {VoltWriteSavedHigh, 13, 0x50}, P(0), P(0)};
const VoltStep kTrimRestore[] = {P(2), {VoltWriteSaved, 13, 0}, P(0), P(0)};

// Pages 6 and 1: the regulator's output level and step control, moved one
// step at a time.
const VoltStep kRegulatorChange[] = {
    P(6),
    W(0x19, 0x7520), W(0x19, 0x7720),
    W(0x15, 0x5605), D, W(0x15, 0x5604), D, W(0x15, 0x5603), D,
    P(1),
    W(0x12, 0xD0B0), D, W(0x12, 0xB0B0), D, W(0x12, 0x90B0), D, W(0x12, 0x70B0), D, W(0x12, 0x50B0), D,
    W(0x12, 0x30B0), D, W(0x12, 0x10B0), D, W(0x12, 0xE8B0), D, W(0x12, 0xC8B0), D,
    P(0),
};
const VoltStep kRegulatorRestore[] = {
    P(6),
    W(0x19, 0x7520), W(0x19, 0x7720),
    W(0x15, 0x5604), D, W(0x15, 0x5605), D, W(0x15, 0x5606), D,
    P(1),
    W(0x12, 0xE8B0), D, W(0x12, 0x10B0), D, W(0x12, 0x30B0), D, W(0x12, 0x50B0), D, W(0x12, 0x70B0), D,
    W(0x12, 0x90B0), D, W(0x12, 0xB0B0), D, W(0x12, 0xD0B0), D, W(0x12, 0xF0B0), D,
    P(0), P(0),
};

// Page 2, register 13 one step down.
const VoltStep kCoreChange[] = {P(2), {VoltSave, 13, 0}, {VoltWriteSavedLess, 13, 1}, D, P(0)};
const VoltStep kCoreRestore[] = {P(2), {VoltWriteSaved, 13, 0}, D, P(0), P(0)};

const VoltStep kNoRestore[] = {P(0)};

#undef W
#undef P
#undef D

struct VoltSequence {
  const VoltStep* change;
  unsigned changeSteps;
  const VoltStep* restore;
  unsigned restoreSteps;
};

#define CHANGE(a) .change = a, .changeSteps = sizeof a / sizeof a[0]
#define RESTORE(a) .restore = a, .restoreSteps = sizeof a / sizeof a[0]

// Indexed by the model's voltage-check column, in the order of its values.
const VoltSequence kVoltSequences[] = {
    {.change = nullptr, .changeSteps = 0, RESTORE(kNoRestore)},  // VOLT_CHECK_NONE
    {CHANGE(kTrimChange), RESTORE(kTrimRestore)},                // VOLT_CHECK_TRIM
    {CHANGE(kRegulatorChange), RESTORE(kRegulatorRestore)},      // VOLT_CHECK_REGULATOR
    {CHANGE(kCoreChange), RESTORE(kCoreRestore)},                // VOLT_CHECK_CORE_STEP
};
static_assert(sizeof kVoltSequences / sizeof kVoltSequences[0] == VOLT_CHECK_CORE_STEP + 1);

#undef CHANGE
#undef RESTORE

void Run(PMP_ADAPTER Adapter, const VoltStep* steps, unsigned n, USHORT* saved) {
  for (unsigned k = 0; k < n; ++k) {
    const VoltStep& s = steps[k];
    switch (s.kind) {
      case VoltWrite: MP_WritePhyUshort(Adapter, s.reg, s.value); break;
      case VoltSave: *saved = MP_ReadPhyUshort(Adapter, s.reg); break;
      case VoltWriteSavedHigh:
        MP_WritePhyUshort(Adapter, s.reg, static_cast<USHORT>((*saved & 0xFF00) | s.value));
        break;
      case VoltWriteSavedLess: MP_WritePhyUshort(Adapter, s.reg, static_cast<USHORT>(*saved - s.value)); break;
      case VoltWriteSaved: MP_WritePhyUshort(Adapter, s.reg, *saved); break;
      case VoltDelay: PlatDelayMs(1); break;
    }
  }
}

}  // namespace

BOOLEAN EfuseCompContentWithDiffVolt(PMP_ADAPTER Adapter) {
  UCHAR nominal[EFUSE_BYTES];
  UCHAR changed[EFUSE_BYTES];
  // At the nominal voltage the bytes read since the last burn stand.
  for (USHORT pos = 0; pos < EFUSE_BYTES; ++pos) nominal[pos] = EFuseReadCached(Adapter, pos);
  const VoltSequence& seq = kVoltSequences[ModelFacts(Adapter).efuseVoltCheck];
  USHORT saved = 0;
  Run(Adapter, seq.change, seq.changeSteps, &saved);
  EFuseReadAll(Adapter, changed);
  Run(Adapter, seq.restore, seq.restoreSteps, &saved);
  // What was read at the changed voltage is no copy of the array.
  EFuseDropCache(Adapter);
  return memcmp(nominal, changed, sizeof nominal) == 0 ? TRUE : FALSE;
}
