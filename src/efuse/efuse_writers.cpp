// The record writers. Every writer builds its record (header and data bytes)
// and hands it to one loop that appends it at the end of the stream and
// repairs what went wrong.
#include "efuse/efuse_writers.h"

#include "core/status.h"
#include "efuse/efuse_burn_steps.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_records.h"
#include "hw/chip_models.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const char kLastEndByteMsg[] = "\n Last End Byte is not Equal to 0xFF";
const char kHeaderErrorMsg[] = "\n Header Error, Try To Recovery";
const char kErrorOccurMsg[] = "\n Error Occur, Try To Recovery Error";
const ULONG kMaxPhyReg = 0x1F;
const ULONG kMaxIoReg = 0xFF;
const ULONG kMaxCfgAddr = 0xFFF;
// A GMAC I/O record of four data bytes: two header bytes and the data.
const USHORT kIoRecord4Bytes = 6;

// One record as it is burned: header bytes first, then data.
struct RecordImage {
  // Must hold the longest image: a one-byte header with six ID bytes takes 7, a two-byte header
  // with four data bytes takes 6. The appending code does not check this bound.
  UCHAR bytes[8];
  USHORT headerSize;
  USHORT length;
  const char* headerFailMsg;
};

// WriteFull is kept apart from WriteFailed so that EfuseWriteGmacIdr can report a full array; Done
// turns both into FALSE.
enum WriteOutcome { WriteDone, WriteFailed, WriteFull };

// The internal block runs to the last cell. Without one the writer stays in
// the record area (the bookkeeping bytes lie behind it).
USHORT EndLocOf(PMP_ADAPTER Adapter, UCHAR Intrbl) {
  USHORT start;
  USHORT upper;
  OtpWalkRange(Adapter, Intrbl, &start, &upper);
  return upper;
}

// The count lives in the adapter and is not reset between records here, so failures of one record
// use up the attempts left for later ones.
bool FailLimitExceeded(PMP_ADAPTER Adapter) { return Adapter->TotalFailCnt > EFUSE_MAX_FAIL_COUNT; }

void CountFailure(PMP_ADAPTER Adapter) { ++Adapter->TotalFailCnt; }

// The byte behind the last one written must be blank; otherwise up to three
// bytes from *p are voided (padded when one does not take). Returns FALSE
// when the writer must give up.
BOOLEAN RepairLastEndByte(PMP_ADAPTER Adapter, USHORT* p, USHORT endLoc) {
  // The start is kept because padded voiding has to cover the whole run, not just the byte that
  // failed. If 100 and 101 were voided and 102 does not take, the padding is asked to cover 100 to
  // 102.
  const USHORT s = *p;
  for (int k = 0; k < 3; ++k) {
    if (*p > endLoc) return FALSE;  // would reach the bookkeeping bytes
    if (EfuseVoidByte(Adapter, *p)) {
      ++*p;
      continue;
    }
    USHORT next;
    // A failure on the very first byte ends the repair, as there is no voided byte before it to
    // pad from.
    if (*p == s || !EfusePaddedVoiding(Adapter, s, *p, endLoc, &next)) return FALSE;
    *p = next;
    break;
  }
  return TRUE;
}

// Due when the last PHY record is an EPHY one and the reset fits: it takes 3 bytes (header and two
// data bytes), which is the room WriteRecord will demand, hence more than 2.
bool EphyPageResetDue(PMP_ADAPTER Adapter, USHORT endLoc) {
  return IsGphyAfterEphy(Adapter) == 2 && endLoc - static_cast<int>(SeekEndOfOTPAutolaod(Adapter, 0)) > 2;
}

// With the autoload-failure order, PHY records must end with page 0 selected.
BOOLEAN AppendPhyPageReset(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "GPHY Reg 0x1F -> 0x0000");
  // This goes through WriteRecord with its page reset switched off, so a reset cannot ask for
  // another one. Afterwards the last PHY record is a GPHY one and EphyPageResetDue is false.
  return EfuseWriteGPhyReg(Adapter, 0x1F, 0x0000, 0);
}

