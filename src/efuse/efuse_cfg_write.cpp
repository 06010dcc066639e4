// The configuration write and the single-item writes.
#include "efuse/efuse_cfg_write.h"

#include "core/status.h"
#include "eeprom/eeprom_flow.h"
#include "efuse/efuse_item_list.h"
#include "efuse/efuse_records.h"
#include "efuse/efuse_writers.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// The smallest record (one-byte header, two data bytes): below this nothing fits.
const long kMinRecordRoom = 3;
// Six card-reader writes of two 6-byte records each.
const long kCardReaderRoom = 72;

const char kFullMsg[] = "\n EFuse is Full";
const char kCardReaderFailMsg[] = "\n Write Card Reader SVID SSID Fail!!!";

// Bytes left between a position and the write limit; negative when the
// position already lies beyond it (a stream damaged past the limit is full).
long Room(PMP_ADAPTER Adapter, USHORT pos) {
  return static_cast<long>(Adapter->EfuseWrByteLimit) - static_cast<long>(pos);
}

// The configuration address each item goes to, for the ones written the same way.
struct CfgRegItem {
  int item;
  USHORT address;
  USHORT count;
  const char* trace;
};
const char kIdTrace[] = "Write VID/DID/SVID/SMID to EFuse";
// Configuration-space records.
const CfgRegItem kCfgRegItems[] = {
    {EFUSE_ITEM_VID, 0x00, 2, kIdTrace},
    {EFUSE_ITEM_DID, 0x02, 2, kIdTrace},
    {EFUSE_ITEM_SVID, 0x2C, 2, kIdTrace},
    {EFUSE_ITEM_SMID, 0x2E, 2, kIdTrace},
    {EFUSE_ITEM_PMC, 0x42, 2, kIdTrace},
    {EFUSE_ITEM_ROMBAR, 0x30, 1, "Write ROMBAR To EFuse"},
    {EFUSE_ITEM_SN, 0x164, 4, "Write SN To EFuse"},
    {EFUSE_ITEM_SNHIGH, 0x168, 4, "Write SN To EFuse"},
    {EFUSE_ITEM_CR_SDIO, 0x71B, 1, "Write SDIO to EFuse"},
};
// I/O-register records.
const CfgRegItem kIoRegItems[] = {
    {EFUSE_ITEM_ROMCONF, 0xF0, 1, "Write ROMCONF to EFuse"},
    {EFUSE_ITEM_LEDCFG, 0x18, 2, "Write EFUSE_LEDCFG to EFuse"},
    {EFUSE_ITEM_MACDBG, REG_MACDBG, 1, "Write MACDBG to EFuse"},
};

ULONG ItemValue(const EFUSE_KEY_TABLE& item, USHORT count) {
  ULONG v = 0;
  for (USHORT k = 0; k < count && k < 4; ++k) v |= static_cast<ULONG>(item.data[k]) << (8 * k);
  return v;
}

// The ID-register record of the node-ID bytes that differ from the array's
// (or that the array never gave).
BOOLEAN WriteNodeId(PMP_ADAPTER Adapter, const EFUSE_KEY_TABLE& cfg) {
  const EFUSE_KEY_TABLE& nic = Adapter->NicEfuseTable[EFUSE_ITEM_NODEID];
  UCHAR byNodeIdByteEnb = 0x3F;
  UCHAR bytes[6];
  USHORT count = 0;
  for (unsigned k = 0; k < 6; ++k) {
    if (cfg.data[k] != nic.data[k] || !nic.bDataInTable[k]) {
      byNodeIdByteEnb = static_cast<UCHAR>(byNodeIdByteEnb & ~(1u << k));
      bytes[count++] = cfg.data[k];
    }
  }
  return EfuseWriteGmacIdr(Adapter, byNodeIdByteEnb, count, bytes, 0);
}

const CfgRegItem* Find(const CfgRegItem* rows, unsigned n, int item) {
  for (unsigned k = 0; k < n; ++k) {
    if (rows[k].item == item) return &rows[k];
  }
  return nullptr;
}

// The six card-reader writes that carry the card reader's SVID and SMID.
SHORT WriteCardReaderIds(PMP_ADAPTER Adapter, const EFUSE_KEY_TABLE& cfg) {
  if (Room(Adapter, SeekEndOfOTPAutolaod(Adapter, 0)) < kCardReaderRoom) {
    PlatPrintf("%s", kFullMsg);
    PlatPrintf("%s", kCardReaderFailMsg);
    return STATUS_EFUSE_FULL;
  }
  const ULONG values[6] = {0xFE35FF2C, 0xFE37FF00u + cfg.data[2], 0xFE38FF00u + cfg.data[3],
                           0xFE39FF00u + cfg.data[0], 0xFE3AFF00u + cfg.data[1], 0xFE3BFF9F};
  for (ULONG value : values) {
    if (!EfuseWriteCardReaderMacIo(Adapter, 0x10, value)) {
      PlatPrintf("%s", kCardReaderFailMsg);
      return STATUS_RECORD_WRITE;
    }
  }
  return STATUS_OK;
}

// The EPHY registers of the item's mask, lowest first. 52 when the room runs
// out, 48 when a writer fails.
SHORT WriteEphyItem(PMP_ADAPTER Adapter, const EFUSE_KEY_TABLE& cfg, USHORT* lastEndByte) {
  for (USHORT r = 0; r < EFUSE_EPHY_REGS; ++r) {
    if (!(cfg.ephyMask & (1u << r))) continue;
    if (Room(Adapter, *lastEndByte) < kMinRecordRoom) {
      PlatPrintf("%s", kFullMsg);
      return STATUS_EFUSE_FULL;
    }
    if (!EfuseWriteEPhyReg(Adapter, r, cfg.ephy[r], 0)) return STATUS_EFUSE_FAILED;
    *lastEndByte = SeekEndOfOTPAutolaod(Adapter, 0);
  }
  return STATUS_OK;
}

