// The configuration item table from the eFuse configuration file (the
// keyword file format of the EEPROM reader, read into items).
#include <cstdio>
#include <cstring>

#include "core/status.h"
#include "eeprom/config_lines.h"
#include "eeprom/config_reader.h"
#include "efuse/efuse_item_list.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// The eFuse reader takes one character more per line than the EEPROM reader.
const size_t kEfuseCfgLineLimit = CFG_LINE_LIMIT + 1;

const unsigned kMaxEphyTriples = 48;
const UCHAR kF6DefaultConfig4 = 0x14;
const UCHAR kConfigXBit6 = 0x40;

// How a line of each item is read.
enum CfgRule {
  RULE_NODEID,
  RULE_ID,      // two values, most significant first
  RULE_IGNORE,  // accepted, not stored
  RULE_BYTES,   // values in order from data byte 0
  RULE_SN,      // eight values: SN, then SNHIGH
  RULE_VERSION,
  RULE_ENDID,
  RULE_EPHY,
};

const CfgRule kCfgRules[EFUSE_ITEM_COUNT] = {
    RULE_NODEID, RULE_ID,    RULE_ID,      RULE_ID,    RULE_ID,    RULE_IGNORE, RULE_BYTES, RULE_BYTES,
    RULE_BYTES,  RULE_BYTES, RULE_BYTES,   RULE_BYTES, RULE_BYTES, RULE_BYTES,  RULE_BYTES, RULE_SN,
    RULE_SN,     RULE_BYTES, RULE_VERSION, RULE_ENDID, RULE_EPHY,  RULE_BYTES,  RULE_BYTES,
};

struct Reader {
  PMP_ADAPTER adapter;
  PEFUSE_KEY_TABLE table;
  SHORT status;
  const ConfigLineFile* in;  // the file, and the line being read
  CFG_ID_LINE* nodeIdLine;  // where the identity lines are noted
  CFG_ID_LINE* snLine;
};

// Stores the values a line had at the given item bytes; the other bytes keep
// what they held. The item is present once a value was stored.
void StoreValues(Reader& r, int index, const UCHAR* values, unsigned got, const UCHAR* bytes) {
  EFUSE_KEY_TABLE& item = r.table[index];
  for (unsigned i = 0; i < got; ++i) item.data[bytes[i]] = values[i];
  if (got == 0) return;
  item.bItemInTable = 1;
  item.dataLength = kEfuseItems[index].length;
}

void ReadNodeId(Reader& r, char** cursor) {
  if (r.adapter->KeepCurMacAddr) {
    // Keep what the array holds; with no address in the array there is
    // nothing to keep, and nothing is written.
    const EFUSE_KEY_TABLE& nic = r.adapter->NicEfuseTable[EFUSE_ITEM_NODEID];
    EFUSE_KEY_TABLE& cfg = r.table[EFUSE_ITEM_NODEID];
    memcpy(cfg.data, nic.data, sizeof cfg.data);
    cfg.bItemInTable = nic.bItemInTable;
    cfg.dataLength = kEfuseItems[EFUSE_ITEM_NODEID].length;
    return;
  }
  static const UCHAR kInOrder[6] = {0, 1, 2, 3, 4, 5};
  UCHAR values[6];
  if (!ReadNodeIdLine(cursor, *r.in, values, r.nodeIdLine)) {
    r.status = STATUS_BAD_OPERAND;
    return;
  }
  StoreValues(r, EFUSE_ITEM_NODEID, values, 6, kInOrder);
}

void ReadId(Reader& r, int index, char** cursor) {
  static const UCHAR kHighFirst[2] = {1, 0};
  UCHAR values[2];
  unsigned got = ReadConfigValues(cursor, values, 2);
  StoreValues(r, index, values, got, kHighFirst);
  // A card reader gets the same subsystem IDs.
  if (!ModelFacts(r.adapter).cardReaderIds) return;
  static const UCHAR kCrSvid[2] = {3, 2};
  static const UCHAR kCrSmid[2] = {1, 0};
  if (index == EFUSE_ITEM_SVID) StoreValues(r, EFUSE_ITEM_CR_SVIDSMID, values, got, kCrSvid);
  if (index == EFUSE_ITEM_SMID) StoreValues(r, EFUSE_ITEM_CR_SVIDSMID, values, got, kCrSmid);
}

