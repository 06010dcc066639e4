// The eFuse record stream: decoding, walking and header building.
#include "efuse/efuse_records.h"

#include <cstring>

#include "hw/efuse_cells.h"
#include "platform/platform.h"

namespace {

// Returned in place of a position. It lies above every cell number, so callers can tell it from a
// real end by comparing with the write limit.
const USHORT kInvalidStream = 999;

// Record kinds by header byte, per generation (the simulator's autoload
// documents the same table): the first row whose mask leaves its value gives
// the kind. The end marker 0xFF comes first, as it would also match the ID
// register pattern 11xxxxxx; the other rows do not overlap.
struct RecordKindRow {
  UCHAR mask;
  UCHAR value;
  EfuseType kind;
};

// The bits outside the mask carry the address, count or byte enables. Header 0x25 masked with 0xE0
// leaves 0x20, an EPHY record, and its low five bits name register 5.
const RecordKindRow kGen1Kinds[] = {
    {0xFF, 0xFF, OtpEndOfAutoload}, {0xE0, 0x00, OtpGphyAccess},    {0xE0, 0x20, OtpEphyAccess},
    {0xC0, 0x40, OtpEmacCfgAccess}, {0xC0, 0xC0, OtpGmacIdrAccess}, {0xE0, 0xA0, OtpGmacCfgAccess},
    {0xFC, 0x9C, OtpGmacIoAccess},
};

// The same kinds as in generation 1 under partly different patterns: 0x25 is a GMAC configuration
// header here, so a header byte means nothing without the generation.
const RecordKindRow kGen2Kinds[] = {
    {0xFF, 0xFF, OtpEndOfAutoload}, {0xE0, 0x80, OtpGphyAccess},    {0xE0, 0xA0, OtpEphyAccess},
    {0xC0, 0x40, OtpEmacCfgAccess}, {0xC0, 0xC0, OtpGmacIdrAccess}, {0xE0, 0x20, OtpGmacCfgAccess},
    {0xFC, 0x1C, OtpGmacIoAccess},
};

// There are no rows for the MAC address and GMAC configuration kinds; 0xC0 to 0xDF is the
// software-defined kind instead, and 0xE0 to 0xFE stays unknown.
const RecordKindRow kGen3Kinds[] = {
    {0xFF, 0xFF, OtpEndOfAutoload},
    {0xE0, 0x80, OtpGphyAccess},
    {0xE0, 0xA0, OtpEphyAccess},
    {0xF8, 0x18, OtpGmacIoAccessV3},
    {0xF8, 0x08, OtpBarMaskAccessV3},
    {0xE0, 0x20, OtpEmacCfgAccessV3},
    {0xE0, 0x40, OtpEmacFunc0CfgAccessType0V3},
    {0xE0, 0x60, OtpEmacFunc0CfgAccessType1V3},
    {0xE0, 0xC0, OtpSwDefinedTypeV3},
};

template <size_t N>
EfuseType KindOf(const RecordKindRow (&rows)[N], UCHAR header) {
  for (const RecordKindRow& row : rows) {
    if ((header & row.mask) == row.value) return row.kind;
  }
  return OtpUnknowType;
}

// A cleared bit stands for a byte that is present: header 0xC0 is followed by six data bytes,
// header 0xFE by one.
UCHAR ZeroBits6(UCHAR benb) {
  UCHAR n = 0;
  for (int k = 0; k < 6; ++k) {
    if (!(benb & (1 << k))) ++n;
  }
  return n;
}

// Lets callers ask with the kinds of generations 1 and 2 on every chip. On generation 3 a request
// for GMAC configuration or I/O is met by the V3 I/O kind, and one for configuration space by any
// of three kinds.
bool KindMatches(PMP_ADAPTER Adapter, EfuseType kind, SHORT typeMatched) {
  if (kind == typeMatched) return true;
  if (Adapter->HwSuppEfuseVer != 3) return false;
  if (kind == OtpGmacIoAccessV3 && (typeMatched == OtpGmacCfgAccess || typeMatched == OtpGmacIoAccess)) return true;
  if (typeMatched == OtpEmacCfgAccess &&
      (kind == OtpEmacCfgAccessV3 || kind == OtpEmacFunc0CfgAccessType0V3 || kind == OtpEmacFunc0CfgAccessType1V3)) {
    return true;
  }
  return false;
}

// Whether a record of a matching kind writes the register asked for.
bool IsRecordOfRegister(const OTP_RECORD& r, USHORT addrMatched, UCHAR byteCnt) {
  switch (r.kind) {
    case OtpGphyAccess:
    // PHY records have two data bytes by definition, so byteCnt is not consulted.
    case OtpEphyAccess: return r.address == addrMatched;
    case OtpEmacCfgAccessV3: return r.address == addrMatched;
    case OtpEmacCfgAccess:
    case OtpGmacIoAccess:
    case OtpGmacIoAccessV3:
    case OtpEmacFunc0CfgAccessType0V3:
    // The width must agree as well: a 1-byte write to a register is not found by a 4-byte search
    // for it.
    case OtpEmacFunc0CfgAccessType1V3: return r.address == addrMatched && r.dataCount == byteCnt;
    default: return false;
  }
}

bool IsIoRecord(const OTP_RECORD& r) { return r.kind == OtpGmacIoAccess || r.kind == OtpGmacIoAccessV3; }

// The first n data bytes, least significant first.
ULONG FirstBytes(PMP_ADAPTER Adapter, const OTP_RECORD& r, unsigned n) {
  ULONG v = 0;
  // Stops at n, at the end of the record or at four bytes, whichever comes first, so the shift
  // stays below 32. Bytes 0x34, 0x12 give 0x1234.
  for (unsigned k = 0; k < n && k < r.dataCount && k < 4; ++k) v |= static_cast<ULONG>(OtpRecordData(Adapter, &r, k)) << (8 * k);
  return v;
}

// The test for n >= 4 avoids a shift by 32, which is undefined. With n = 2, 0x12345678 becomes
// 0x5678.
ULONG LowBytes(ULONG value, unsigned n) { return n >= 4 ? value : value & ((1u << (8 * n)) - 1); }

}  // namespace

