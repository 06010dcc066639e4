// The closing checks of a programming run and the run bookkeeping.
#include "efuse/efuse_closing_checks.h"

#include "core/status.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_records.h"
#include "efuse/efuse_writers.h"
#include "hw/efuse_cells.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// A marker that keeps moving after this many recoveries is given up on.
const int kMaxEndRecoveries = 3;
// The version record: a two-byte header and two data bytes.
const long kVersionRecordRoom = 4;

long Remain(PMP_ADAPTER Adapter, USHORT end) {
  return static_cast<long>(Adapter->EfuseWrByteLimit) - static_cast<long>(end);
}

void PrintRemain(PMP_ADAPTER Adapter, USHORT end) {
  PlatPrintf("\n EFuse Remain %d Bytes!!!", static_cast<int>(Remain(Adapter, end)));
}

// The marker must sit right behind the last byte burned in this run. A byte
// that reads as a record behind it is made harmless, up to four times.
SHORT CheckEndOfAutoload(PMP_ADAPTER Adapter) {
  int chkEndByteCnt = 0;
  bool bEndOfAutoloadFailed = false;
  BOOLEAN bSuccess = 1;
  for (;;) {
    USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
    if (end > Adapter->EfuseWrByteLimit) {
      bSuccess = 0;
      break;
    }
    if (end <= Adapter->EfuseEndOfAutloadPos) {
      if (bEndOfAutoloadFailed) PlatPrintf("\n Recovery Successfully.");
      break;
    }
    bEndOfAutoloadFailed = true;
    PlatPrintf("\n Check End of Autoload Fail, Try to Recovery.");
    USHORT pos = Adapter->EfuseEndOfAutloadPos;
    USHORT count = 0;
    bSuccess = EFuseHeaderFailRecovery(Adapter, EFuseRead(Adapter, pos), pos, &count);
    if (!bSuccess) break;
    PlatPrintf("\n Recovery Successfully. Try to Check again.");
    if (chkEndByteCnt++ >= kMaxEndRecoveries) break;
  }

  // The comparison that follows checks the cells themselves: no copy of them.
  EFuseReadAll(Adapter, Adapter->EfuseTable);
  USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  if (!bEndOfAutoloadFailed) return STATUS_OK;
  if (!bSuccess) {
    PlatPrintf("\n Recovery End of Autoload Fail.");
    return STATUS_CLOSING_CHECK;
  }
  if (chkEndByteCnt < kMaxEndRecoveries) {
    PrintRemain(Adapter, end);
  } else if (end > Adapter->EfuseEndOfAutloadPos) {
    PlatPrintf("\n Recovery End of Autoload Fail.");
    return STATUS_CLOSING_CHECK;
  }
  return STATUS_OK;
}

// The first position from 0 to last that reads other than what the run
// burned, or -1.
int FirstDifference(PMP_ADAPTER Adapter, unsigned last) {
  for (unsigned pos = 0; pos <= last && pos < EFUSE_BYTES; ++pos) {
    if (Adapter->EfuseTable[pos] != Adapter->EfuseRecTable[pos]) return static_cast<int>(pos);
  }
  return -1;
}

// EfuseTable holds a fresh reading. A byte that differs is burned once more.
SHORT CompareReadBack(PMP_ADAPTER Adapter) {
  USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  int pos = FirstDifference(Adapter, end);
  if (pos < 0) return STATUS_OK;
  EFuseWrite(Adapter, static_cast<USHORT>(pos), Adapter->EfuseRecTable[pos]);
  EFuseReadAll(Adapter, Adapter->EfuseTable);
  pos = FirstDifference(Adapter, end);
  if (pos < 0) return STATUS_OK;
  PlatPrintf("\n Error occur at byte %x value is %x after pg complete.", pos, Adapter->EfuseTable[pos]);
  PlatPrintf("\n The value of byte %x should be %x.", pos, Adapter->EfuseRecTable[pos]);
  return STATUS_CLOSING_CHECK;
}

// Stamped once per run, and only by a run that burned something.
SHORT WriteVersionRecord(PMP_ADAPTER Adapter, USHORT recLastEndByte) {
  USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  if (end <= recLastEndByte || Remain(Adapter, end) < kVersionRecordRoom) return STATUS_OK;
  if (IdenticalItemFound(Adapter, OtpGmacIoAccess, REG_PG_VERSION, EFUSE_PG_VERSION, 2, 0)) return STATUS_OK;
  if (EfuseWriteGMacIOReg(Adapter, REG_PG_VERSION, EFUSE_PG_VERSION, 2, 0)) return STATUS_OK;
  PlatPrintf("\n Write PG Version Fail.");
  return STATUS_RECORD_WRITE;
}

void Report(PMP_ADAPTER Adapter, BOOLEAN dumpEfueContentToScreen) {
  if (dumpEfueContentToScreen) DumpEFuse(Adapter, 1, 0);
  if (Adapter->EfusCompareEeprom) {
    CompareEfuseAndEepromContent(Adapter);
  } else if (Adapter->PgAction == ActionWriteEEPROM) {
    const EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID];
    const UCHAR* id = cfg.bItemInTable ? cfg.data : Adapter->NicEfuseTable[EFUSE_ITEM_NODEID].data;
    PlatPrintf("\n PG EFuse is Successful!!!");
    PlatPrintf("\n NodeID =");
    for (unsigned k = 0; k < 6; ++k) PlatPrintf(" %2.2X", id[k]);
  }
  PrintRemain(Adapter, SeekEndOfOTPAutolaod(Adapter, 0));
}

}  // namespace

SHORT EfuseClosingChecks(PMP_ADAPTER Adapter, USHORT recLastEndByte, BOOLEAN dumpEfueContentToScreen) {
  SHORT status = CheckEndOfAutoload(Adapter);
  if (status == STATUS_OK) status = CompareReadBack(Adapter);
  if (status == STATUS_OK && !EfuseCompContentWithDiffVolt(Adapter)) {
    SetHwIoErr(Adapter, EFUSE_IO_ERR_DIFF_VOLT_COMP);
    status = STATUS_CLOSING_CHECK;
  }
  if (status == STATUS_OK) status = WriteVersionRecord(Adapter, recLastEndByte);
  // A failed check is not followed by the success report.
  if (status != STATUS_OK) return status;
  Report(Adapter, dumpEfueContentToScreen);
  return STATUS_OK;
}

SHORT EfuseRunBookkeeping(PMP_ADAPTER Adapter, USHORT recLastEndByte, SHORT status) {
  if (Adapter->TotalFailCnt > 0) {
    SetHwIoErr(Adapter, EFUSE_IO_ERR_RECOVERY);
    if (Adapter->TotalFailCnt > EFUSE_MAX_FAIL_COUNT) SetHwIoErr(Adapter, EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED);
  }
  if (SeekEndOfOTPAutolaod(Adapter, 0) > recLastEndByte) CountEfuseWritingNum(Adapter);
  if (Adapter->EfuseIoStatus) WrEfuseIoErrToNic(Adapter);
  return status;
}
