// Repairs of a record whose burn went wrong: voiding runs and the completion
// of a header that read back as another kind.
#include "efuse/efuse_burn_steps.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_records.h"
#include "efuse/efuse_writers.h"
#include "hw/pci_config.h"
#include "hw/register_windows.h"

namespace {

// Burns the bytes one after the other from *q on, moving *q behind each one
// that takes; FALSE at the first that does not, or past endLoc.
BOOLEAN BurnRun(PMP_ADAPTER Adapter, USHORT* q, const UCHAR* bytes, unsigned n, USHORT endLoc, USHORT* last) {
  for (unsigned k = 0; k < n; ++k) {
    if (*q > endLoc) return FALSE;
    UCHAR got;
    *last = *q;
    if (!EfuseBurnChecked(Adapter, *q, bytes[k], &got)) return FALSE;
    ++*q;
  }
  return TRUE;
}

// Writes a record's data over the blank bytes behind the header at p with
// the values the autoload should load anyway, so that the record does no
// harm. *last is the last position burned (p when none).
BOOLEAN CompleteRecord(PMP_ADAPTER Adapter, USHORT p, USHORT endLoc, USHORT* last) {
  *last = p;
  const UCHAR b = EfuseReadAt(Adapter, p);
  const UCHAR ver = Adapter->HwSuppEfuseVer;
  const EFUSE_KEY_TABLE* cfg = Adapter->CfgEfuseTable;
  UCHAR bytes[8] = {};
  unsigned n = 0;
  USHORT q = static_cast<USHORT>(p + 1);
  const EfuseType kind = ParseEFuseOtpType(Adapter, b);
  switch (kind) {
    case OtpUnknowType: return TRUE;
    case OtpEndOfAutoload: {
      if (ver == 3) return FALSE;
      UCHAR got;
      EfuseBurnChecked(Adapter, p, ver == 1 ? 0x80 : 0x00, &got);
      return ParseEFuseOtpType(Adapter, got) == OtpUnknowType ? TRUE : FALSE;
    }
    case OtpGphyAccess:
    case OtpEphyAccess: {
      UCHAR reg = b & 0x1F;
      USHORT v = kind == OtpGphyAccess ? MP_ReadPhyUshort(Adapter, reg) : MP_ReadPciEPhyUshort(Adapter, reg);
      bytes[n++] = static_cast<UCHAR>(v);
      bytes[n++] = static_cast<UCHAR>(v >> 8);
      break;
    }
    case OtpEmacCfgAccess: {
      unsigned bcnt = ((b >> 4) & 3) ? ((b >> 4) & 3) : 4;
      // Address bits 0-7 become 0: the record then writes from the start of
      // its 256-byte page. On page 0 that is the identifier dword, whose
      // present value is written back (all of it, so a 3- or 4-byte record
      // keeps the device ID too); other pages get zeros.
      ULONG value = 0;
      if ((b & 0x0F) == 0) value = ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, 0, Adapter->DircetScanPci);
      bytes[n++] = 0x00;
      for (unsigned k = 0; k < bcnt; ++k) bytes[n++] = static_cast<UCHAR>(value >> (8 * k));
      break;
    }
    case OtpGmacIdrAccess:
      for (unsigned k = 0; k < 6; ++k) {
        if (!(b & (1u << k))) bytes[n++] = cfg[EFUSE_ITEM_NODEID].data[k];
      }
      break;
    case OtpGmacCfgAccess: {
      USHORT first;
      UCHAR count;
      if (!OtpGmacCfgRegisters(b, &first, &count) || first + count - 1 > REG_CONFIG5) return FALSE;
      for (unsigned k = 0; k < count; ++k) bytes[n++] = cfg[EFUSE_ITEM_CONFIG0 + first - REG_CONFIG0 + k].data[0];
      break;
    }
    case OtpGmacIoAccess: {
      unsigned bcnt = (b & 3) ? (b & 3) : 4;
      bytes[n++] = 0x00;  // register 0x00: the MAC address, from the configuration
      for (unsigned k = 0; k < bcnt; ++k) bytes[n++] = cfg[EFUSE_ITEM_NODEID].data[k];
      break;
    }
    default: return FALSE;  // the generation 3 kinds cannot be completed
  }
  return BurnRun(Adapter, &q, bytes, n, endLoc, last);
}

}  // namespace

BOOLEAN EfusePaddedVoiding(PMP_ADAPTER Adapter, USHORT s, USHORT p, USHORT endLoc, USHORT* next) {
  *next = p;
  if (p <= s) return FALSE;
  unsigned k = (p - s + 1u) % 3;
  unsigned end = p + (3 - k) % 3;
  // Never into the bytes beyond the area (the bookkeeping bytes lie there):
  // void what lies inside it and report the run as failed.
  bool fits = end <= endLoc;
  if (!fits) end = endLoc;
  for (unsigned q = end + 1; q-- > s;) {
    if (!EfuseVoidByte(Adapter, q)) return FALSE;
  }
  *next = static_cast<USHORT>(end + 1);
  return fits ? TRUE : FALSE;
}

BOOLEAN EfuseHeaderFailRecoveryIn(PMP_ADAPTER Adapter, UCHAR failedHeader, USHORT dataPos, USHORT* pWriteByteCnt,
                                  USHORT endLoc) {
  *pWriteByteCnt = 0;
  const UCHAR ver = Adapter->HwSuppEfuseVer;
  const EfuseType kind = ParseEFuseOtpType(Adapter, failedHeader);

  // First try: turn the byte itself into an unknown byte, which the autoload
  // steps over (0x00 on generations 2-3; 0x80 on generation 1, where 0x00
  // would be a PHY record).
  bool done = false;
  if (ver == 2 || ver == 3) {
    if (kind == OtpUnknowType) {
      done = true;
    } else {
      UCHAR got;
      EfuseBurnChecked(Adapter, dataPos, 0x00, &got);
      done = ParseEFuseOtpType(Adapter, got) == OtpUnknowType;
    }
  } else if (ver == 1) {
    switch (kind) {
      case OtpUnknowType: done = true; break;
      case OtpEndOfAutoload:
      case OtpGmacIdrAccess:
      case OtpGmacCfgAccess:
      case OtpGmacIoAccess: {
        UCHAR got;
        EfuseBurnChecked(Adapter, dataPos, 0x80, &got);
        done = ParseEFuseOtpType(Adapter, got) == OtpUnknowType;
        break;
      }
      default: break;  // bit 7 of these kinds is 0: they cannot become 0x80
    }
  }
  if (done) return TRUE;

  USHORT p = dataPos;
  if (!Adapter->ForbidRcoveryToGphy) {
    for (int k = 0; k < 3; ++k) {
      if (p > endLoc || !EfuseVoidByte(Adapter, p)) {
        *pWriteByteCnt = static_cast<USHORT>(p - dataPos);
        return FALSE;
      }
      ++p;
    }
  }
  if (p > endLoc) {
    *pWriteByteCnt = static_cast<USHORT>(p - dataPos);
    return FALSE;
  }
  USHORT last;
  BOOLEAN ok = CompleteRecord(Adapter, p, endLoc, &last);
  *pWriteByteCnt = static_cast<USHORT>(last - dataPos);
  return ok;
}

BOOLEAN EFuseHeaderFailRecovery(PMP_ADAPTER Adapter, UCHAR failedHeader, USHORT dataPos, USHORT* pWriteByteCnt) {
  return EfuseHeaderFailRecoveryIn(Adapter, failedHeader, dataPos, pWriteByteCnt,
                                   static_cast<USHORT>(Adapter->EfuseWrByteLimit));
}