void ReadBytes(Reader& r, int index, char** cursor) {
  static const UCHAR kInOrder[6] = {0, 1, 2, 3, 4, 5};
  UCHAR values[6];
  unsigned got = ReadConfigValues(cursor, values, kEfuseItems[index].length);
  StoreValues(r, index, values, got, kInOrder);
}

void ReadSerialNumber(Reader& r, char** cursor) {
  if (!r.adapter->ForceWrEfuseSn && r.adapter->KeepCurSn) return;
  static const UCHAR kInOrder[4] = {0, 1, 2, 3};
  UCHAR values[8];
  unsigned got = ReadIdentityValues(cursor, *r.in, values, 8, r.snLine);
  StoreValues(r, EFUSE_ITEM_SN, values, got < 4 ? got : 4, kInOrder);
  if (got > 4) StoreValues(r, EFUSE_ITEM_SNHIGH, values + 4, got - 4, kInOrder);
}

void CheckVersion(Reader& r, char** cursor) {
  IC_VERSION family = r.adapter->IcVersion;
  if (family != CHIPF1 && family != CHIPG1) {
    r.adapter->CfgCheckOk = 1;
    return;
  }
  char* token = NextConfigToken(cursor);
  if (token && strncmp(token, CFG_VERSION_TEXT, 5) == 0) {
    r.adapter->CfgCheckOk = 1;
    return;
  }
  PlatPrintf("\n The Version Number of Configuration File is not %s\n", CFG_VERSION_TEXT);
  r.adapter->CfgCheckOk = 0;
  r.status = STATUS_CFG_VERSION;
}

void CheckEndId(Reader& r, char** cursor) {
  PMP_ADAPTER write = r.nodeIdLine == &r.adapter->CfgNodeIdLine ? r.adapter : nullptr;
  if (CheckEndIdLine(r.table[EFUSE_ITEM_NODEID].data, cursor, write) != ENDID_OK) r.status = STATUS_BAD_OPERAND;
}

// Triples of register, high byte, low byte.
void ReadEphy(Reader& r, char** cursor) {
  EFUSE_KEY_TABLE& item = r.table[EFUSE_ITEM_EPHY];
  for (unsigned n = 0; n < kMaxEphyTriples; ++n) {
    char* regToken = NextConfigToken(cursor);
    if (!regToken) break;
    SHORT reg = atoii(regToken);
    if (reg < 0 || reg >= EFUSE_EPHY_REGS) {
      r.status = STATUS_EPHY_REGISTER;
      break;
    }
    char* high = NextConfigToken(cursor);
    char* low = high ? NextConfigToken(cursor) : nullptr;
    if (!high || !low) {
      r.status = STATUS_BAD_OPERAND;
      break;
    }
    item.ephy[reg] = static_cast<USHORT>((ConfigTokenValue(high) << 8) | ConfigTokenValue(low));
    item.ephyMask = static_cast<USHORT>(item.ephyMask | (1u << reg));
  }
  PlatPrintf("\n ephymask %x\n", item.ephyMask);
  if (r.status == 0 && item.ephyMask != 0) item.bItemInTable = 1;
}

void ApplyLine(Reader& r, int index, char* values) {
  char* cursor = values;
  switch (kCfgRules[index]) {
    case RULE_NODEID: ReadNodeId(r, &cursor); break;
    case RULE_ID: ReadId(r, index, &cursor); break;
    case RULE_IGNORE: break;
    case RULE_BYTES: ReadBytes(r, index, &cursor); break;
    case RULE_SN: ReadSerialNumber(r, &cursor); break;
    case RULE_VERSION: CheckVersion(r, &cursor); break;
    case RULE_ENDID: CheckEndId(r, &cursor); break;
    case RULE_EPHY: ReadEphy(r, &cursor); break;
  }
}