EfuseType ParseEFuseOtpType(PMP_ADAPTER Adapter, UCHAR header) {
  switch (Adapter->HwSuppEfuseVer) {
    case 1: return KindOf(kGen1Kinds, header);
    case 2: return KindOf(kGen2Kinds, header);
    case 3: return KindOf(kGen3Kinds, header);
    // With any other version even 0xFF is unknown, so a walk finds no end marker and the seeks
    // return the write limit.
    default: return OtpUnknowType;
  }
}

void OtpWalkRange(PMP_ADAPTER Adapter, UCHAR Intrbl, USHORT* start, USHORT* upper) {
  // *upper is inclusive, and the walkers loop while pos <= upper. A request for the internal block
  // on a version below 2 gets the range of the main stream.
  if (Intrbl && Adapter->HwSuppInternalEfuseVer >= 2) {
    *start = EFUSE_INTERNAL_BLOCK_START;
    *upper = EFUSE_BYTES - 1;
  } else {
    *start = Adapter->EfuseSkipByte;
    *upper = static_cast<USHORT>(Adapter->EfuseWrByteLimit);
  }
}

// Looks only at the low five bits, so it serves generations 1 and 2 alike. Header 0xA9 has incNum
// 1 and cfgFrom 1, giving registers 0x51 and 0x52.
BOOLEAN OtpGmacCfgRegisters(UCHAR header, USHORT* firstReg, UCHAR* count) {
  UCHAR incNum = header & 7;
  UCHAR cfgFrom = (header >> 3) & 3;
  static const USHORT kFirst[4] = {0x54, 0x51, 0x52, 0x53};
  if (incNum <= 5) {
    *firstReg = kFirst[cfgFrom];
    *count = static_cast<UCHAR>(incNum + 1);
    return TRUE;
  }
  // The increments 6 and 7 are reused for two further start registers: 0xAE gives one register
  // from 0x55, 0xB7 two from 0x56.
  if (cfgFrom == 1 || cfgFrom == 2) {
    *firstReg = cfgFrom == 1 ? 0x55 : 0x56;
    *count = static_cast<UCHAR>(incNum - 5);
    return TRUE;
  }
  *firstReg = 0;
  *count = static_cast<UCHAR>(incNum - 5);
  // The count is still set, so OtpDecodeRecord can compute a length for the record while marking
  // it invalid.
  return FALSE;
}