// The writer loop: seek the end, check the room, burn the header and the
// data, and on any damage repair and write the whole record again behind it.
WriteOutcome WriteRecord(PMP_ADAPTER Adapter, const RecordImage& rec, UCHAR Intrbl, bool ephyPageReset = false) {
  PlatWriteStep step;  // the record with its repairs: a stop never leaves half of one
  if (!step.begun()) return WriteFailed;
  const USHORT endLoc = EndLocOf(Adapter, Intrbl);
  // These variables carry the state from one pass to the next. dataErr means the record has to be
  // written again; lastEndByteErr means the byte at p, behind what was burned, is not blank and
  // must be repaired first. lastEndByteRec is where the current attempt began.
  bool dataErr = false;
  bool lastEndByteErr = false;
  USHORT p = 0;
  USHORT lastEndByteRec = 0;

  while (Adapter->HwSuppEfuseVer != 0 && !FailLimitExceeded(Adapter)) {
    // Catches a stream whose last PHY record is still an EPHY one, so that the page is reset
    // before another EPHY record follows. It is tested on each pass because repairs move the end
    // of the stream.
    if (ephyPageReset && EphyPageResetDue(Adapter, endLoc)) {
      if (!AppendPhyPageReset(Adapter)) return WriteFailed;
      if (SeekEndOfOTPAutolaod(Adapter, 0) > Adapter->EfuseWrByteLimit) return WriteFailed;
    }

    if (lastEndByteErr) {
      if (p > endLoc) return WriteFailed;
      CountFailure(Adapter);
      if (Adapter->ForbidRcoveryToGphy) return WriteFailed;
      if (!RepairLastEndByte(Adapter, &p, endLoc)) return WriteFailed;
      if (EfuseReadAt(Adapter, p) != 0xFF) {
        PlatPrintf("%s", kLastEndByteMsg);
        // Both flags stay set as they are, so the next pass repairs on from the new p and counts
        // another failure.
        continue;
      }
      // The record itself was burned correctly and only the byte behind it was dirty, so a second
      // copy is not needed. With dataErr set, control falls through to a fresh attempt.
      if (!dataErr) return WriteDone;
    }

    // The end is sought anew on each attempt rather than taken from p, so the copy goes where a
    // walk of the stream really ends.
    p = SeekEndOfOTPAutolaod(Adapter, Intrbl);
    lastEndByteRec = p;
    dataErr = false;
    lastEndByteErr = false;
    if (p > endLoc) return WriteFailed;
    // One byte must remain behind the record, since it is read below to see whether it is blank.
    // With endLoc 100 and a length of 3, p = 97 fits (97 to 99, then 100 is checked), while p = 98
    // leaves 2 and counts as full.
    if (endLoc - p < rec.length) {
      PlatPrintf("\n EFuse is Full");
      return WriteFull;
    }

    UCHAR got;
    if (!EfuseBurnChecked(Adapter, p, rec.bytes[0], &got)) {
      PlatPrintf("%s", rec.headerFailMsg);
      USHORT count = 0;
      // The byte that was read back, not the intended header, decides the recovery. It reports in
      // count how many bytes behind the header it used, so the stream goes on at p + 1 + count.
      BOOLEAN recovered = EfuseHeaderFailRecoveryIn(Adapter, got, p, &count, endLoc);
      CountFailure(Adapter);
      dataErr = true;
      p = static_cast<USHORT>(p + 1 + count);
      if (!recovered) return WriteFailed;
      if (EfuseReadAt(Adapter, p) != 0xFF) {
        PlatPrintf("%s", kLastEndByteMsg);
        lastEndByteErr = true;
      }
      // Either way the record is still unwritten: the next pass starts it again, after repairing
      // the byte at p if that one was not blank.
      continue;
    }
    ++p;

    if (rec.headerSize == 2) {
      if (!EfuseBurnChecked(Adapter, p, rec.bytes[1], &got)) {
        const USHORT a = p;
        PlatPrintf("\n Address Byte Error");
        CountFailure(Adapter);
        dataErr = true;
        if (Adapter->ForbidRcoveryToGphy) return WriteFailed;
        // Voids from the back to the front and stops at the first byte that does not take. If the
        // header began at 100, a is 101: bytes 102, 101 and 100 are voided and the stream goes on
        // at 103. The room check already covers byte a + 1, as these records have at least one
        // data byte.
        if (!EfuseVoidByte(Adapter, a + 1u) || !EfuseVoidByte(Adapter, a) || !EfuseVoidByte(Adapter, a - 1u)) {
          return WriteFailed;
        }
        p = static_cast<USHORT>(a + 2);
        if (EfuseReadAt(Adapter, p) != 0xFF) {
          PlatPrintf("%s", kLastEndByteMsg);
          lastEndByteErr = true;
        }
        continue;
      }
      ++p;
    }

    bool voidingFailed = false;
    for (USHORT k = rec.headerSize; k < rec.length; ++k) {
      if (!EfuseBurnChecked(Adapter, p, rec.bytes[k], &got)) {
        dataErr = true;
        // When recovery is forbidden the wrong byte stays and the remaining bytes are still
        // burned, which keeps the record at the length its header claims. dataErr then makes the
        // loop append a complete copy behind it. Otherwise the damaged record is voided from its
        // first byte and p moves behind the padding.
        if (!Adapter->ForbidRcoveryToGphy) {
          USHORT next;
          if (EfusePaddedVoiding(Adapter, lastEndByteRec, p, endLoc, &next)) {
            p = next;
          } else {
            voidingFailed = true;
          }
          break;
        }
      }
      ++p;
    }
    // Without a successful voiding the position behind the damage is unknown, so no further
    // attempt is made.
    if (voidingFailed) {
      CountFailure(Adapter);
      return WriteFailed;
    }

    // Success needs both a blank byte behind the record and every data byte verified. A blank byte
    // after a data error only means that the next copy can start without a repair.
    if (EfuseReadAt(Adapter, p) == 0xFF) {
      if (!dataErr) return WriteDone;
      PlatPrintf("\n Data Error, Try To Recovery");
      CountFailure(Adapter);
      continue;
    }
    PlatPrintf("%s", kLastEndByteMsg);
    // p stays on the byte that is not blank; the next pass starts its repair there.
    lastEndByteErr = true;
  }
  return WriteFailed;
}

