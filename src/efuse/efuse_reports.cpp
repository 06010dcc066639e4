// Reports on the array: the dump, the check behind the end marker, the
// decoded items and the programming-tool version records.
#include "efuse/efuse_item_list.h"
#include "efuse/efuse_records.h"
#include "hw/efuse_cells.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const USHORT kLastContentByte = 252;
const USHORT kInternalBlockV1End = 63;     // version 1: the block is bytes 0-63

// Bytes read since the last burn are not read again.
void ReadArray(PMP_ADAPTER Adapter, UCHAR* bytes) { EFuseReadAllCached(Adapter, bytes); }

void PrintRange(const UCHAR* bytes, unsigned first, unsigned last) {
  for (unsigned pos = first; pos <= last && pos < EFUSE_BYTES; ++pos) {
    if (pos % 16 == 0) PlatPrintf("\n");
    PlatPrintf(" %2.2X", bytes[pos]);
  }
}

// The internal block of the chip, or false when the model has none.
bool InternalBlock(PMP_ADAPTER Adapter, unsigned* first, unsigned* last) {
  if (Adapter->HwSuppInternalEfuseVer == 0) return false;
  if (Adapter->HwSuppInternalEfuseVer == 1) {
    *first = 0;
    *last = kInternalBlockV1End;
  } else {
    *first = EFUSE_INTERNAL_BLOCK_START;
    *last = EFUSE_BYTES - 1;
  }
  return true;
}

// Whether a position holds the write counter or the error flags.
bool IsBookkeepingByte(PMP_ADAPTER Adapter, unsigned pos) {
  USHORT top = EfuseMaxTblIdx(Adapter);
  return pos == top || pos + 1 == top || pos == EfuseIoErrIdx(Adapter);
}

// How the decoded display shows an item.
enum DisplayShape {
  SHOW_BYTE,     // "%2.2X" of byte 0
  SHOW_ID,       // byte 1, byte 0: an ID written most significant first
  SHOW_PAIR,     // byte 0, byte 1
  SHOW_NODEID,   // bytes 0-5
  SHOW_CR_IDS,   // the card-reader SVID and SMID
  SHOW_SN,       // SN bytes 0-3, then SNHIGH bytes 0-3
};

struct ItemDisplay {
  int item;
  const char* label;
  DisplayShape shape;
};

// In item order; SNHIGH goes with SN, VERSION, ENDID and EPHY show nothing.
const ItemDisplay kItemDisplays[] = {
    {EFUSE_ITEM_NODEID, "NODEID", SHOW_NODEID}, {EFUSE_ITEM_VID, "VID", SHOW_ID},
    {EFUSE_ITEM_DID, "DID", SHOW_ID},           {EFUSE_ITEM_SVID, "SVID", SHOW_ID},
    {EFUSE_ITEM_SMID, "SMID", SHOW_ID},         {EFUSE_ITEM_CR_SVIDSMID, "CR", SHOW_CR_IDS},
    {EFUSE_ITEM_CONFIG0, "CONFIG0", SHOW_BYTE}, {EFUSE_ITEM_CONFIG1, "CONFIG1", SHOW_BYTE},
    {EFUSE_ITEM_CONFIGX, "CONFIG2", SHOW_BYTE}, {EFUSE_ITEM_CONFIG3, "CONFIG3", SHOW_BYTE},
    {EFUSE_ITEM_CONFIG4, "CONFIG4", SHOW_BYTE}, {EFUSE_ITEM_CONFIG5, "CONFIG5", SHOW_BYTE},
    {EFUSE_ITEM_PMC, "PMC", SHOW_PAIR},         {EFUSE_ITEM_ROMBAR, "ROMBAR", SHOW_BYTE},
    {EFUSE_ITEM_ROMCONF, "ROMCONF", SHOW_BYTE}, {EFUSE_ITEM_SN, "SN", SHOW_SN},
    {EFUSE_ITEM_LEDCFG, "LEDCFG", SHOW_PAIR},   {EFUSE_ITEM_CR_SDIO, "SDIO", SHOW_BYTE},
    {EFUSE_ITEM_MACDBG, "MACDBG", SHOW_BYTE},
};