void OtpDecodeRecord(PMP_ADAPTER Adapter, USHORT pos, POTP_RECORD r) {
  memset(r, 0, sizeof *r);
  r->pos = pos;
  r->header = EfuseReadCachedAt(Adapter, pos);
  r->kind = ParseEFuseOtpType(Adapter, r->header);
  r->valid = TRUE;
  r->headerSize = 1;
  UCHAR b0 = r->header;
  switch (r->kind) {
    case OtpEndOfAutoload:
    // Length 1 lets a walk step over an unknown byte, such as a voided one, and guarantees that it
    // advances.
    case OtpUnknowType: r->length = 1; return;
    case OtpGphyAccess:
    case OtpEphyAccess:
      r->address = b0 & 0x1F;
      r->dataCount = 2;
      break;
    case OtpGmacIdrAccess: r->dataCount = ZeroBits6(b0 & 0x3F); break;
    case OtpGmacCfgAccess: {
      UCHAR count;
      r->valid = OtpGmacCfgRegisters(b0, &r->address, &count);
      r->dataCount = count;
      break;
    }
    default: {
      // Two-byte headers.
      r->headerSize = 2;
      UCHAR b1 = EfuseReadCachedAt(Adapter, pos + 1u);
      r->header16 = static_cast<USHORT>((b0 << 8) | b1);
      switch (r->kind) {
        case OtpEmacCfgAccess:
          r->address = static_cast<USHORT>(((b0 & 0x0F) << 8) | b1);
          // Two bits hold the count, and 0 stands for four bytes. Header bytes 0x52 0x34 describe
          // one data byte for address 0x234, three bytes in all.
          r->dataCount = ((b0 >> 4) & 3) ? ((b0 >> 4) & 3) : 4;
          break;
        case OtpGmacIoAccess:
          r->address = b1;
          r->dataCount = (b0 & 3) ? (b0 & 3) : 4;
          break;
        case OtpGmacIoAccessV3:
          r->address = b1;
          // Unlike the older I/O kind, this one stores the count less one: 0x18 means one byte,
          // 0x1B four.
          r->dataCount = static_cast<UCHAR>((b0 & 3) + 1);
          break;
        case OtpBarMaskAccessV3:
          r->address = b1;
          r->function = b0 & 7;
          r->dataCount = 4;
          break;
        case OtpEmacCfgAccessV3:
          r->address = b1;
          // Bits 2 to 4 hold the function and bits 0 to 1 the count less one: 0x2D is function 3
          // with two data bytes.
          r->function = (b0 >> 2) & 7;
          r->dataCount = static_cast<UCHAR>((b0 & 3) + 1);
          break;
        case OtpEmacFunc0CfgAccessType0V3:
          r->address = static_cast<USHORT>(((b0 & 0x0F) << 8) | b1);
          // Bit 4 selects the width, so types 0 and 1 together cover one to four bytes, and the
          // low four bits extend the address to 12 bits.
          r->dataCount = (b0 & 0x10) ? 2 : 1;
          break;
        case OtpEmacFunc0CfgAccessType1V3:
          r->address = static_cast<USHORT>(((b0 & 0x0F) << 8) | b1);
          r->dataCount = (b0 & 0x10) ? 4 : 3;
          break;
        case OtpSwDefinedTypeV3:
          // The second header byte is kept only in header16; address stays 0 for this kind.
          r->channelType = b0 & 0x1F;
          r->dataCount = 4;
          break;
        default: break;
      }
      break;
    }
  }
  r->length = static_cast<USHORT>(r->headerSize + r->dataCount);
}

UCHAR OtpRecordData(PMP_ADAPTER Adapter, const OTP_RECORD* record, unsigned k) {
  return EfuseReadCachedAt(Adapter, record->pos + record->headerSize + k);
}