BOOLEAN Done(WriteOutcome outcome) { return outcome == WriteDone ? TRUE : FALSE; }

// Appends at rec->length and advances it, so the header must be in place first. The value 0x1234
// with n = 2 is burned as 34 12.
void PutLittleEndian(RecordImage* rec, ULONG value, unsigned n) {
  for (unsigned k = 0; k < n; ++k) rec->bytes[rec->length++] = static_cast<UCHAR>(value >> (8 * k));
}

RecordImage OneByteHeader(UCHAR header, const char* msg = kHeaderErrorMsg) {
  RecordImage rec{};
  rec.bytes[0] = header;
  rec.headerSize = 1;
  rec.length = 1;
  rec.headerFailMsg = msg;
  return rec;
}

// Two-byte headers are burned high byte first.
RecordImage TwoByteHeader(USHORT header) {
  RecordImage rec{};
  rec.bytes[0] = static_cast<UCHAR>(header >> 8);
  rec.bytes[1] = static_cast<UCHAR>(header);
  rec.headerSize = 2;
  rec.length = 2;
  rec.headerFailMsg = kHeaderErrorMsg;
  return rec;
}

// Inverse of PutLittleEndian for up to four bytes; bytes beyond the fourth are ignored. The bytes
// 11 22 33 give 0x00332211.
ULONG LittleEndianValue(const UCHAR* bytes, unsigned n) {
  ULONG v = 0;
  for (unsigned k = 0; k < n && k < 4; ++k) v |= static_cast<ULONG>(bytes[k]) << (8 * k);
  return v;
}

// The enable mask is active low: a 0 bit selects its register. 0x3C (binary 111100) therefore
// selects two, registers 0 and 1.
UCHAR ZeroBits6(UCHAR byteEnb) {
  UCHAR n = 0;
  for (unsigned k = 0; k < 6; ++k) n += (byteEnb & (1u << k)) ? 0 : 1;
  return n;
}

// Whether the management controller's copy of the MAC address must be
// written: always after a burned record, otherwise when the configured
// address differs from its registers.
bool OobCopyNeeded(PMP_ADAPTER Adapter, bool burned) {
  if (burned) return true;
  const UCHAR* mac = Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].data;
  // The address is split the way the two registers hold it: for 00 11 22 33 44 55, low is
  // 0x33221100 and high is 0x5544.
  ULONG low = LittleEndianValue(mac, 4);
  USHORT high = static_cast<USHORT>(mac[4] | (mac[5] << 8));
  return MP_ReadOcpRegDword(Adapter, OCP_MGMT_NODE_ID_LOW) != low ||
         static_cast<USHORT>(MP_ReadOcpRegDword(Adapter, OCP_MGMT_NODE_ID_HIGH)) != high;
}

// Acts only when WrOobNodeId is exactly 1. The outcome of the copy is not passed back, so it does
// not change what EfuseWriteGmacIdr returns.
void CopyNodeIdToOob(PMP_ADAPTER Adapter, bool burned) {
  if (Adapter->WrOobNodeId != 1) return;
  if (OobCopyNeeded(Adapter, burned)) EfuseWriteOobNodeId(Adapter);
}

