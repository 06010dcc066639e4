// Header builders of the eFuse autoload record format.
#include "hw/efuse_record_format.h"

#include <cstring>

// Builds the bit-field headers of the autoload records and turns a finished header into the number
// to burn. Each builder reads the generation from the adapter, cuts its inputs to the field widths
// and returns FALSE for a null header or an unsupported generation. Some fields are left untouched
// in certain cases, so callers should pass a zeroed header and use it only after TRUE.
// OtpHeaderValue then takes the raw bytes, one for size 1 and two for any other size, copying them
// so that the header's type and alignment do not matter.
USHORT OtpHeaderValue(const void* header, unsigned size) {
  if (size == 1) {
    UCHAR b;
    memcpy(&b, header, 1);
    return b;
  }
  USHORT v;
  memcpy(&v, header, 2);
  return v;
}

// Offsets keep five bits, so 0x25 is stored as 5. Offset 0x1F gives 0x1F on generation 1 and 0x9F
// on generations 2 and 3.
BOOLEAN OtpFillGphyAccessHeaderType(PMP_ADAPTER Adapter, PGPHY_ACCESS_HEADER header, ULONG nOffset) {
  if (!header) return FALSE;
  UCHAR ver = Adapter->HwSuppEfuseVer;
  if (ver < 1 || ver > 3) return FALSE;
  header->addr = nOffset & 0x1F;
  header->type = ver == 1 ? 0 : 4;
  return TRUE;
}

BOOLEAN OtpFillEphyAccessHeaderType(PMP_ADAPTER Adapter, PEPHY_ACCESS_HEADER header, ULONG nOffset) {
  if (!header) return FALSE;
  UCHAR ver = Adapter->HwSuppEfuseVer;
  if (ver < 1 || ver > 3) return FALSE;
  header->addr = nOffset & 0x1F;
  // Differs from the GPHY code of the same generation only in the lowest type bit: offset 5 on
  // generation 1 gives 0x25, against 0x05 there.
  header->type = ver == 1 ? 1 : 5;
  return TRUE;
}

BOOLEAN OtpFillGmacIoAccessHeaderType(PMP_ADAPTER Adapter, PGMAC_IO_ACCESS_HEADER header, ULONG nOffset,
                                      USHORT nDataCnt) {
  if (!header) return FALSE;
  // Set before the generation is checked, so a FALSE return can leave the header partly filled.
  header->addr = nOffset & 0xFF;
  switch (Adapter->HwSuppEfuseVer) {
    case 1:
      header->type = 0x27;
      // The count is stored modulo 4, so four bytes are written as 0.
      header->bcnt = nDataCnt % 4;
      return TRUE;
    case 2:
      header->type = 0x07;
      header->bcnt = nDataCnt % 4;
      return TRUE;
    case 3:
      // Generation 3 stores the count less one, and 0 would wrap to 3, the code for four bytes.
      if (nDataCnt == 0) return FALSE;
      header->type = 0x06;
      header->bcnt = (nDataCnt - 1) & 3;
      return TRUE;
    default: return FALSE;
  }
}

BOOLEAN OtpFillEmacCfgAccessHeaderType(PMP_ADAPTER Adapter, PEMAC_CFG_ACCESS_HEADER header, ULONG nOffset,
                                       USHORT nDataCnt) {
  if (!header) return FALSE;
  switch (Adapter->HwSuppEfuseVer) {
    case 1:
    case 2:
      header->addr_0_7 = nOffset & 0xFF;
      // The 12-bit offset is split over two fields: 0x345 is stored as 0x45 and 0x3.
      header->addr_8_11 = (nOffset >> 8) & 0x0F;
      header->bcnt = nDataCnt % 4;
      header->type = 1;
      return TRUE;
    case 3: {
      EMAC_FUNC0_CFG_ACCESS_TYPE0_HEA func0 = {};
      BOOLEAN ok;
      // The count selects the header type and leaves one bit for bc: 1 and 2 bytes give type 0
      // with bc 0 and 1, while 3 and 4 bytes give type 1 with bc 0 and 1.
      if (nDataCnt >= 1 && nDataCnt <= 2) {
        ok = OtpFillEmacFunc0CfgAccessType0He(Adapter, &func0, nOffset, static_cast<UCHAR>(nDataCnt - 1));
      } else if (nDataCnt >= 3 && nDataCnt <= 4) {
        EMAC_FUNC0_CFG_ACCESS_TYPE1_HEA func1 = {};
        ok = OtpFillEmacFunc0CfgAccessType1He(Adapter, &func1, nOffset, static_cast<UCHAR>(nDataCnt - 3));
        memcpy(&func0, &func1, sizeof func0);
      } else {
        return FALSE;
      }
      static_assert(sizeof func0 == sizeof *header, "headers share their 16 bits");
      // The bits are copied unchanged, so the caller's header must not be read through its own
      // field names afterwards.
      memcpy(header, &func0, sizeof *header);
      return ok;
    }
    default: return FALSE;
  }
}