ULONG OtpRecordValue(PMP_ADAPTER Adapter, const OTP_RECORD* record) {
  return FirstBytes(Adapter, *record, 4);
}

void OtpReportInvalidGmacCfg(const OTP_RECORD* record) {
  PlatPrintf("\n error data = %x incNum = %x", record->header, record->header & 7);
}

const char* OtpTypeName(EfuseType kind) {
  switch (kind) {
    case OtpUnknowType: return "OTP Unknow Type";
    case OtpEndOfAutoload: return "OTP End Of Autoload";
    case OtpGphyAccess: return "OTP GPHY Access";
    case OtpEphyAccess: return "OTP EPHY Access";
    case OtpEmacCfgAccess: return "OTP EMAC CFG Access";
    case OtpGmacIdrAccess: return "OTP GMAC IDR Access";
    case OtpGmacCfgAccess: return "OTP GMAC CFG Access";
    case OtpGmacIoAccess: return "OTP GMAC IO Access";
    case OtpGmacIoAccessV3: return "OTP GMAC IO Access V3";
    case OtpBarMaskAccessV3: return "OTP BAR Mask Access V3";
    case OtpEmacCfgAccessV3: return "OTP EMAC CFG Access V3";
    case OtpEmacFunc0CfgAccessType0V3: return "OTP EMAC Func0 CFG Access Type0 V3";
    case OtpEmacFunc0CfgAccessType1V3: return "OTP EMAC Func0 CFG Access Type1 V3";
    case OtpSwDefinedTypeV3: return "OTP SW Defined Type V3";
  }
  // Reached only for a value outside the enumeration.
  return "OTP Unknow Type";
}

USHORT SeekGphyEphyAndEndOfOtp(PMP_ADAPTER Adapter, SHORT typeMatched, USHORT addrMatched, ULONG value,
                               UCHAR byteCnt, UCHAR Intrbl) {
  VdlPrint(Adapter, "SeekGphyEphyAndEndOfOtp======>");
  // Stands when the walk meets neither a match nor an end marker, which is how a full stream looks
  // to callers.
  USHORT result = static_cast<USHORT>(Adapter->EfuseWrByteLimit);
  bool matched = false;
  USHORT start;
  USHORT upper;
  OtpWalkRange(Adapter, Intrbl, &start, &upper);
  for (unsigned pos = start; pos <= upper;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) {
      // Without a match the position of the end marker is the answer, so "not found" and "end of
      // stream" are the same value; IdenticalItemFound relies on that.
      if (!matched) result = static_cast<USHORT>(pos);
      break;
    }
    if (r.kind == OtpGmacCfgAccess) {
      if (!r.valid) {
        OtpReportInvalidGmacCfg(&r);
        return kInvalidStream;
      }
      for (unsigned k = 0; k < r.dataCount; ++k) {
        // Tested whatever typeMatched is, since these records write single registers in sequence.
        // Header 0xA9 covers 0x51 and 0x52, so a search for 0x52 compares the second data byte
        // with the low byte of value.
        if (r.address + k == addrMatched && OtpRecordData(Adapter, &r, k) == (value & 0xFF)) {
          matched = true;
          result = static_cast<USHORT>(pos);
          break;
        }
      }
    } else if (KindMatches(Adapter, r.kind, typeMatched) && IsRecordOfRegister(r, addrMatched, byteCnt)) {
      // A later record of the same register overrides an earlier one, so the flag is assigned and
      // not just set. If register 5 gets 0x10 and later 0x20, a search for 0x10 ends at the end
      // marker as not found.
      matched = FirstBytes(Adapter, r, r.dataCount) == value;
      if (matched) result = static_cast<USHORT>(pos);
    }
    pos += r.length;
  }
  VdlPrint(Adapter, "<======SeekGphyEphyAndEndOfOtp");
  return result;
}