// Generation 3 has no ID-register records: each run of consecutive enabled
// bytes of registers 0x00-0x05, at most four long, becomes an I/O record.
BOOLEAN WriteIdrAsIoRecords(PMP_ADAPTER Adapter, UCHAR byteEnb, const UCHAR* pByteValue) {
  // pByteValue is packed: it holds the enabled bytes only, so next advances by the run length and
  // not with reg. A mask of 0x00 gives records of 4 bytes at 0 and 2 bytes at 4; a mask of 0x08
  // gives 3 bytes at 0 and 2 bytes at 4. A failure stops the loop, and the records already burned
  // stay.
  BOOLEAN result = TRUE;
  unsigned next = 0;  // next byte of pByteValue
  unsigned reg = 0;
  while (reg < 6) {
    if (byteEnb & (1u << reg)) {
      ++reg;
      continue;
    }
    unsigned first = reg;
    unsigned n = 0;
    while (reg < 6 && !(byteEnb & (1u << reg)) && n < 4) {
      ++reg;
      ++n;
    }
    result = EfuseWriteGMacIOReg(Adapter, first, LittleEndianValue(pByteValue + next, n), static_cast<USHORT>(n), 0);
    next += n;
    if (!result) break;
  }
  return result;
}

}  // namespace

BOOLEAN EfuseWriteGPhyReg(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue, UCHAR Intrbl) {
  VdlPrint(Adapter, "EfuseWriteGPhyReg");
  if (nOffset > kMaxPhyReg) return FALSE;
  GPHY_ACCESS_HEADER header = {};
  if (!OtpFillGphyAccessHeaderType(Adapter, &header, nOffset)) return FALSE;
  RecordImage rec = OneByteHeader(static_cast<UCHAR>(OtpHeaderValue(&header, sizeof header)));
  PutLittleEndian(&rec, nValue, 2);
  return Done(WriteRecord(Adapter, rec, Intrbl));
}

BOOLEAN EfuseWriteEPhyReg(PMP_ADAPTER Adapter, USHORT nOffset, USHORT nValue, UCHAR Intrbl) {
  VdlPrint(Adapter, "EfuseWriteEPhyReg");
  if (nOffset > kMaxPhyReg) return FALSE;
  EPHY_ACCESS_HEADER header = {};
  if (!OtpFillEphyAccessHeaderType(Adapter, &header, nOffset)) return FALSE;
  RecordImage rec = OneByteHeader(static_cast<UCHAR>(OtpHeaderValue(&header, sizeof header)));
  PutLittleEndian(&rec, nValue, 2);
  // The flag works twice: WriteRecord uses it to reset the page before this record, and the check
  // below resets it afterwards.
  const bool pageReset = Adapter->RequireGphyEphyPatchAtuoloadFail != 0;
  if (!Done(WriteRecord(Adapter, rec, Intrbl, pageReset))) return FALSE;
  // The record just written is now the last PHY record, so only the remaining room decides. With
  // two bytes or fewer left no reset is appended and the result is TRUE.
  if (pageReset && EphyPageResetDue(Adapter, EndLocOf(Adapter, Intrbl))) return AppendPhyPageReset(Adapter);
  return TRUE;
}

// Builds a two-byte header followed by one to four data bytes, lowest byte first. The other
// writers split longer data into several calls of this one.
BOOLEAN EfuseWriteGMacIOReg(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue, USHORT nDataCnt, UCHAR Intrbl) {
  VdlPrint(Adapter, "EfuseWriteGMacIOReg======>");
  BOOLEAN result = FALSE;
  GMAC_IO_ACCESS_HEADER header = {};
  // A count of 0 would leave a header that claims four data bytes.
  if (nDataCnt >= 1 && nDataCnt <= 4 && nOffset <= kMaxIoReg &&
      OtpFillGmacIoAccessHeaderType(Adapter, &header, nOffset, nDataCnt)) {
    RecordImage rec = TwoByteHeader(OtpHeaderValue(&header, sizeof header));
    PutLittleEndian(&rec, nValue, nDataCnt);
    result = Done(WriteRecord(Adapter, rec, Intrbl));
  }
  VdlPrint(Adapter, "<======EfuseWriteGMacIOReg");
  return result;
}