BOOLEAN OtpFillGmacCfgAccessHeaderType(PMP_ADAPTER Adapter, PGMAC_CFG_ACCESS_HEADER header, ULONG nCfgFrom,
                                       USHORT nDataCnt) {
  if (!header) return FALSE;
  switch (Adapter->HwSuppEfuseVer) {
    case 1: header->type = 5; break;
    case 2: header->type = 1; break;
    case 3: break;  // generation 3 has no such records; the type stays 0
    default: return FALSE;
  }
  switch (nCfgFrom) {
    case 0x51: header->cfgFrom = 1; header->incNum = (nDataCnt - 1) & 7; break;
    case 0x52: header->cfgFrom = 2; header->incNum = (nDataCnt - 1) & 7; break;
    case 0x53: header->cfgFrom = 3; header->incNum = (nDataCnt - 1) & 7; break;
    case 0x54: header->cfgFrom = 0; header->incNum = (nDataCnt - 1) & 7; break;
    // 0x55 and 0x56 share cfgFrom with 0x51 and 0x52, and incNum tells them apart: one byte at
    // 0x55 gives 6 and two give 7, values that 0x51 reaches only with 7 and 8 bytes among counts
    // of 1 to 8.
    case 0x55: header->cfgFrom = 1; header->incNum = (nDataCnt + 5) & 7; break;
    case 0x56: header->cfgFrom = 2; header->incNum = (nDataCnt + 5) & 7; break;
    default: header->cfgFrom = 0; header->incNum = 0; break;
  }
  return TRUE;
}

BOOLEAN OtpFillGmacIdrAccessHeaderType(PMP_ADAPTER Adapter, PGMAC_IDR_ACCESS_HEADER header, UCHAR byteEnb) {
  if (!header) return FALSE;
  UCHAR ver = Adapter->HwSuppEfuseVer;
  if (ver < 1 || ver > 3) return FALSE;
  header->benb = byteEnb & 0x3F;
  // Generation 3 leaves the type as the caller set it.
  if (ver != 3) header->type = 3;
  return TRUE;
}

BOOLEAN OtpFillBarMaskAccessHeaderTypeV3(PMP_ADAPTER Adapter, PBAR_MASK_ACCESS_HEADER_V3 header, ULONG nOffset,
                                         UCHAR nFuncnum) {
  if (!header || Adapter->HwSuppEfuseVer != 3) return FALSE;
  header->addr = nOffset & 0xFF;
  header->Func_num = nFuncnum & 7;
  // The type starts at bit 11 here: offset 0x10 of function 2 gives 0x0A10.
  header->type = 1;
  return TRUE;
}

BOOLEAN OtpFillEmacCfgAccessHeaderTypeV3(PMP_ADAPTER Adapter, PEMAC_CFG_ACCESS_HEADER_V3 header, ULONG nOffset,
                                         UCHAR nFuncnum, USHORT nDataCnt) {
  if (!header || Adapter->HwSuppEfuseVer != 3 || nDataCnt == 0) return FALSE;
  header->addr = nOffset & 0xFF;
  header->bcnt = (nDataCnt - 1) & 3;
  header->Func_num = nFuncnum & 7;
  // The same type number as in the BAR mask header, but placed from bit 13: four bytes at offset
  // 0x10 of function 2 give 0x2B10.
  header->type = 1;
  return TRUE;
}

// nBc is the byte count less 1: two bytes at 0x44 give 0x5044.
BOOLEAN OtpFillEmacFunc0CfgAccessType0He(PMP_ADAPTER Adapter, PEMAC_FUNC0_CFG_ACCESS_TYPE0_HEA header,
                                         ULONG nOffset, UCHAR nBc) {
  if (!header || Adapter->HwSuppEfuseVer != 3) return FALSE;
  header->addr = nOffset & 0xFFF;
  header->bc = nBc & 1;
  header->type = 2;
  return TRUE;
}

// nBc is the byte count less 3: three bytes at 0x44 give 0x6044.
BOOLEAN OtpFillEmacFunc0CfgAccessType1He(PMP_ADAPTER Adapter, PEMAC_FUNC0_CFG_ACCESS_TYPE1_HEA header,
                                         ULONG nOffset, UCHAR nBc) {
  if (!header || Adapter->HwSuppEfuseVer != 3) return FALSE;
  header->addr = nOffset & 0xFFF;
  header->bc = nBc & 1;
  header->type = 3;
  return TRUE;
}

BOOLEAN OtpFillSwDefinedHeaderTypeV3(PMP_ADAPTER Adapter, PSW_DEFINED_TYPE_HEADER_V3 header, UCHAR nChannelType) {
  if (!header || Adapter->HwSuppEfuseVer != 3) return FALSE;
  // The low eight bits are not written; with them zero, channel type 3 gives 0xC300.
  header->channel_type = nChannelType & 0x1F;
  header->type = 6;
  return TRUE;
}