USHORT SeekEndOfOTPAutolaod(PMP_ADAPTER Adapter, UCHAR Intrbl) {
  // No record compared in the walk has the end marker's kind, and address 0 is no GMAC
  // configuration register, so nothing can match and the end comes back.
  return SeekGphyEphyAndEndOfOtp(Adapter, OtpEndOfAutoload, 0, 0, 1, Intrbl);
}

BOOLEAN IdenticalItemFound(PMP_ADAPTER Adapter, SHORT typeMatched, USHORT addrMatched, ULONG value, UCHAR byteCnt,
                           UCHAR Intrbl) {
  VdlPrint(Adapter, "IdenticalItemFound()");
  USHORT found = SeekGphyEphyAndEndOfOtp(Adapter, typeMatched, addrMatched, value, byteCnt, Intrbl);
  // Both walks return 999 for an invalid stream, so that case also counts as not found.
  return found != SeekEndOfOTPAutolaod(Adapter, Intrbl) ? TRUE : FALSE;
}

USHORT SeekChannelData(PMP_ADAPTER Adapter, UCHAR channelType, USHORT addrMatched, ULONG value, UCHAR byteCnt,
                       UCHAR Intrbl) {
  VdlPrint(Adapter, "SeekChannelData");
  // Other channel types have no known write form and are reported like a write that is not there.
  if (channelType < 1 || channelType > 6) return SeekEndOfOTPAutolaod(Adapter, Intrbl);
  USHORT result = static_cast<USHORT>(Adapter->EfuseWrByteLimit);
  bool found = false;
  int pendingData = -1;  // a matching data record waiting for its command
  // Used for types 1 to 4 only. Type 3 with address 0x10 adds 0x20010 to the flag bits.
  const ULONG command = (WINDOW_FLAG | WINDOW_ALL_LANES) + (static_cast<ULONG>(channelType) - 1) * 0x10000 + addrMatched;
  USHORT start;
  USHORT upper;
  OtpWalkRange(Adapter, Intrbl, &start, &upper);
  // Here the first match stands, in contrast to SeekGphyEphyAndEndOfOtp; later records are only
  // stepped over. Invalid GMAC configuration records are passed by their length without a report.
  for (unsigned pos = start; pos <= upper;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) {
      if (!found) result = static_cast<USHORT>(pos);
      break;
    }
    if (!found && IsIoRecord(r) && r.dataCount == 4) {
      ULONG v = OtpRecordValue(Adapter, &r);
      if (channelType <= 4) {
        // Types 1 to 4 take two records, the data first and then the command that sends it. Only a
        // command in the very next I/O record completes the pair, and the position returned is
        // that of the data record.
        if (pendingData >= 0) {
          if (r.address == REG_EXT_GMAC_CMD && FirstBytes(Adapter, r, byteCnt) == LowBytes(command, byteCnt)) {
            found = true;
            result = static_cast<USHORT>(pendingData);
          }
          // Dropped whether or not the command fitted. The same record may itself be matching
          // data, so the test below can start a new pair with it.
          pendingData = -1;
        }
        if (!found && r.address == REG_EXT_GMAC_DATA && FirstBytes(Adapter, r, byteCnt) == LowBytes(value, byteCnt)) {
          pendingData = static_cast<int>(pos);
        }
      } else if (channelType == 5) {
        // Type 5 packs address and data into one record: v = 0x01231234 writes 0x1234 to address
        // 0x123.
        if (r.address == REG_OCP_DATA && ((v >> 16) & 0x7FF) == addrMatched && (v & 0xFFFF) == (value & 0xFFFF)) {
          found = true;
          result = static_cast<USHORT>(pos);
        }
      } else if (r.address == 0xF8 && ((v >> 16) & 0x1F) == addrMatched && (v >> 24) != 0xFF) {
        // A record whose command byte is still blank was cut short (its
        // bytes burn in order, the command byte last): it does not count.
        found = true;
        result = static_cast<USHORT>(pos);
      }
    } else if (!found && IsIoRecord(r)) {
      // An I/O record narrower than four bytes breaks a pair too; records of other kinds in
      // between do not.
      pendingData = -1;  // another I/O record comes between data and command
    }
    pos += r.length;
  }
  return result;
}

// ---- Header builders ----------------------------------------------------------
