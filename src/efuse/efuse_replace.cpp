// Walks of the record stream that void or overwrite records in place. The
// burns are not checked here: every value burned is kept in EfuseRecTable,
// and the closing read-back comparison finds a byte that did not take.
#include "efuse/efuse_replace.h"

#include "hw/efuse_cells.h"
#include "efuse/efuse_records.h"

namespace {

// Which end of the walk range is still walked.
enum WalkBound { BelowUpper, UpToUpper };

bool InRange(unsigned pos, USHORT upper, WalkBound bound) {
  return bound == BelowUpper ? pos < upper : pos <= upper;
}

void VoidRecord(PMP_ADAPTER Adapter, const OTP_RECORD& r) {
  for (unsigned k = 0; k < r.length && r.pos + k <= 0xFF; ++k) EFuseWrite(Adapter, static_cast<USHORT>(r.pos + k), 0x00);
}

bool IsEphyOf(const OTP_RECORD& r, USHORT addr) { return r.kind == OtpEphyAccess && r.address == addr; }

USHORT EphyValue(PMP_ADAPTER Adapter, const OTP_RECORD& r) { return static_cast<USHORT>(OtpRecordValue(Adapter, &r)); }

// Walks the EPHY records of addr, calling act on each; FALSE at an invalid
// Config record (the rest of the stream cannot be told apart).
template <typename Act>
BOOLEAN ForEachEphyRecord(PMP_ADAPTER Adapter, USHORT addr, UCHAR Intrbl, WalkBound bound, Act act) {
  USHORT start;
  USHORT upper;
  OtpWalkRange(Adapter, Intrbl, &start, &upper);
  for (unsigned pos = start; InRange(pos, upper, bound);) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) break;
    if (r.kind == OtpGmacCfgAccess && !r.valid) {
      OtpReportInvalidGmacCfg(&r);
      return FALSE;
    }
    if (IsEphyOf(r, addr)) act(r);
    pos += r.length;
  }
  return TRUE;
}

// The byte a Config-writing record gives register CfgAddr, if it writes it.
bool ConfigByteOf(PMP_ADAPTER Adapter, const OTP_RECORD& r, USHORT CfgAddr, UCHAR* value) {
  bool config;
  if (Adapter->HwSuppEfuseVer == 2) {
    config = r.kind == OtpGmacCfgAccess && r.valid;
  } else {
    config = r.kind == OtpGmacIoAccessV3 && r.address >= 0x33 && r.address <= REG_CONFIG5;
  }
  if (!config || CfgAddr < r.address || CfgAddr >= r.address + r.dataCount) return false;
  *value = OtpRecordData(Adapter, &r, CfgAddr - r.address);
  return true;
}

}  // namespace

BOOLEAN ReplaceEphyToGphy(PMP_ADAPTER Adapter, USHORT addr) {
  VdlPrint(Adapter, "ReplaceEphyToGphy");
  return ForEachEphyRecord(Adapter, addr, 0, BelowUpper, [&](const OTP_RECORD& r) { VoidRecord(Adapter, r); });
}

BOOLEAN ReplaceEphyValue(PMP_ADAPTER Adapter, USHORT addr, USHORT oldValue, USHORT newValue) {
  VdlPrint(Adapter, "ReplaceEphyValue");
  return ForEachEphyRecord(Adapter, addr, 0, BelowUpper, [&](const OTP_RECORD& r) {
    if (EphyValue(Adapter, r) != oldValue) return;
    EFuseWrite(Adapter, static_cast<USHORT>(r.pos + 1), static_cast<UCHAR>(newValue));
    EFuseWrite(Adapter, static_cast<USHORT>(r.pos + 2), static_cast<UCHAR>(newValue >> 8));
  });
}

BOOLEAN ClearPreEphyValue(PMP_ADAPTER Adapter, USHORT addr, USHORT ValidValue, UCHAR Intrbl) {
  VdlPrint(Adapter, "ClearPreEphyValue");
  return ForEachEphyRecord(Adapter, addr, Intrbl, UpToUpper, [&](const OTP_RECORD& r) {
    if (EphyValue(Adapter, r) != ValidValue) VoidRecord(Adapter, r);
  });
}

BOOLEAN ClearPreConfigValue(PMP_ADAPTER Adapter, USHORT CfgAddr, UCHAR CfgValue, UCHAR Intrbl) {
  if (Adapter->HwSuppEfuseVer <= 1) return TRUE;
  USHORT start;
  USHORT upper;
  OtpWalkRange(Adapter, Intrbl, &start, &upper);
  for (unsigned pos = start; pos <= upper;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) break;
    // An invalid Config record names no registers: it is stepped over by its
    // length and never voided on their account.
    UCHAR value;
    if (ConfigByteOf(Adapter, r, CfgAddr, &value) && value != CfgValue) VoidRecord(Adapter, r);
    pos += r.length;
  }
  return TRUE;
}

BOOLEAN IsEphyRegExist(PMP_ADAPTER Adapter, USHORT addr) {
  VdlPrint(Adapter, "IsEphyRegExis====>");
  BOOLEAN found = FALSE;
  USHORT start;
  USHORT upper;
  OtpWalkRange(Adapter, 0, &start, &upper);
  for (unsigned pos = start; pos < upper;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) break;
    if (IsEphyOf(r, addr)) {
      found = TRUE;
      break;
    }
    pos += r.length;
  }
  VdlPrint(Adapter, "<====IsEphyRegExis");
  return found;
}
