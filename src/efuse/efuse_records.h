// The eFuse autoload record stream: kinds, header layouts, record lengths,
// header builders and the walkers that find the end, a register's current
// record and an indirect (channel) register write.
#pragma once

#include "frame/adapter.h"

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

EfuseType ParseEFuseOtpType(PMP_ADAPTER Adapter, UCHAR header);

USHORT SeekEndOfOTPAutolaod(PMP_ADAPTER Adapter, UCHAR Intrbl);
USHORT SeekGphyEphyAndEndOfOtp(PMP_ADAPTER Adapter, SHORT typeMatched, USHORT addrMatched, ULONG value,
                               UCHAR byteCnt, UCHAR Intrbl);
BOOLEAN IdenticalItemFound(PMP_ADAPTER Adapter, SHORT typeMatched, USHORT addrMatched, ULONG value, UCHAR byteCnt,
                           UCHAR Intrbl);
USHORT SeekChannelData(PMP_ADAPTER Adapter, UCHAR channelType, USHORT addrMatched, ULONG value, UCHAR byteCnt,
                       UCHAR Intrbl);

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

// ---- Record decoding shared by every walk of the stream ---------------------

// GMAC configuration registers Config0-Config5 are I/O registers 0x51-0x56.
#define GMAC_CFG_FIRST_REG 0x51
#define GMAC_CFG_LAST_REG 0x56

// One record of the stream, decoded from its first bytes.
typedef struct _OTP_RECORD {
  USHORT pos;        // position of the first header byte
  EfuseType kind;
  UCHAR header;      // first byte
  USHORT header16;   // both header bytes for two-byte headers
  USHORT length;     // whole record in bytes (header included)
  USHORT headerSize; // 1 or 2
  USHORT address;    // register or configuration address the record writes
  UCHAR dataCount;   // data bytes
  UCHAR function;    // PCI function of the function-numbered kind
  UCHAR channelType; // software-defined records
  BOOLEAN valid;     // FALSE for a GMAC configuration record that cannot be
} OTP_RECORD, *POTP_RECORD;

// The walk range of the stream: the record area, or the internal block
// (192-255) when Intrbl is set on a model with an internal block version 2+.
void OtpWalkRange(PMP_ADAPTER Adapter, UCHAR Intrbl, USHORT* start, USHORT* upper);

// Decodes the record at pos (reading its header bytes with EFuseRead).
void OtpDecodeRecord(PMP_ADAPTER Adapter, USHORT pos, POTP_RECORD record);
// Data byte k of a decoded record.
UCHAR OtpRecordData(PMP_ADAPTER Adapter, const OTP_RECORD* record, unsigned k);
// The data bytes assembled least significant first (at most four).
ULONG OtpRecordValue(PMP_ADAPTER Adapter, const OTP_RECORD* record);
// The first register and register count that a GMAC configuration header
// writes; FALSE for an invalid combination.
BOOLEAN OtpGmacCfgRegisters(UCHAR header, USHORT* firstReg, UCHAR* count);
// Prints the message of an invalid GMAC configuration record.
void OtpReportInvalidGmacCfg(const OTP_RECORD* record);
// The name of a kind for the debug traces ("OTP GPHY Access", ...).
const char* OtpTypeName(EfuseType kind);
