// The autoload record format of the controllers' eFuse: record kinds, the
// header layouts and the header builders. Pure computation, shared by the
// eFuse writers and the OTP-style EEPROM image of the configuration reader.
#pragma once

#include "core/adapter.h"

typedef enum _EfuseType : SHORT {
  OtpUnknowType = 0,
  OtpEndOfAutoload = 1,
  OtpGphyAccess = 2,
  OtpEphyAccess = 3,
  OtpEmacCfgAccess = 4,
  OtpGmacIdrAccess = 5,
  OtpGmacCfgAccess = 6,
  OtpGmacIoAccess = 7,
  OtpGmacIoAccessV3 = 8,
  OtpBarMaskAccessV3 = 9,
  OtpEmacCfgAccessV3 = 10,
  OtpEmacFunc0CfgAccessType0V3 = 11,
  OtpEmacFunc0CfgAccessType1V3 = 12,
  OtpSwDefinedTypeV3 = 13,
} EfuseType;

// Header layouts, least significant bits first. Two-byte headers are stored
// high byte first.
typedef struct _GPHY_ACCESS_HEADER {
  UCHAR addr : 5;
  UCHAR type : 3;
} GPHY_ACCESS_HEADER, *PGPHY_ACCESS_HEADER;

typedef struct _EPHY_ACCESS_HEADER {
  UCHAR addr : 5;
  UCHAR type : 3;
} EPHY_ACCESS_HEADER, *PEPHY_ACCESS_HEADER;

typedef struct _EMAC_CFG_ACCESS_HEADER {
  USHORT addr_0_7 : 8;
  USHORT addr_8_11 : 4;
  USHORT bcnt : 2;
  USHORT type : 2;
} EMAC_CFG_ACCESS_HEADER, *PEMAC_CFG_ACCESS_HEADER;

typedef struct _GMAC_IDR_ACCESS_HEADER {
  UCHAR benb : 6;
  UCHAR type : 2;
} GMAC_IDR_ACCESS_HEADER, *PGMAC_IDR_ACCESS_HEADER;

typedef struct _GMAC_CFG_ACCESS_HEADER {
  UCHAR incNum : 3;
  UCHAR cfgFrom : 2;
  UCHAR type : 3;
} GMAC_CFG_ACCESS_HEADER, *PGMAC_CFG_ACCESS_HEADER;

typedef struct _GMAC_IO_ACCESS_HEADER {
  USHORT addr : 8;
  USHORT bcnt : 2;
  USHORT type : 6;
} GMAC_IO_ACCESS_HEADER, *PGMAC_IO_ACCESS_HEADER;

typedef struct _BAR_MASK_ACCESS_HEADER_V3 {
  USHORT addr : 8;
  USHORT Func_num : 3;
  USHORT type : 5;
} BAR_MASK_ACCESS_HEADER_V3, *PBAR_MASK_ACCESS_HEADER_V3;

typedef struct _EMAC_CFG_ACCESS_HEADER_V3 {
  USHORT addr : 8;
  USHORT bcnt : 2;
  USHORT Func_num : 3;
  USHORT type : 3;
} EMAC_CFG_ACCESS_HEADER_V3, *PEMAC_CFG_ACCESS_HEADER_V3;

typedef struct _EMAC_FUNC0_CFG_ACCESS_TYPE0_HEA {
  USHORT addr : 12;
  USHORT bc : 1;
  USHORT type : 3;
} EMAC_FUNC0_CFG_ACCESS_TYPE0_HEA, *PEMAC_FUNC0_CFG_ACCESS_TYPE0_HEA;

typedef struct _EMAC_FUNC0_CFG_ACCESS_TYPE1_HEA {
  USHORT addr : 12;
  USHORT bc : 1;
  USHORT type : 3;
} EMAC_FUNC0_CFG_ACCESS_TYPE1_HEA, *PEMAC_FUNC0_CFG_ACCESS_TYPE1_HEA;

typedef struct _SW_DEFINED_TYPE_HEADER_V3 {
  USHORT rsvd : 8;
  USHORT channel_type : 5;
  USHORT type : 3;
} SW_DEFINED_TYPE_HEADER_V3, *PSW_DEFINED_TYPE_HEADER_V3;

// The raw value of a header, for burning: 8-bit headers in the low byte.
USHORT OtpHeaderValue(const void* header, unsigned size);

BOOLEAN OtpFillGphyAccessHeaderType(PMP_ADAPTER Adapter, PGPHY_ACCESS_HEADER header, ULONG nOffset);
BOOLEAN OtpFillEphyAccessHeaderType(PMP_ADAPTER Adapter, PEPHY_ACCESS_HEADER header, ULONG nOffset);
BOOLEAN OtpFillGmacIoAccessHeaderType(PMP_ADAPTER Adapter, PGMAC_IO_ACCESS_HEADER header, ULONG nOffset,
                                      USHORT nDataCnt);
// On generation 3 the header written is a function-0 configuration header
// (type 0 for 1-2 bytes, type 1 for 3-4 bytes) in the same 16 bits.
BOOLEAN OtpFillEmacCfgAccessHeaderType(PMP_ADAPTER Adapter, PEMAC_CFG_ACCESS_HEADER header, ULONG nOffset,
                                       USHORT nDataCnt);
BOOLEAN OtpFillGmacCfgAccessHeaderType(PMP_ADAPTER Adapter, PGMAC_CFG_ACCESS_HEADER header, ULONG nCfgFrom,
                                       USHORT nDataCnt);
BOOLEAN OtpFillGmacIdrAccessHeaderType(PMP_ADAPTER Adapter, PGMAC_IDR_ACCESS_HEADER header, UCHAR byteEnb);
BOOLEAN OtpFillBarMaskAccessHeaderTypeV3(PMP_ADAPTER Adapter, PBAR_MASK_ACCESS_HEADER_V3 header, ULONG nOffset,
                                         UCHAR nFuncnum);
BOOLEAN OtpFillEmacCfgAccessHeaderTypeV3(PMP_ADAPTER Adapter, PEMAC_CFG_ACCESS_HEADER_V3 header, ULONG nOffset,
                                         UCHAR nFuncnum, USHORT nDataCnt);
BOOLEAN OtpFillEmacFunc0CfgAccessType0He(PMP_ADAPTER Adapter, PEMAC_FUNC0_CFG_ACCESS_TYPE0_HEA header,
                                         ULONG nOffset, UCHAR nBc);
BOOLEAN OtpFillEmacFunc0CfgAccessType1He(PMP_ADAPTER Adapter, PEMAC_FUNC0_CFG_ACCESS_TYPE1_HEA header,
                                         ULONG nOffset, UCHAR nBc);
BOOLEAN OtpFillSwDefinedHeaderTypeV3(PMP_ADAPTER Adapter, PSW_DEFINED_TYPE_HEADER_V3 header, UCHAR nChannelType);
