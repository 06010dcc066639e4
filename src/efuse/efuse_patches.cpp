// Applying the model patch table, and the patch run after an EEPROM write.
#include "efuse/efuse_patches.h"

#include <cstdio>

#include "efuse/efuse_burn_steps.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_patch_table.h"
#include "efuse/efuse_records.h"
#include "efuse/efuse_replace.h"
#include "efuse/efuse_writers.h"
#include "platform/platform.h"

namespace {

// Testing model < 64 first keeps the shift inside the 64-bit mask, where a larger count would be
// undefined. With models = 0x30, model values 4 and 5 pass.
bool AppliesTo(const PATCH_GROUP_ROW& row, GNIC_CHIP_TYPE model) {
  return model < 64 && (row.models >> model) & 1;
}

// Bytes left behind the end of the main stream.
long RoomLeft(PMP_ADAPTER Adapter) {
  // Signed on purpose: for an invalid stream the seek returns 999, so the difference goes negative
  // and a row with minRoom is skipped instead of seeing a huge unsigned room.
  return static_cast<long>(Adapter->EfuseWrByteLimit) - SeekEndOfOTPAutolaod(Adapter, 0);
}

// A 4-byte I/O record takes two header bytes and four data bytes, so a pair is adjacent when the
// second starts 6 behind the first: 20 and 26, for example. The seek returns the end of the stream
// when nothing matches, hence the comparison before the second search.
bool IoPairSupplied(PMP_ADAPTER Adapter, const PATCH_GROUP_ROW& row) {
  USHORT first = SeekGphyEphyAndEndOfOtp(Adapter, OtpGmacIoAccess, row.reg, row.value, 4, 0);
  if (first == SeekEndOfOTPAutolaod(Adapter, 0)) return false;
  return SeekGphyEphyAndEndOfOtp(Adapter, OtpGmacIoAccess, row.reg2, row.value2, 4, 0) == first + 6;
}

bool BytesRead(PMP_ADAPTER Adapter, const PATCH_GROUP_ROW& row) {
  // The end must lie strictly behind reg2, so that the whole range belongs to written records. For
  // bytes 10 to 12 an end of 13 is enough, an end of 12 is not.
  if (SeekEndOfOTPAutolaod(Adapter, 0) <= row.reg2) return false;
  for (unsigned pos = row.reg; pos <= row.reg2; ++pos) {
    if (EfuseReadAt(Adapter, pos) != row.value) return false;
  }
  return true;
}

bool ConditionHolds(PMP_ADAPTER Adapter, const PATCH_GROUP_ROW& row) {
  switch (row.condition) {
    case PatchAlways: return true;
    case PatchIfDiffF864Pin: return Adapter->DiffF864Pin != 0;
    case PatchIfLedDrvPatch: return Adapter->LedDrvPatch != 0;
    case PatchIfCapaPatch: return Adapter->EnableCapaPatch != 0;
    case PatchIfNoCapaPatch: return Adapter->EnableCapaPatch == 0;
    case PatchIfClrAspmPara: return Adapter->RequireClrAspmPara != 0;
    case PatchIfNoClrAspmPara: return Adapter->RequireClrAspmPara == 0;
    case PatchIfNoSkipGmacIoF4: return Adapter->SkipWrGmacIoRegF4 == 0;
    case PatchIfG8AsF9: return Adapter->NicG8ChangeToF9 != 0;
    case PatchIfG9AsG8: return Adapter->NicG9ChangeToG8 != 0;
    case PatchIfIcVersion: return Adapter->TcrHwIcVer == row.value;
    case PatchIfNoEphyRecord: return !IsEphyRegExist(Adapter, row.reg);
    case PatchIfCfgSupplies: return IdenticalItemFound(Adapter, OtpEmacCfgAccess, row.reg, row.value, 1, row.intrbl) != 0;
    case PatchIfIoNotSupplied: return !IdenticalItemFound(Adapter, OtpGmacIoAccess, row.reg, row.value, 4, row.intrbl);
    case PatchIfIoPairNotSupplied: return !IoPairSupplied(Adapter, row);
    case PatchIfBytesRead: return BytesRead(Adapter, row);
    case PatchIfF9DidMissing:
      return Adapter->NicG8ChangeToF9 && Adapter->RequireEepromWriteEfusePatch &&
             !Adapter->NicEfuseTable[EFUSE_ITEM_DID].bItemInTable;
  }
  // A condition value without a case above leaves its row unapplied.
  return false;
}

bool RowApplies(PMP_ADAPTER Adapter, const PATCH_GROUP_ROW& row) {
  if (!ConditionHolds(Adapter, row)) return false;
  if (row.minRoom && RoomLeft(Adapter) < row.minRoom) return false;
  if (row.channelType) {
    // SeekChannelData returns the end of the stream when it finds no such write; any other
    // position means the write is present and the row is left out.
    USHORT found = SeekChannelData(Adapter, row.channelType, row.channelAddr, row.channelValue, 4, row.intrbl);
    if (found != SeekEndOfOTPAutolaod(Adapter, row.intrbl)) return false;
  }
  return true;
}

// The value in as many hexadecimal digits as the record has bytes.
void HexOf(const PATCH_OP& op, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  // A count outside 1 to 4 falls back to eight digits, which with the terminator exactly fill the
  // caller's nine bytes. Count 2 and value 0x1A2B give n = 4, shifts 12, 8, 4, 0 and the text
  // 1A2B.
  const unsigned n = op.count >= 1 && op.count <= 4 ? 2u * op.count : 8u;
  for (unsigned k = 0; k < n; ++k) out[k] = kDigits[(op.value >> (4 * (n - 1 - k))) & 0xF];
  out[n] = '\0';
}

// Runs before the search for an identical record, so a trace line shows that the record was
// considered, not that it was burned. Kinds that append nothing return without a trace.
void Announce(PMP_ADAPTER Adapter, const PATCH_OP& op) {
  char text[64];
  char hex[9];
  HexOf(op, hex);
  switch (op.kind) {
    case PatchEphy:
    case PatchClearThenEphy: snprintf(text, sizeof text, "EPHY Reg 0x%02X -> 0x%s", op.reg, hex); break;
    case PatchGphy: snprintf(text, sizeof text, "GPHY Reg 0x%02X -> 0x%s", op.reg, hex); break;
    case PatchIo: snprintf(text, sizeof text, "GMAC IO Reg 0x%02X to 0x%s", op.reg, hex); break;
    case PatchCfg: snprintf(text, sizeof text, "Write Emc Cfg 0x%02X to 0x%s", op.reg, hex); break;
    default: return;
  }
  VdlPrint(Adapter, text);
}

// Appends the record unless the stream already gives the register that value.
BOOLEAN AppendRecord(PMP_ADAPTER Adapter, const PATCH_OP& op, UCHAR intrbl) {
  Announce(Adapter, op);
  const bool check = !(op.flags & PATCH_NO_CHECK);
  switch (op.kind) {
    case PatchEphy:
    case PatchClearThenEphy:
      // TRUE here means the register already gets this value, so no cells are spent. The same
      // holds for the other kinds below.
      if (check && IdenticalItemFound(Adapter, OtpEphyAccess, op.reg, op.value, 2, intrbl)) return TRUE;
      return EfuseWriteEPhyReg(Adapter, op.reg, static_cast<USHORT>(op.value), intrbl);
    case PatchGphy:
      if (check && IdenticalItemFound(Adapter, OtpGphyAccess, op.reg, op.value, 2, intrbl)) return TRUE;
      return EfuseWriteGPhyReg(Adapter, op.reg, op.value, intrbl);
    case PatchIo:
      if (check && IdenticalItemFound(Adapter, OtpGmacIoAccess, op.reg, op.value, op.count, intrbl)) return TRUE;
      return EfuseWriteGMacIOReg(Adapter, op.reg, op.value, op.count, intrbl);
    case PatchCfg:
      if (check && IdenticalItemFound(Adapter, OtpEmacCfgAccess, op.reg, op.value, op.count, intrbl)) return TRUE;
      return EfuseWriteEmacCfgReg(Adapter, op.reg, op.value, op.count, intrbl);
    // The replacing and burning-over kinds are dispatched in ApplyOp and do not belong here.
    default: return FALSE;
  }
}

// Burns a value over bytes in place; each must then read as that value or
// as a byte the autoload steps over.
BOOLEAN BurnOver(PMP_ADAPTER Adapter, const PATCH_OP& op) {
  const UCHAR value = static_cast<UCHAR>(op.value);
  for (unsigned k = 0; k < op.count; ++k) {
    USHORT pos = static_cast<USHORT>(op.reg + k);
    EFuseWrite(Adapter, pos, value);
    UCHAR got = EfuseReadAt(Adapter, pos);
    // The read-back decides, not the write call. A byte that reads 0x00 passes on generation 2,
    // where no header row matches it, but fails on generation 1, where 0x00 is a GPHY header.
    if (got != value && ParseEFuseOtpType(Adapter, got) != OtpUnknowType) return FALSE;
  }
  return TRUE;
}

BOOLEAN ApplyOp(PMP_ADAPTER Adapter, const PATCH_OP& op, UCHAR intrbl) {
  PlatWriteStep step;  // clearing the old value and appending the new one
  // When the step cannot begin, the operation fails before it touches the stream.
  if (!step.begun()) return FALSE;
  switch (op.kind) {
    case PatchClearThenEphy:
      // Voiding goes first, and its failure stops the append. AppendRecord may then still find the
      // new value in place and burn nothing.
      if (!ClearPreEphyValue(Adapter, op.reg, static_cast<USHORT>(op.value), intrbl)) return FALSE;
      return AppendRecord(Adapter, op, intrbl);
    case PatchReplaceEphyToGphy: return ReplaceEphyToGphy(Adapter, op.reg);
    case PatchReplaceEphyValue:
      return ReplaceEphyValue(Adapter, op.reg, static_cast<USHORT>(op.value), static_cast<USHORT>(op.value2));
    case PatchBurnOver: return BurnOver(Adapter, op);
    default: return AppendRecord(Adapter, op, intrbl);
  }
}

}  // namespace

