// The eFuse autoload record stream: kinds, header layouts, record lengths,
// header builders and the walkers that find the end, a register's current
// record and an indirect (channel) register write.
#pragma once

#include "hw/efuse_record_format.h"
#include "hw/regs.h"

EfuseType ParseEFuseOtpType(PMP_ADAPTER Adapter, UCHAR header);

USHORT SeekEndOfOTPAutolaod(PMP_ADAPTER Adapter, UCHAR Intrbl);
USHORT SeekGphyEphyAndEndOfOtp(PMP_ADAPTER Adapter, SHORT typeMatched, USHORT addrMatched, ULONG value,
                               UCHAR byteCnt, UCHAR Intrbl);
BOOLEAN IdenticalItemFound(PMP_ADAPTER Adapter, SHORT typeMatched, USHORT addrMatched, ULONG value, UCHAR byteCnt,
                           UCHAR Intrbl);
USHORT SeekChannelData(PMP_ADAPTER Adapter, UCHAR channelType, USHORT addrMatched, ULONG value, UCHAR byteCnt,
                       UCHAR Intrbl);

// ---- Record decoding shared by every walk of the stream ---------------------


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

// The internal block of the models with an internal block version 2 and up
// runs from here to the last cell (version 1 holds bytes 0-63).
constexpr USHORT EFUSE_INTERNAL_BLOCK_START = 192;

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
