// The NIC item table: the record stream of the array decoded into items.
#include <cstring>

#include "core/status.h"
#include "efuse/efuse_item_list.h"
#include "efuse/efuse_records.h"
#include "hw/chip_models.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// Items written through the configuration space, by address and byte count.
struct CfgSpaceItem {
  USHORT address;
  UCHAR count;
  int item;
  int secondItem;  // a 4-byte record that carries two 2-byte items, or -1
};

const CfgSpaceItem kCfgSpaceItems[] = {
    {0x030, 1, EFUSE_ITEM_ROMBAR, -1}, {0x71B, 1, EFUSE_ITEM_CR_SDIO, -1},
    {0x000, 2, EFUSE_ITEM_VID, -1},    {0x002, 2, EFUSE_ITEM_DID, -1},
    {0x02C, 2, EFUSE_ITEM_SVID, -1},   {0x02E, 2, EFUSE_ITEM_SMID, -1},
    {0x042, 2, EFUSE_ITEM_PMC, -1},    {0x164, 4, EFUSE_ITEM_SN, -1},
    {0x168, 4, EFUSE_ITEM_SNHIGH, -1}, {0x000, 4, EFUSE_ITEM_VID, EFUSE_ITEM_DID},
    {0x02C, 4, EFUSE_ITEM_SVID, EFUSE_ITEM_SMID},
};

// Items written through the MAC's I/O registers.
struct IoItem {
  USHORT address;
  UCHAR count;
  int item;
};

const IoItem kIoItems[] = {
    {0xF0, 1, EFUSE_ITEM_ROMCONF},
    {REG_MACDBG, 1, EFUSE_ITEM_MACDBG},
    {0x18, 2, EFUSE_ITEM_LEDCFG},
};

// Card-reader subsystem IDs (models with cardReaderIds): an indirect write to register 0x70 whose
// selector byte names the item byte.
struct CardReaderSelector {
  UCHAR selector;
  UCHAR byte;
};

const CardReaderSelector kCardReaderSelectors[] = {{0x37, 2}, {0x38, 3}, {0x39, 0}, {0x3A, 1}};

const USHORT kNodeIdLastReg = 0x05;
const USHORT kUnrecognisedV3First = 0x33;
const USHORT kUnrecognisedV3Last = 0x50;

struct Walk {
  PMP_ADAPTER adapter;
  PEFUSE_KEY_TABLE table;
  OTP_RECORD record;
  UCHAR data[4];  // the record's data bytes (no kind carries more)
};

// Data bytes come from the copy of the array; positions beyond it read blank.
void LoadData(Walk& w) {
  memset(w.data, 0xFF, sizeof w.data);
  for (unsigned k = 0; k < w.record.dataCount && k < sizeof w.data; ++k) {
    unsigned pos = w.record.pos + w.record.headerSize + k;
    w.data[k] = pos < EFUSE_BYTES ? w.adapter->EfuseTable[pos] : 0xFF;
  }
}

void ConfigSpaceRecord(Walk& w) {
  for (const CfgSpaceItem& c : kCfgSpaceItems) {
    if (c.address != w.record.address || c.count != w.record.dataCount) continue;
    if (c.secondItem < 0) {
      EfuseSetItem(w.table, c.item, w.data, c.count);
    } else {
      EfuseSetItem(w.table, c.item, w.data, 2);
      EfuseSetItem(w.table, c.secondItem, w.data + 2, 2);
    }
    return;
  }
}

void IdrRecord(Walk& w) {
  UCHAR benb = w.record.header & 0x3F;
  unsigned next = 0;
  EFUSE_KEY_TABLE& node = w.table[EFUSE_ITEM_NODEID];
  node.bItemInTable = 1;
  node.dataLength = kEfuseItems[EFUSE_ITEM_NODEID].length;
  for (unsigned k = 0; k < 6; ++k) {
    if (benb & (1u << k)) continue;
    unsigned pos = w.record.pos + 1 + next++;
    EfuseSetItemByte(w.table, EFUSE_ITEM_NODEID, k, pos < EFUSE_BYTES ? w.adapter->EfuseTable[pos] : 0xFF);
  }
}

// Returns false for a run that the configuration registers cannot take.
bool GmacCfgRecord(Walk& w) {
  USHORT first;
  UCHAR count;
  if (!OtpGmacCfgRegisters(w.record.header, &first, &count)) return false;
  bool shortForm = (w.record.header & 7) <= 5;
  if (shortForm && first + count - 1 > REG_CONFIG5) return false;
  // The long form starting at Config5 carries Config5 only.
  for (unsigned k = 0; k < count && first + k <= REG_CONFIG5; ++k) {
    unsigned pos = w.record.pos + 1 + k;
    UCHAR value = pos < EFUSE_BYTES ? w.adapter->EfuseTable[pos] : 0xFF;
    EfuseSetItem(w.table, EfuseConfigItemOfRegister(static_cast<USHORT>(first + k)), &value, 1);
  }
  return true;
}