BOOLEAN EfuseWriteEmacCfgReg(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue, USHORT nDataCnt, UCHAR Intrbl) {
  VdlPrint(Adapter, "EfuseWriteEmacCfgReg");
  if (nDataCnt < 1 || nDataCnt > 4 || nOffset > kMaxCfgAddr) return FALSE;
  EMAC_CFG_ACCESS_HEADER header = {};
  if (!OtpFillEmacCfgAccessHeaderType(Adapter, &header, nOffset, nDataCnt)) return FALSE;
  RecordImage rec = TwoByteHeader(OtpHeaderValue(&header, sizeof header));
  PutLittleEndian(&rec, nValue, nDataCnt);
  return Done(WriteRecord(Adapter, rec, Intrbl));
}

BOOLEAN EfuseWriteGmacCfg(PMP_ADAPTER Adapter, ULONG nCfgFrom, USHORT nDataCnt, const UCHAR* pByteValue,
                          UCHAR Intrbl) {
  VdlPrint(Adapter, "EfuseWriteGmacCfg");
  // The end is exclusive, hence the + 1: six bytes from REG_CONFIG0 just reach REG_CONFIG5, a
  // seventh is refused.
  if (nCfgFrom < REG_CONFIG0 || nCfgFrom + nDataCnt > REG_CONFIG5 + 1u) return FALSE;
  if (nDataCnt == 0 || !pByteValue) return FALSE;
  if (Adapter->HwSuppEfuseVer == 3) {
    // I/O records of at most four bytes each.
    BOOLEAN result = TRUE;
    // Six bytes become a record of 4 and a record of 2. The first failure ends the loop, leaving
    // earlier records in the stream.
    for (USHORT k = 0; k < nDataCnt && result; k = static_cast<USHORT>(k + 4)) {
      USHORT n = static_cast<USHORT>(nDataCnt - k < 4 ? nDataCnt - k : 4);
      result = EfuseWriteGMacIOReg(Adapter, nCfgFrom + k, LittleEndianValue(pByteValue + k, n), n, 0);
    }
    return result;
  }
  GMAC_CFG_ACCESS_HEADER header = {};
  if (!OtpFillGmacCfgAccessHeaderType(Adapter, &header, nCfgFrom, nDataCnt)) return FALSE;
  RecordImage rec = OneByteHeader(static_cast<UCHAR>(OtpHeaderValue(&header, sizeof header)), kErrorOccurMsg);
  // The bytes are burned in register order as passed, without going through a ULONG, because there
  // can be more than four.
  for (USHORT k = 0; k < nDataCnt; ++k) rec.bytes[rec.length++] = pByteValue[k];
  if (!Done(WriteRecord(Adapter, rec, Intrbl))) return FALSE;
  VdlPrint(Adapter, "Write CONFIGX to EFuse");
  return TRUE;
}

BOOLEAN EfuseWriteGmacIdr(PMP_ADAPTER Adapter, UCHAR byteEnb, USHORT nDataCnt, const UCHAR* pByteValue,
                          UCHAR Intrbl) {
  VdlPrint(Adapter, "EfuseWriteGmacIdr=====>");
  // Only six ID registers exist, so the upper two mask bits are dropped before the enabled ones
  // are counted.
  byteEnb &= 0x3F;
  const UCHAR enabled = ZeroBits6(byteEnb);
  if (enabled == 0) {
    // Nothing is to be burned for the ID registers, but the management controller's copy may still
    // differ from the configured address, so it is compared here.
    if (Adapter->HwSuppEfuseVer == 1 || Adapter->HwSuppEfuseVer == 2) CopyNodeIdToOob(Adapter, false);
    VdlPrint(Adapter, "EfuseWriteGmacIdr<======");
    return TRUE;
  }
  // The count must match the enabled bytes: it says how many pByteValue holds.
  if (nDataCnt != enabled || !pByteValue) return FALSE;
  if (Adapter->HwSuppEfuseVer == 3) return WriteIdrAsIoRecords(Adapter, byteEnb, pByteValue);

  GMAC_IDR_ACCESS_HEADER header = {};
  if (!OtpFillGmacIdrAccessHeaderType(Adapter, &header, byteEnb)) return FALSE;
  RecordImage rec = OneByteHeader(static_cast<UCHAR>(OtpHeaderValue(&header, sizeof header)), kErrorOccurMsg);
  for (USHORT k = 0; k < enabled; ++k) rec.bytes[rec.length++] = pByteValue[k];
  WriteOutcome outcome = WriteRecord(Adapter, rec, Intrbl);
  // Lets the caller tell a full array from a burn failure, as both return FALSE.
  if (outcome == WriteFull) Adapter->ReturnValue = STATUS_EFUSE_FULL;
  if (outcome != WriteDone) return FALSE;
  VdlPrint(Adapter, "Write NODEID to EFuse");
  // Runs only once the ID record is complete; passing true skips the register comparison and
  // requests the copy outright.
  CopyNodeIdToOob(Adapter, true);
  VdlPrint(Adapter, "EfuseWriteGmacIdr<======");
  return TRUE;
}

