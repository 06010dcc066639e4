// Voiding records by kind (/clrpara) and voiding the records of the items
// that the EEPROM image supplies, so that the EEPROM's values take effect.
#include <initializer_list>

#include "hw/efuse_cells.h"
#include "efuse/efuse_patches.h"
#include "efuse/efuse_records.h"
#include "platform/platform.h"

namespace {

#define CLR_GPHY 0x01
#define CLR_EPHY 0x02
#define CLR_EMAC_CFG 0x04
#define CLR_NODEID 0x08
#define CLR_GMAC_CFG 0x10
#define CLR_GMAC_IO 0x20

// The MAC address registers end at 0x05; Config0-Config5 are 0x51-0x56.
const unsigned kIdrEnd = 6;
const unsigned kGmacCfgEnd = REG_CONFIG5 + 1;

bool SelectedByFlags(const OTP_RECORD& r, ULONG flags) {
  switch (r.kind) {
    case OtpGphyAccess: return flags & CLR_GPHY;
    case OtpEphyAccess: return flags & CLR_EPHY;
    case OtpEmacCfgAccess:
    case OtpEmacCfgAccessV3:
    case OtpEmacFunc0CfgAccessType0V3:
    case OtpEmacFunc0CfgAccessType1V3: return flags & CLR_EMAC_CFG;
    case OtpGmacIdrAccess: return flags & CLR_NODEID;
    case OtpGmacCfgAccess: return flags & CLR_GMAC_CFG;
    case OtpGmacIoAccess: return flags & CLR_GMAC_IO;
    case OtpGmacIoAccessV3: {
      // Generation 3 keeps the MAC address and Config registers in I/O records.
      if (flags & CLR_GMAC_IO) return true;
      unsigned end = r.address + r.dataCount;
      if ((flags & CLR_NODEID) && end <= kIdrEnd) return true;
      return (flags & CLR_GMAC_CFG) && r.address > 0x50 && end <= kGmacCfgEnd;
    }
    default: return false;  // bar-mask and software-defined records stay
  }
}

bool OneOf(USHORT v, std::initializer_list<USHORT> values) {
  for (USHORT x : values) {
    if (v == x) return true;
  }
  return false;
}

// Records of the items that the EEPROM image supplies (identifiers, ROM
// BAR, PMC, serial number, ROM configuration and LED configuration).
bool SuppliedByEeprom(PMP_ADAPTER Adapter, const OTP_RECORD& r) {
  const USHORT a = r.address;
  switch (r.kind) {
    case OtpEmacCfgAccess:
    case OtpEmacFunc0CfgAccessType0V3:
    case OtpEmacFunc0CfgAccessType1V3:
      return (r.dataCount == 1 && a == 0x30) || (r.dataCount == 2 && OneOf(a, {0x00, 0x02, 0x2C, 0x2E, 0x42})) ||
             (r.dataCount == 4 && OneOf(a, {0x00, 0x2C, 0x164, 0x168}));
    case OtpEmacCfgAccessV3:
      if (r.function != Adapter->fun) return false;
      return (r.dataCount == 1 && a == 0x30) || (r.dataCount == 2 && OneOf(a, {0x00, 0x02, 0x2C, 0x2E, 0x42})) ||
             (r.dataCount == 4 && OneOf(a, {0x00, 0x2C}));
    case OtpGmacIoAccess:
    case OtpGmacIoAccessV3: return (r.dataCount == 1 && a == 0xF0) || (r.dataCount == 2 && a == 0x18);
    default: return false;
  }
}

// Walks the main stream and voids every record `selected` picks. On
// generation 1 a voided byte reads as part of a PHY record, so nothing is
// voided there.
template <typename Select>
BOOLEAN VoidRecords(PMP_ADAPTER Adapter, ULONG flagsShown, Select selected) {
  if (Adapter->HwSuppEfuseVer <= 1) return TRUE;
  for (unsigned pos = Adapter->EfuseSkipByte; pos < Adapter->EfuseWrByteLimit;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) break;
    VdlPrintStr(Adapter, "OTP Data Type", OtpTypeName(r.kind));
    if (r.kind == OtpGmacCfgAccess && !r.valid) {
      OtpReportInvalidGmacCfg(&r);
      return FALSE;
    }
    if (selected(r)) {
      for (unsigned k = 0; k < r.length; ++k) {
        unsigned at = pos + k;
        if (at > 0xFF || !EfuseWriteInvalidCmd(Adapter, static_cast<USHORT>(at))) {
          PlatPrintf("\n Clear Efuse Parameters Fail, Flag = 0x%lX Reg = 0x%lX", static_cast<unsigned long>(flagsShown),
                     static_cast<unsigned long>(at));
          return FALSE;
        }
      }
    }
    pos += r.length;
  }
  return TRUE;
}

}  // namespace

BOOLEAN EfuseClearPara(PMP_ADAPTER Adapter, ULONG ClrPara) {
  VdlPrint(Adapter, "EfuseClearPara");
  VdlPrintValue(Adapter, "ClrPara", static_cast<USHORT>(ClrPara));
  return VoidRecords(Adapter, ClrPara, [&](const OTP_RECORD& r) { return SelectedByFlags(r, ClrPara); });
}

BOOLEAN EepromClearEfuseContent(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "EepromClearEfuseContent");
  if (!EfuseClearPara(Adapter, CLR_NODEID | CLR_GMAC_CFG)) return FALSE;
  return VoidRecords(Adapter, Adapter->ClrPara, [&](const OTP_RECORD& r) { return SuppliedByEeprom(Adapter, r); });
}