void ShowItem(const EFUSE_KEY_TABLE* t, const ItemDisplay& show) {
  const UCHAR* d = t[show.item].data;
  switch (show.shape) {
    case SHOW_BYTE: PlatPrintf("\n %s = %2.2X", show.label, d[0]); break;
    case SHOW_ID: PlatPrintf("\n %s = %2.2X %2.2X", show.label, d[1], d[0]); break;
    case SHOW_PAIR: PlatPrintf("\n %s = %2.2X %2.2X", show.label, d[0], d[1]); break;
    case SHOW_NODEID:
      PlatPrintf("\n %s = %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X", show.label, d[0], d[1], d[2], d[3], d[4], d[5]);
      break;
    case SHOW_CR_IDS:
      PlatPrintf("\n CR SVID = %2.2X %2.2X", d[3], d[2]);
      PlatPrintf("\n CR SMID = %2.2X %2.2X", d[1], d[0]);
      break;
    case SHOW_SN: {
      const UCHAR* h = t[EFUSE_ITEM_SNHIGH].data;
      PlatPrintf("\n %s = %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X", show.label, d[0], d[1], d[2], d[3], h[0],
                 h[1], h[2], h[3]);
      break;
    }
  }
}

}  // namespace

void DumpEFuse(PMP_ADAPTER Adapter, BOOLEAN isPrintToScn, BOOLEAN isDumpToRecoverTable) {
  ReadArray(Adapter, Adapter->EfuseTable);
  if (isDumpToRecoverTable) {
    for (unsigned pos = 0; pos < EFUSE_BYTES; ++pos) Adapter->EfuseRecTable[pos] = Adapter->EfuseTable[pos];
  }
  if (!isPrintToScn) return;

  unsigned blockFirst = 0;
  unsigned blockLast = 0;
  bool hasBlock = InternalBlock(Adapter, &blockFirst, &blockLast);
  for (unsigned pos = 0; pos < EFUSE_BYTES; ++pos) {
    bool inBlock = hasBlock && pos >= blockFirst && pos <= blockLast;
    if (inBlock && !Adapter->ShowInternalBlock) continue;
    PrintRange(Adapter->EfuseTable, pos, pos);
  }
  if (Adapter->ShowICInfo && hasBlock) {
    PlatPrintf("\n\n Dump MCU Info");
    UCHAR again[EFUSE_BYTES];
    ReadArray(Adapter, again);
    PrintRange(again, blockFirst, blockLast);
  }
}

SHORT CheckNICEfuseContent(PMP_ADAPTER Adapter) {
  USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  SHORT result = 0;
  if (end > Adapter->EfuseWrByteLimit) {
    VdlPrint(Adapter, "Seek End Byte Fail \n");
    result = 1;
  } else {
    // On the layout with the internal block the counter, the error byte and
    // the block itself lie below byte 252: only the record area counts.
    unsigned last = kLastContentByte;
    if (Adapter->HwSuppInternalEfuseVer >= 2 && Adapter->EfuseWrByteLimit < last) last = Adapter->EfuseWrByteLimit;
    for (unsigned pos = end; pos <= last; ++pos) {
      if (IsBookkeepingByte(Adapter, pos)) continue;
      UCHAR value = EFuseReadCached(Adapter, static_cast<USHORT>(pos));
      if (value != 0xFF) {
        VdlPrintValue(Adapter, "NIC Efuse Content Byte ", static_cast<USHORT>(pos));
        VdlPrintValue(Adapter, "is ", value);
        result = 1;
        break;
      }
    }
  }
  if (result) VdlPrint(Adapter, "Check NIC Efuse Content Fail!!! \n");
  return result;
}

void DispNicPgVer(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "DispNicPgVer");
  bool first = true;
  for (unsigned pos = Adapter->EfuseSkipByte; pos <= Adapter->EfuseWrByteLimit && pos < EFUSE_BYTES;) {
    OTP_RECORD r;
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &r);
    if (r.kind == OtpEndOfAutoload) break;
    if (r.kind == OtpGmacCfgAccess && !r.valid) {
      OtpReportInvalidGmacCfg(&r);
      break;
    }
    bool io = r.kind == OtpGmacIoAccess || r.kind == OtpGmacIoAccessV3;
    if (io && r.address == REG_PG_VERSION && r.dataCount >= 2) {
      if (first) PlatPrintf("\n PG Version =");
      first = false;
      int minor = OtpRecordData(Adapter, &r, 0);
      int major = OtpRecordData(Adapter, &r, 1);
      PlatPrintf(r.kind == OtpGmacIoAccessV3 ? " V%d.%d" : "V%d.%d ", major, minor);
    }
    pos += r.length;
  }
}

void ParseEFuseInfoFromNic(PMP_ADAPTER Adapter) {
  for (const ItemDisplay& show : kItemDisplays) {
    if (Adapter->NicEfuseTable[show.item].bItemInTable) ShowItem(Adapter->NicEfuseTable, show);
  }
  DispEfuseWrCnt(Adapter);
  DispEfuseWrErrStatus(Adapter);
  DispNicPgVer(Adapter);
}