BOOLEAN PatchEfuse(PMP_ADAPTER Adapter) {
  if (!(Adapter->PgMode & PG_MODE_EFUSE) && !Adapter->RequireEepromWriteEfusePatch) return FALSE;
  // The seek never exceeds the write limit except for the 999 it returns on an invalid GMAC
  // configuration record, so nothing is appended to such a stream. A stream without an end marker
  // yields the limit itself and passes.
  if (SeekEndOfOTPAutolaod(Adapter, 0) > Adapter->EfuseWrByteLimit) return FALSE;
  for (unsigned i = 0; i < kPatchGroupCount; ++i) {
    const PATCH_GROUP_ROW& row = kPatchGroups[i];
    // Conditions are evaluated when their row is reached, so they see what earlier rows have just
    // appended; reordering the table can change which rows apply. The model test comes first and
    // spares the stream walks for other models.
    if (!AppliesTo(row, Adapter->GigChipType) || !RowApplies(Adapter, row)) continue;
    for (unsigned k = 0; k < row.opCount; ++k) {
      // The first failure ends the run, and records appended before it stay. A repeated run skips
      // those through the identity check, except operations flagged PATCH_NO_CHECK.
      if (!ApplyOp(Adapter, row.ops[k], row.intrbl)) return FALSE;
    }
  }
  return TRUE;
}

BOOLEAN EepromWriteEfusePatch(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "EepromWriteEfusePatch=====>");
  if (Adapter->ShowVdlStr) DumpEFuse(Adapter, 1, 0);
  BOOLEAN result = TRUE;
  if (SetEFuseTableFromNic(Adapter) != 0) {
    result = FALSE;
  } else if (Adapter->HwSuppEepAutoloadEfuse) {
    // Clearing runs only after the patch has succeeded. Without HwSuppEepAutoloadEfuse neither
    // step runs and the result stays TRUE.
    result = PatchEfuse(Adapter) ? EepromClearEfuseContent(Adapter) : FALSE;
  }
  VdlPrint(Adapter, "<======EepromWriteEfusePatch");
  return result;
}
