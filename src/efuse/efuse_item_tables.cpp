// The eFuse item list, the configuration table's set-up, the model flags
// derived from the subsystem IDs, and the search for the items to write.
#include <cstring>

#include "efuse/efuse_item_list.h"

const EfuseItemDef kEfuseItems[EFUSE_ITEM_COUNT] = {
    {"NODEID", 6},  {"VID", 2},     {"DID", 2},     {"SVID", 2},        {"SMID", 2},    {"CR_SVIDSMID", 4},
    {"CONFIG0", 1}, {"CONFIG1", 1}, {"CONFIGX", 1}, {"CONFIG3", 1},     {"CONFIG4", 1}, {"CONFIG5", 1},
    {"PMC", 2},     {"ROMBAR", 1},  {"ROMCONF", 1}, {"SN", 4},          {"SNHIGH", 4},  {"LEDCFG", 2},
    {"VERSION", 0}, {"ENDID", 0},   {"EPHY", 0},    {"CR_SDIO", 1},     {"MACDBG", 1},
};

namespace {

enum ModelFlag { FLAG_CLR_ASPM_PARA, FLAG_SKIP_GMAC_IO_F4 };

// Boards recognised by their subsystem IDs that need a model adjustment.
struct ModelFlagRule {
  GNIC_CHIP_TYPE first;
  GNIC_CHIP_TYPE last;
  BOOLEAN needsG8AsF9;
  USHORT svid;
  USHORT smid;
  ModelFlag flag;
};

const ModelFlagRule kModelFlagRules[] = {
    {VXF7revB, VXF7revC, 0, 0x1179, 0xFF30, FLAG_CLR_ASPM_PARA},
    {VXF7revB, VXF7revC, 0, 0x14C0, 0x0047, FLAG_CLR_ASPM_PARA},
    {VXF7revB, VXF7revC, 0, 0x14C0, 0x0054, FLAG_CLR_ASPM_PARA},
    {VXG8revB, VXG8revB, 1, 0x1179, 0xFF60, FLAG_CLR_ASPM_PARA},
    {VXF7revC, VXF7revC, 0, 0x8086, 0x0001, FLAG_SKIP_GMAC_IO_F4},
};

bool SameValue(const EFUSE_KEY_TABLE& cfg, const EFUSE_KEY_TABLE& nic) {
  return memcmp(cfg.data, nic.data, sizeof cfg.data) == 0;
}

// Whether the array's value of an item lacks bytes that its record should
// have burned: blank where the configured value is not.
bool CutShort(const EFUSE_KEY_TABLE& cfg, const EFUSE_KEY_TABLE& nic) {
  for (unsigned k = 0; k < nic.dataLength && k < sizeof nic.data; ++k) {
    if (nic.data[k] == 0xFF && cfg.data[k] != 0xFF) return true;
  }
  return false;
}

// Drops the registers that the array already gives their configured value;
// a register the array never wrote is kept whatever its value.
void ReduceEphyMask(EFUSE_KEY_TABLE& cfg, const EFUSE_KEY_TABLE& nic) {
  for (unsigned r = 0; r < EFUSE_EPHY_REGS; ++r) {
    USHORT bit = static_cast<USHORT>(1u << r);
    if ((cfg.ephyMask & bit) && (nic.ephyMask & bit) && cfg.ephy[r] == nic.ephy[r]) {
      cfg.ephyMask = static_cast<USHORT>(cfg.ephyMask & ~bit);
    }
  }
}

}  // namespace

void EfuseSetItem(PEFUSE_KEY_TABLE table, int index, const UCHAR* data, unsigned n) {
  if (index < 0 || index >= EFUSE_ITEM_COUNT) return;
  EFUSE_KEY_TABLE& item = table[index];
  if (n > EFUSE_ITEM_BYTES) n = EFUSE_ITEM_BYTES;
  memcpy(item.data, data, n);
  item.bItemInTable = 1;
  item.dataLength = kEfuseItems[index].length;
}

void EfuseSetItemByte(PEFUSE_KEY_TABLE table, int index, unsigned k, UCHAR value) {
  if (index < 0 || index >= EFUSE_ITEM_COUNT || k >= EFUSE_ITEM_BYTES) return;
  EFUSE_KEY_TABLE& item = table[index];
  item.data[k] = value;
  item.bDataInTable[k] = 1;
  item.bItemInTable = 1;
  item.dataLength = kEfuseItems[index].length;
}

void EfuseApplyModelFlags(PMP_ADAPTER Adapter, const EFUSE_KEY_TABLE* table) {
  const EFUSE_KEY_TABLE& svidItem = table[EFUSE_ITEM_SVID];
  const EFUSE_KEY_TABLE& smidItem = table[EFUSE_ITEM_SMID];
  if (!svidItem.bItemInTable || !smidItem.bItemInTable) return;
  USHORT svid = EfuseItemWord(svidItem);
  USHORT smid = EfuseItemWord(smidItem);
  VdlPrintValue(Adapter, "SVID From Cfg", svid);
  VdlPrintValue(Adapter, "SDID From Cfg", smid);
  for (const ModelFlagRule& rule : kModelFlagRules) {
    if (Adapter->GigChipType < rule.first || Adapter->GigChipType > rule.last) continue;
    if (rule.needsG8AsF9 && !Adapter->NicG8ChangeToF9) continue;
    if (svid != rule.svid || smid != rule.smid) continue;
    if (rule.flag == FLAG_CLR_ASPM_PARA) {
      Adapter->RequireClrAspmPara = 1;
    } else {
      Adapter->SkipWrGmacIoRegF4 = 1;
    }
  }
}

void InitEFuseTable(PMP_ADAPTER Adapter) {
  memset(Adapter->CfgEfuseTable, 0, sizeof Adapter->CfgEfuseTable);
  for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) {
    EFUSE_KEY_TABLE& item = Adapter->CfgEfuseTable[i];
    strncpy(item.key_word_token, kEfuseItems[i].keyword, sizeof item.key_word_token - 1);
    item.key_word_length = static_cast<ULONG>(strlen(item.key_word_token));
  }
}

USHORT ChangedItemFind(PMP_ADAPTER Adapter) {
  USHORT count = 0;
  for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) {
    EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[i];
    const EFUSE_KEY_TABLE& nic = Adapter->NicEfuseTable[i];
    if (!cfg.bItemInTable) continue;
    cfg.bItemNeedChg = 1;
    ++count;
    if (!nic.bItemInTable) continue;
    bool unchanged;
    if (i == EFUSE_ITEM_EPHY) {
      ReduceEphyMask(cfg, nic);
      unchanged = cfg.ephyMask == 0;
    } else {
      unchanged = SameValue(cfg, nic);
    }
    if (unchanged) {
      cfg.bItemNeedChg = 0;
      --count;
    }
  }
  // A serial number already in the array is kept, unless forced; it still
  // counts. One whose record was cut short (a power failure during its burn
  // leaves bytes blank) is not a serial number to keep: it is written again.
  if (!Adapter->ForceWrEfuseSn && Adapter->PgAction != ActionCompareCfg) {
    for (int i : {EFUSE_ITEM_SN, EFUSE_ITEM_SNHIGH}) {
      const EFUSE_KEY_TABLE& nic = Adapter->NicEfuseTable[i];
      if (nic.bItemInTable && !CutShort(Adapter->CfgEfuseTable[i], nic)) Adapter->CfgEfuseTable[i].bItemNeedChg = 0;
    }
  }
  return count;
}