// Model adjustments once the file has been read.
void AdjustForModel(PMP_ADAPTER Adapter) {
  PEFUSE_KEY_TABLE t = Adapter->CfgEfuseTable;
  if (ModelFacts(Adapter).efuseDefaultConfig4 && !t[EFUSE_ITEM_CONFIG4].bItemInTable) {
    EfuseSetItem(t, EFUSE_ITEM_CONFIG4, &kF6DefaultConfig4, 1);
  }
  EfuseApplyModelFlags(Adapter, t);
  if ((Adapter->NicG8ChangeToF9 || Adapter->NicG8NoEEEAsf) && t[EFUSE_ITEM_CONFIGX].bItemInTable) {
    t[EFUSE_ITEM_CONFIGX].data[0] = static_cast<UCHAR>(t[EFUSE_ITEM_CONFIGX].data[0] & ~kConfigXBit6);
  }
  if (Adapter->UseNicMacAddr) {
    UCHAR mac[6];
    for (ULONG k = 0; k < NODE_ID_BYTES; ++k) ReadPortUchar(Adapter, REG_IDR0 + k, &mac[k]);
    EfuseSetItem(t, EFUSE_ITEM_NODEID, mac, 6);
  }
  // An identity from the ledger replaces the file's: nothing in the file's
  // identity lines is checked or advanced.
  const GIVEN_IDENTITY& given = Adapter->GivenIdentity;
  if (given.Active && Adapter->PgAction != ActionCompareCfg) {
    EfuseSetItem(t, EFUSE_ITEM_NODEID, given.Identity.NodeId, 6);
    if (given.Identity.HasSn) {
      EfuseSetItem(t, EFUSE_ITEM_SN, given.Identity.Sn, 4);
      EfuseSetItem(t, EFUSE_ITEM_SNHIGH, given.Identity.Sn + 4, 4);
    }
    Adapter->CfgNodeIdLine = CFG_ID_LINE{};
    Adapter->CfgSnLine = CFG_ID_LINE{};
    Adapter->KeepCurCfgFile = 1;
  }
}

}  // namespace

SHORT SetEFuseTableFromCfg(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "SetEFuseTableFromCfg=====>");
  if (!(Adapter->PgMode & PG_MODE_EFUSE)) {
    PlatPrintf("Write CFG to EFuse Failed!!!");
    return STATUS_EFUSE_FAILED;
  }
  const char* source = Adapter->PgAction == ActionCompareCfg ? Adapter->CfgCmpFileName : Adapter->CfgFileName;
  char fileName[256] = "";
  if (source) snprintf(fileName, sizeof fileName, "%s", source);
  // The reader only reads: a read-only file is as good as any.
  ConfigLineFile in;
  if (!OpenConfigFile(&in, fileName, kEfuseCfgLineLimit)) return STATUS_FILE_NOT_OPENED;

  // A comparison file is never advanced: its lines are noted aside.
  bool compare = Adapter->PgAction == ActionCompareCfg;
  CFG_ID_LINE asideNodeId = {};
  CFG_ID_LINE asideSn = {};
  Reader r = {Adapter, Adapter->CfgEfuseTable, 0, &in, compare ? &asideNodeId : &Adapter->CfgNodeIdLine,
              compare ? &asideSn : &Adapter->CfgSnLine};
  *r.nodeIdLine = CFG_ID_LINE{};
  *r.snLine = CFG_ID_LINE{};
  while (r.status == 0 && NextConfigLine(&in)) {
    if (!PrepareConfigLine(in.text)) continue;
    char* values;
    char* keyword = SplitConfigLine(in.text, &values);
    SHORT index = hit_keyword(Adapter, keyword);
    if (index < 0 || index >= EFUSE_ITEM_COUNT) {
      PlatPrintf("\n Unknow keyword %s\n", keyword);
      ReportConfigLine(in);
      CloseConfigFile(&in);
      return STATUS_UNKNOWN_KEYWORD;
    }
    ApplyLine(r, index, values);
  }
  // A line longer than the reader takes is refused as a bad value is; a
  // file that cannot be read to its end as one that cannot be opened.
  if (r.status == 0 && in.failed) r.status = ConfigReadFailed(in) ? STATUS_FILE_NOT_OPENED : STATUS_BAD_OPERAND;
  CloseConfigFile(&in);
  // The board keeps the controller's address: the file gave no identity.
  if (Adapter->UseNicMacAddr) *r.nodeIdLine = CFG_ID_LINE{};

  AdjustForModel(Adapter);
  VdlPrint(Adapter, "<=====SetEFuseTableFromCfg");
  return r.status;
}