void CardReaderRecord(Walk& w) {
  if (w.data[1] != 0xFF || w.data[3] != 0xFE) return;
  for (const CardReaderSelector& s : kCardReaderSelectors) {
    if (s.selector == w.data[2]) {
      EfuseSetItemByte(w.table, EFUSE_ITEM_CR_SVIDSMID, s.byte, w.data[0]);
      return;
    }
  }
}

void GmacIoRecord(Walk& w) {
  const OTP_RECORD& r = w.record;
  if (ModelFacts(w.adapter).cardReaderIds && r.address == REG_EXT_GMAC_DATA && r.dataCount == 4) {
    CardReaderRecord(w);
    return;
  }
  for (const IoItem& io : kIoItems) {
    if (io.address == r.address && io.count == r.dataCount) {
      EfuseSetItem(w.table, io.item, w.data, io.count);
      return;
    }
  }
}

// Generation 3 writes the ID and configuration registers through plain I/O records.
bool GmacIoV3Record(Walk& w) {
  const OTP_RECORD& r = w.record;
  if (r.address <= kNodeIdLastReg) {
    for (unsigned k = 0; k < r.dataCount && r.address + k <= kNodeIdLastReg; ++k) {
      EfuseSetItemByte(w.table, EFUSE_ITEM_NODEID, r.address + k, w.data[k]);
    }
    return true;
  }
  if (r.address >= REG_CONFIG0 && r.address <= REG_CONFIG5) {
    for (unsigned k = 0; k < r.dataCount && r.address + k <= REG_CONFIG5; ++k) {
      EfuseSetItem(w.table, EfuseConfigItemOfRegister(static_cast<USHORT>(r.address + k)), &w.data[k], 1);
    }
    return true;
  }
  if (r.address >= kUnrecognisedV3First && r.address <= kUnrecognisedV3Last) return false;
  for (const IoItem& io : kIoItems) {
    if (io.address == r.address) {
      EfuseSetItem(w.table, io.item, w.data, r.dataCount);
      w.table[io.item].dataLength = r.dataCount;
      return true;
    }
  }
  return true;
}

void EphyRecord(Walk& w) {
  EFUSE_KEY_TABLE& ephy = w.table[EFUSE_ITEM_EPHY];
  ephy.bItemInTable = 1;
  unsigned reg = w.record.address;
  if (reg >= EFUSE_EPHY_REGS) return;  // registers 16-31 have no entry
  ephy.ephy[reg] = static_cast<USHORT>(w.data[0] | (w.data[1] << 8));
  ephy.ephyMask = static_cast<USHORT>(ephy.ephyMask | (1u << reg));
}

// Decodes one record into items; false when it is not recognised.
bool DecodeRecord(Walk& w) {
  const OTP_RECORD& r = w.record;
  switch (r.kind) {
    case OtpEphyAccess: EphyRecord(w); return true;
    case OtpEmacCfgAccess:
    case OtpEmacFunc0CfgAccessType0V3:
    case OtpEmacFunc0CfgAccessType1V3: ConfigSpaceRecord(w); return true;
    case OtpEmacCfgAccessV3:
      if (r.function == w.adapter->fun) ConfigSpaceRecord(w);
      return true;
    case OtpGmacIdrAccess: IdrRecord(w); return true;
    case OtpGmacCfgAccess: return GmacCfgRecord(w);
    case OtpGmacIoAccess: GmacIoRecord(w); return true;
    case OtpGmacIoAccessV3: return GmacIoV3Record(w);
    default: return true;  // unknown bytes, PHY, BAR-mask and software-defined records carry no item
  }
}

}  // namespace

SHORT SetEFuseTableFromNic(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "SetEFuseTableFromNic=====>");
  memset(Adapter->NicEfuseTable, 0, sizeof Adapter->NicEfuseTable);
  memset(Adapter->EfuseTable, 0, sizeof Adapter->EfuseTable);
  DumpEFuse(Adapter, 0, 1);

  Walk w = {Adapter, Adapter->NicEfuseTable, {}, {}};
  for (unsigned pos = Adapter->EfuseSkipByte; pos < Adapter->EfuseWrByteLimit && pos < EFUSE_BYTES;) {
    OtpDecodeRecord(Adapter, static_cast<USHORT>(pos), &w.record);
    if (w.record.kind == OtpEndOfAutoload) break;
    VdlPrintStr(Adapter, "OTP Data Type", OtpTypeName(w.record.kind));
    LoadData(w);
    if (!DecodeRecord(w)) {
      PlatPrintf("\n The content of EFuse is not recongized!!!");
      return STATUS_EFUSE_FAILED;
    }
    pos += w.record.length;
  }

  EfuseApplyModelFlags(Adapter, Adapter->NicEfuseTable);
  VdlPrint(Adapter, "<=====SetEFuseTableFromNic");
  return STATUS_OK;
}