BOOLEAN EfuseWriteCardReaderMacIo(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue) {
  VdlPrint(Adapter, "EfuseWriteCardReaderMacIo");
  if (!ModelFacts(Adapter).cardReaderIds) {
    PlatPrintf("\n This Command Does Not Support This Chip");
    return FALSE;
  }
  // The data record alone writes nothing: both records fit, or none is burned.
  if (!EfuseRoomFor(Adapter, 2 * kIoRecord4Bytes)) return FALSE;
  if (!EfuseWriteGMacIOReg(Adapter, REG_EXT_GMAC_DATA, nValue, 4, 0)) return FALSE;
  return EfuseWriteGMacIOReg(Adapter, REG_EXT_GMAC_CMD, 0x8003F000 | (nOffset & 0xFFF), 4, 0);
}

BOOLEAN EfuseWriteOobNodeId(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "Write NODEID to OOB.");
  const EFUSE_KEY_TABLE& item = Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID];
  if (!item.bItemInTable) {
    VdlPrint(Adapter, "Write NODEID to OOB Fail.");
    return TRUE;
  }
  VdlPrint(Adapter, "Write NODEID to OOB By Efuse.");
  // All four records or none: a management controller given the low half
  // of a new address and the high half of its old one would carry a third.
  if (static_cast<long>(Adapter->EfuseWrByteLimit) - SeekEndOfOTPAutolaod(Adapter, 0) < 4 * kIoRecord4Bytes) {
    VdlPrint(Adapter, "EfuseWriteOobNodeId FAIL!!!");
    return TRUE;
  }
  const ULONG low = LittleEndianValue(item.data, 4);
  const USHORT high = static_cast<USHORT>(item.data[4] | (item.data[5] << 8));
  VdlPrint(Adapter, "OOB Reg 0x00 -> NODEID");
  if (!EfuseWriteGMacIOReg(Adapter, REG_OCP_DATA, low, 4, 0)) return FALSE;
  if (!EfuseWriteGMacIOReg(Adapter, REG_OCP_CMD, WINDOW_FLAG | WINDOW_ALL_LANES | OCP_MGMT_NODE_ID_LOW, 4, 0)) return FALSE;
  VdlPrint(Adapter, "OOB Reg 0x04 -> NODEID");
  if (!EfuseWriteGMacIOReg(Adapter, REG_OCP_DATA, high, 4, 0)) return FALSE;
  if (!EfuseWriteGMacIOReg(Adapter, REG_OCP_CMD, WINDOW_FLAG | WINDOW_LOW_WORD_LANES | OCP_MGMT_NODE_ID_HIGH, 4, 0)) return FALSE;
  MP_WriteOcpRegDword(Adapter, OCP_MGMT_NODE_ID_LOW, low);
  MP_WriteOcpRegWord(Adapter, OCP_MGMT_NODE_ID_HIGH, high);
  return TRUE;
}

BOOLEAN EfuseRoomFor(PMP_ADAPTER Adapter, USHORT bytes) {
  const USHORT endLoc = EndLocOf(Adapter, 0);
  const USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  if (end <= endLoc && endLoc - end >= bytes) return TRUE;
  PlatPrintf("\n EFuse is Full");
  return FALSE;
}

// Returns the kind of the last PHY record in the stream: 0 for none, 1 for GPHY, 2 for EPHY. Later
// records overwrite earlier findings, so EPHY, GPHY, EPHY gives 2.
USHORT IsGphyAfterEphy(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "isGphyAfterEphy=====>");
  USHORT last = 0;
  for (unsigned pos = Adapter->EfuseSkipByte; pos < Adapter->EfuseWrByteLimit;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) break;
    if (r.kind == OtpGphyAccess) last = 1;
    if (r.kind == OtpEphyAccess) last = 2;
    // A record of length 0 still moves the walk on by one byte, otherwise the loop would not end.
    pos += r.length ? r.length : 1;
  }
  VdlPrint(Adapter, "<=====isGphyAfterEph");
  return last;
}