// Writes one marked item. A status other than 0 ends the configuration write.
SHORT WriteItem(PMP_ADAPTER Adapter, int i, USHORT* lastEndByte) {
  const EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[i];
  BOOLEAN written = TRUE;
  if (i == EFUSE_ITEM_NODEID) {
    VdlPrint(Adapter, "Write NODEID to EFuse");
    written = WriteNodeId(Adapter, cfg);
  } else if (i == EFUSE_ITEM_CR_SVIDSMID) {
    VdlPrint(Adapter, "EFUSE_CR_SVIDSMID");
    if (!Adapter->WrCardReaderSvidSdid) return STATUS_OK;
    SHORT status = WriteCardReaderIds(Adapter, cfg);
    if (status != STATUS_OK) return status;
  } else if (i >= EFUSE_ITEM_CONFIG0 && i <= EFUSE_ITEM_CONFIG5) {
    VdlPrint(Adapter, "Write CONFIGX To EFuse");
    written = EfuseWriteGmacCfg(Adapter, REG_CONFIG0 + (i - EFUSE_ITEM_CONFIG0), 1, cfg.data, 0);
  } else if (i == EFUSE_ITEM_EPHY) {
    VdlPrint(Adapter, "Write EPHY To EFuse");
    SHORT status = WriteEphyItem(Adapter, cfg, lastEndByte);
    if (status != STATUS_OK) return status;
  } else if (const CfgRegItem* c = Find(kCfgRegItems, sizeof kCfgRegItems / sizeof kCfgRegItems[0], i)) {
    VdlPrint(Adapter, c->trace);
    written = EfuseWriteEmacCfgReg(Adapter, c->address, ItemValue(cfg, c->count), c->count, 0);
  } else if (const CfgRegItem* io = Find(kIoRegItems, sizeof kIoRegItems / sizeof kIoRegItems[0], i)) {
    VdlPrint(Adapter, io->trace);
    written = EfuseWriteGMacIOReg(Adapter, io->address, ItemValue(cfg, io->count), io->count, 0);
  }
  // VERSION and ENDID have nothing to write.
  if (!written) return STATUS_EFUSE_FAILED;
  if (Adapter->TotalFailCnt > EFUSE_MAX_FAIL_COUNT) return STATUS_RECORD_WRITE;
  return STATUS_OK;
}

}  // namespace

bool IsIdentityItem(int i) { return i == EFUSE_ITEM_NODEID || i == EFUSE_ITEM_SN || i == EFUSE_ITEM_SNHIGH; }

SHORT WriteCfgToEFuse(PMP_ADAPTER Adapter) { return WriteCfgToEFuseWith(Adapter, nullptr, nullptr); }

SHORT WriteCfgToEFuseWith(PMP_ADAPTER Adapter, EFUSE_IDENTITY_STEP beforeIdentity, void* context) {
  VdlPrint(Adapter, "WriteCfgToEFuse");
  if (!(Adapter->PgMode & PG_MODE_EFUSE)) {
    PlatPrintf("\n Write CFG to EFuse Failed!!!");
    return STATUS_EFUSE_FAILED;
  }
  USHORT lastEndByte = SeekEndOfOTPAutolaod(Adapter, 0);
  if (Room(Adapter, lastEndByte) < 0) return STATUS_EFUSE_FULL;
  for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) {
    // Checked before every item, written or not; the writers check their
    // own record's room as well.
    if (Room(Adapter, lastEndByte) < kMinRecordRoom) {
      PlatPrintf("%s", kFullMsg);
      return STATUS_EFUSE_FULL;
    }
    const EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[i];
    if (!cfg.bItemInTable || !cfg.bItemNeedChg) continue;
    if (beforeIdentity && IsIdentityItem(i)) {
      if (!beforeIdentity(Adapter, context)) return STATUS_EFUSE_FAILED;
      beforeIdentity = nullptr;
    }
    SHORT status = WriteItem(Adapter, i, &lastEndByte);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

SHORT WriteOtpData2EFuse(PMP_ADAPTER Adapter, USHORT hit_num) {
  EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[hit_num < EFUSE_ITEM_COUNT ? hit_num : 0];
  static const USHORT kIdAddress[5] = {0, 0x00, 0x02, 0x2C, 0x2E};
  const char* texts[5] = {nullptr, Adapter->VID, Adapter->DID, Adapter->SVID, Adapter->SMID};
  USHORT id = 0;
  if (hit_num == 0) {
    for (unsigned k = 0; k < 6; ++k) cfg.data[k] = Adapter->NodeID[k];
  } else if (hit_num <= 4) {
    // The same one-to-four-digit rule as the EEPROM mode: a bad text burns nothing.
    char text[sizeof Adapter->VID + 1] = {};
    for (unsigned k = 0; k < sizeof Adapter->VID && texts[hit_num][k]; ++k) text[k] = texts[hit_num][k];
    if (!ParseIdText(text, &id)) return 1;
    cfg.data[0] = static_cast<UCHAR>(id);
    cfg.data[1] = static_cast<UCHAR>(id >> 8);
  } else {
    return 1;
  }
  if (SeekEndOfOTPAutolaod(Adapter, 0) > Adapter->EfuseWrByteLimit) return 1;
  BOOLEAN written = hit_num == 0 ? WriteNodeId(Adapter, cfg)
                                 : EfuseWriteEmacCfgReg(Adapter, kIdAddress[hit_num], id, 2, 0);
  return written ? 0 : 1;
}
