// The eFuse programming mode: the array read into the item tables, the one
// action the command line chose, the MACDBG record, the closing checks and
// the run bookkeeping that every run ends with.
#include "efuse/efuse_flow.h"

#include <cstring>

#include "core/status.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/node_id_update.h"
#include "efuse/efuse_cfg_write.h"
#include "efuse/efuse_closing_checks.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_patches.h"
#include "efuse/efuse_records.h"
#include "efuse/efuse_replace.h"
#include "efuse/efuse_writers.h"
#include "hw/chip_models.h"
#include "hw/efuse_cells.h"
#include "hw/flash_efuse_version.h"
#include "hw/flash_sectors.h"
#include "hw/regs.h"
#include "hw/settings_journal.h"
#include "identity/identity.h"
#include "platform/platform.h"

namespace {

// The newest configuration version this tool programs.
const USHORT kCfgVersion = EFUSE_CONFIG_VERSION;

// The CRC patch of the G6 revisions, in the leading bytes before the stream.
const UCHAR kCrcPatch[4] = {0xB1, 0x82, 0x4A, 0x29};
const USHORT kCrcPatchAt = 1;

struct RunState {
  SHORT rcode = STATUS_OK;
  bool bCmdRecongized = true;
  BOOLEAN dumpEfueContentToScreen = 0;
  // The identity was committed right before its first record: the burns
  // made until then, so that a write stopped before any more can show that
  // nothing of the identity reached the array.
  bool committedBeforeBurn = false;
  ULONG burnsAtCommit = 0;
  ULONG burnsAtEnd = 0;  // before the bookkeeping, whose records carry no identity
};

// The models with a flash keep the eFuse configuration version in it.
bool KeepsVersionInFlash(PMP_ADAPTER Adapter) { return ModelFacts(Adapter).hasFlash != 0; }

const char* Text(const char* s) { return s ? s : ""; }
unsigned long Hex(ULONG v) { return static_cast<unsigned long>(v); }

void PrintNodeId(const UCHAR* id) {
  PlatPrintf("\n NODE ID: %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X", id[0], id[1], id[2], id[3], id[4], id[5]);
}

void ViewMac(PMP_ADAPTER Adapter) {
  const EFUSE_KEY_TABLE* nic = Adapter->NicEfuseTable;
  DumpEFuse(Adapter, 0, 0);
  const UCHAR* sv = nic[EFUSE_ITEM_SVID].data;
  const UCHAR* sm = nic[EFUSE_ITEM_SMID].data;
  const UCHAR* id = nic[EFUSE_ITEM_NODEID].data;
  PlatPrintf("\n SVID=%2.2X%2.2X ", sv[1], sv[0]);
  PlatPrintf("SDID=%2.2X%2.2X ", sm[1], sm[0]);
  PlatPrintf("MAC_Address=%2.2X %2.2X %2.2X %2.2X %2.2X %2.2X", id[0], id[1], id[2], id[3], id[4], id[5]);
}

SHORT WriteNodeIdAction(PMP_ADAPTER Adapter) {
  if (WriteOtpData2EFuse(Adapter, 0) != 0) {
    PlatPrintf("\n Write Mac Address To EFuse is Failed!!!");
    return STATUS_MAC_WRITE;
  }
  Auto_Load_EEPROM(Adapter);
  Update_MAC_NODEID(Adapter);
  PlatPrintf("\n Write Mac Address = ");
  for (unsigned k = 0; k < 6; ++k) PlatPrintf(" %2.2X", Adapter->NodeID[k]);
  PlatPrintf(" Successfully");
  return STATUS_OK;
}

SHORT WriteIdPair(PMP_ADAPTER Adapter, USHORT first, const char* firstText, const char* secondText,
                  const char* success, const char* failure, SHORT failStatus) {
  if (WriteOtpData2EFuse(Adapter, first) != 0 || WriteOtpData2EFuse(Adapter, first + 1) != 0) {
    PlatPrintf("%s", failure);
    return failStatus;
  }
  PlatPrintf(success, firstText, secondText);
  Auto_Load_EEPROM(Adapter);
  return STATUS_OK;
}

SHORT CardReaderAction(PMP_ADAPTER Adapter) {
  unsigned long value = Hex(Adapter->CRValueToWrite);
  unsigned long offset = Hex(Adapter->CROffsetToWrite);
  if (EfuseWriteCardReaderMacIo(Adapter, Adapter->CROffsetToWrite, Adapter->CRValueToWrite)) {
    PlatPrintf("\n Write 0x%lX to Offset 0x%lX Successfully.", value, offset);
    return STATUS_OK;
  }
  PlatPrintf("\n Write 0x%lX to Offset 0x%lX Failed.", value, offset);
  return STATUS_RECORD_WRITE;
}

// The operands of the single-record actions as the records hold them: a
// register beyond the record's field, or a value wider than its data, would
// be cut to fit and reported as given. Refused before anything is burned.
const ULONG kPhyRegMax = 0x1F;
const ULONG kPhyWordMax = 0xFFFF;
const ULONG kIoRegMax = 0xFF;
const ULONG kByteMax = 0xFF;
const USHORT kPhyRecordBytes = 3;

bool Fits(ULONG value, ULONG max, const char* what) {
  if (value <= max) return true;
  PlatPrintf("\n The %s 0x%lX does not fit (at most 0x%lX): nothing was burned.", what, Hex(value), Hex(max));
  return false;
}

// With a page, the register's record stands between two page selects: the
// operands and the room for all three are checked first, so that a refusal
// never leaves the PHY on that page at every autoload.
SHORT GphyAction(PMP_ADAPTER Adapter) {
  const ULONG page = Adapter->GphyPageNum;
  const USHORT records = page == 0 ? 1 : 3;
  bool ok = Fits(page, kPhyWordMax, "page") && Fits(Adapter->GphyReg, kPhyRegMax, "register") &&
            Fits(Adapter->GphyValue, kPhyWordMax, "value") &&
            EfuseRoomFor(Adapter, static_cast<USHORT>(records * kPhyRecordBytes));
  const bool paged = ok && page != 0 && EfuseWriteGPhyReg(Adapter, GPHY_PAGE_SELECT, page, 0);
  ok = ok && (page == 0 || paged);
  ok = ok && EfuseWriteGPhyReg(Adapter, Adapter->GphyReg, Adapter->GphyValue, 0);
  // Once the page is selected, page 0 follows whatever became of the register's record.
  if (paged && !EfuseWriteGPhyReg(Adapter, GPHY_PAGE_SELECT, 0, 0)) ok = false;
  PlatPrintf(ok ? "\n GPhy Page 0x%lX Write 0x%lX to Offset 0x%lX Successfully."
                : "\n GPhy Page 0x%lX Write 0x%lX to Offset 0x%lX Failed.",
             Hex(page), Hex(Adapter->GphyValue), Hex(Adapter->GphyReg));
  return ok ? STATUS_OK : STATUS_RECORD_WRITE;
}

SHORT EphyAction(PMP_ADAPTER Adapter) {
  bool ok = Fits(Adapter->EphyReg, kPhyRegMax, "register") && Fits(Adapter->EphyValue, kPhyWordMax, "value") &&
            EfuseWriteEPhyReg(Adapter, static_cast<USHORT>(Adapter->EphyReg), static_cast<USHORT>(Adapter->EphyValue),
                              0);
  PlatPrintf(ok ? "\n EPhy Write 0x%lX to Offset 0x%lX Successfully." : "\n EPhy Write 0x%lX to Offset 0x%lX Failed.",
             Hex(Adapter->EphyValue), Hex(Adapter->EphyReg));
  return ok ? STATUS_OK : STATUS_RECORD_WRITE;
}

SHORT MacIoAction(PMP_ADAPTER Adapter) {
  bool ok = Fits(Adapter->MacIoReg, kIoRegMax, "register") && Fits(Adapter->MacIoValue, kByteMax, "value") &&
            EfuseWriteGMacIOReg(Adapter, Adapter->MacIoReg, Adapter->MacIoValue, 1, 0);
  PlatPrintf(ok ? "\n MacIo Write Byte 0x%lX to Offset 0x%lX Successfully."
                : "\n MacIo Write Byte 0x%lX to Offset 0x%lX Failed.",
             Hex(Adapter->MacIoValue), Hex(Adapter->MacIoReg));
  return ok ? STATUS_OK : STATUS_RECORD_WRITE;
}

SHORT CrcPatchAction(PMP_ADAPTER Adapter, RunState& run) {
  if (!ModelFacts(Adapter).efusePhyCrcPatch) {
    PlatPrintf("\n The Command is Not Supported For This Ethernet Controller.");
    return STATUS_UNSUPPORTED_ACTION;
  }
  bool blank = true;
  for (USHORT pos = 0; pos < Adapter->EfuseSkipByte && pos < EFUSE_BYTES; ++pos) {
    if (EFuseRead(Adapter, pos) != 0xFF) blank = false;
  }
  if (!blank) {
    bool present = true;
    for (USHORT k = 0; k < 4; ++k) {
      if (EFuseRead(Adapter, static_cast<USHORT>(kCrcPatchAt + k)) != kCrcPatch[k]) present = false;
    }
    if (present) {
      PlatPrintf("\n This Ethernet Controller Already Has This Patch.");
      return STATUS_OK;
    }
    PlatPrintf("\n The First 8 Bytes of This Ethernet Controller are Not All 0xFF.");
    return STATUS_PATCH_NOT_BLANK;
  }
  for (USHORT k = 0; k < 4; ++k) {
    USHORT pos = static_cast<USHORT>(kCrcPatchAt + k);
    // A byte that did not take gets one more burn.
    if (EFuseWrite(Adapter, pos, kCrcPatch[k]) != 0 && EFuseWrite(Adapter, pos, kCrcPatch[k]) != 0) {
      PlatPrintf("\n Fail to Write This Patch on Byte %d.", pos);
      return STATUS_RECORD_WRITE;
    }
  }
  run.dumpEfueContentToScreen = 1;
  PlatPrintf("\n Patch Successfully!!!");
  return STATUS_OK;
}

SHORT CompareAction(PMP_ADAPTER Adapter) {
  SHORT status = SetEFuseTableFromNic(Adapter);
  if (status == STATUS_OK) status = SetEFuseTableFromCfg(Adapter);
  if (status != STATUS_OK) return status;
  PlatPrintf("\n Compare \"%s\" with efuse content.", Text(Adapter->CfgCmpFileName));
  if (ChangedItemFind(Adapter) == 0) {
    PlatPrintf("\n Compare Successfully!!!");
    return STATUS_OK;
  }
  PlatPrintf("\n Compare Failed!!!");
  PlatPrintf("\n");
  for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) {
    const EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[i];
    const EFUSE_KEY_TABLE& nic = Adapter->NicEfuseTable[i];
    if (!cfg.bItemInTable || !cfg.bItemNeedChg) continue;
    PlatPrintf("\n Item: %s", cfg.key_word_token);
    PlatPrintf("\n From CFG:");
    for (unsigned k = 0; k < cfg.dataLength && k < sizeof cfg.data; ++k) PlatPrintf(" 0x%02X", cfg.data[k]);
    PlatPrintf("\n From EFUSE:");
    if (nic.bItemInTable) {
      for (unsigned k = 0; k < nic.dataLength && k < sizeof nic.data; ++k) PlatPrintf(" 0x%02X", nic.data[k]);
    } else {
      PlatPrintf(" Not Found");
    }
    PlatPrintf("\n");
  }
  return STATUS_FAILED;
}

// Serial production: the configuration file's identity (or the ledger's)
// goes to this board.
bool SerialProduction(PMP_ADAPTER Adapter) {
  return Adapter->PgAction == ActionWriteEEPROM && !Adapter->ReadCfgFromEEPROM;
}

// The node ID and serial number of an item table, for the log.
void NoteIdentity(const EFUSE_KEY_TABLE* table, RUN_IDENTITY* identity) {
  const EFUSE_KEY_TABLE& sn = table[EFUSE_ITEM_SN];
  const EFUSE_KEY_TABLE& snHigh = table[EFUSE_ITEM_SNHIGH];
  UCHAR serial[8];
  memcpy(serial, sn.data, 4);
  memcpy(serial + 4, snHigh.data, 4);
  NoteRunIdentity(identity, table[EFUSE_ITEM_NODEID].bItemInTable ? table[EFUSE_ITEM_NODEID].data : nullptr,
                  sn.bItemInTable && snHigh.bItemInTable ? serial : nullptr);
}

// The eFuse has no signature that makes an identity valid later: the records
// take effect as they are burned. So the file names the next board before
// this board's node ID or serial number is burned; a run cut short between
// the two skips an identity instead of handing the same one to two boards.
// Whatever source it came from, the identity may be the board's from here on.
BOOLEAN CommitBeforeIdentity(PMP_ADAPTER Adapter, void* context) {
  RunState& run = *static_cast<RunState*>(context);
  if (!IdentityCommit(Adapter)) return 0;
  run.committedBeforeBurn = true;
  run.burnsAtCommit = Adapter->EfuseBurnCount;
  return 1;
}

// Voids the earlier records of every Config register the configuration sets.
// FALSE when the table cannot be read back afterwards.
bool ClearPreviousConfig(PMP_ADAPTER Adapter) {
  bool cleared = false;
  for (int n = 0; n < 6; ++n) {
    const EFUSE_KEY_TABLE& cfg = Adapter->CfgEfuseTable[EFUSE_ITEM_CONFIG0 + n];
    if (!cfg.bItemInTable || !cfg.bItemNeedChg) continue;
    ClearPreConfigValue(Adapter, static_cast<USHORT>(REG_CONFIG0 + n), cfg.data[0], 0);
    cleared = true;
  }
  return !cleared || SetEFuseTableFromNic(Adapter) == STATUS_OK;
}

// The configuration version the models with a flash keep there. The flash
// is taken for the read: while the management processor owns it, what the
// program reads is no version.
USHORT ConfigurationVersion(PMP_ADAPTER Adapter) {
  if (!KeepsVersionInFlash(Adapter)) return kCfgVersion;
  EnableFlashConfiguration(Adapter);
  // A settings sector that a cut left half-written holds no version: it is
  // made whole first. One that cannot be is read as it is (unknown).
  FlashRecoverSettingsSector(Adapter);
  int version = ReadEfuseVersionFromFlash(Adapter);
  DisableFlashConfiguration(Adapter);
  return static_cast<USHORT>(version);
}

// Programs the configuration table into the array.
SHORT WriteConfigurationAction(PMP_ADAPTER Adapter, RunState& run) {
  // A newer version than this tool's, or an erased flash (-1), is not
  // programmed over.
  USHORT version = ConfigurationVersion(Adapter);
  if (version > kCfgVersion) {
    // Nothing of the configuration reaches the board: not a success, and
    // the file keeps naming its identity for the next board.
    if (version == 0xFFFF) {
      PlatPrintf("\n The flash holds no eFuse configuration version (erased or unreadable): nothing was burned.");
    } else {
      PlatPrintf("\n The flash holds eFuse configuration version %u, newer than this program's %u: nothing was burned.",
                 version, kCfgVersion);
    }
    run.rcode = STATUS_EFUSE_FAILED;
  } else {
    const bool serialProduction = !Adapter->ReadCfgFromEEPROM;
    // The next identity must be recordable before this board is touched.
    if (serialProduction) {
      SHORT reserved = IdentityReserve(Adapter);
      if (reserved != IDENTITY_RESERVED) {
        PlatPrintf(" The board was not programmed.\n");
        return reserved == IDENTITY_USED_UP ? STATUS_BAD_OPERAND : STATUS_EFUSE_FAILED;
      }
    }
    if (!PatchEfuse(Adapter) || SetEFuseTableFromNic(Adapter) != STATUS_OK) return STATUS_EFUSE_FAILED;
    if (ChangedItemFind(Adapter) && Adapter->HwSuppAsfEepCfg == 1 && !ClearPreviousConfig(Adapter)) {
      return STATUS_EFUSE_FAILED;
    }
    SHORT status = STATUS_OK;
    if (ChangedItemFind(Adapter)) {
      status = serialProduction ? WriteCfgToEFuseWith(Adapter, CommitBeforeIdentity, &run)
                                : WriteCfgToEFuse(Adapter);
    } else {
      PlatPrintf("\n No Item Need To Be Modified!!!");
    }
    if (status == STATUS_OK) {
      run.dumpEfueContentToScreen = 1;
      if (serialProduction) {
        // Commits the advance here when no identity was burned.
        Update_P1CFG(Adapter);
        if (Adapter->CfgAdvance.Failed) status = STATUS_EFUSE_FAILED;
      }
      if (status == STATUS_OK) Auto_Load_EEPROM(Adapter);
    }
    run.rcode = status;
  }
  if (KeepsVersionInFlash(Adapter) && !WriteEfuseVersionToFlash(Adapter, kCfgVersion) && run.rcode == STATUS_OK)
    run.rcode = STATUS_EFUSE_FAILED;
  return run.rcode;
}

SHORT RunAction(PMP_ADAPTER Adapter, RunState& run) {
  switch (Adapter->PgAction) {
    case ActionReadEEPROM:
      PlatPrintf("\n Start to Dump and Parse EFuse Content");
      DumpEFuse(Adapter, 1, 0);
      ParseEFuseInfoFromNic(Adapter);
      return STATUS_OK;
    case ActionWriteEEPROM: return WriteConfigurationAction(Adapter, run);
    case ActionViewAdapters:
      PrintNodeId(Adapter->NicEfuseTable[EFUSE_ITEM_NODEID].data);
      PlatPrintf(" IOBASE:%04X ", Adapter->ioaddr);
      PlatPrintf(" IRQ:%02X", Adapter->irq);
      return STATUS_OK;
    case ActionViewMACAdapters: ViewMac(Adapter); return STATUS_OK;
    case ActionWriteNODEID: return WriteNodeIdAction(Adapter);
    case ActionWriteVIDDID:
      return WriteIdPair(Adapter, 1, Adapter->VID, Adapter->DID, "\n Write VID: %s, DID: %s Successfully.",
                         "\n Failed to write VID or DID.\n", STATUS_VID_DID_WRITE);
    case ActionWriteSVIDSMID:
      return WriteIdPair(Adapter, 3, Adapter->SVID, Adapter->SMID, "\n Write SVID: %s, SMID: %s Successfully.",
                         "\n Failed to write SVID or SMID.\n", STATUS_SVID_SMID_WRITE);
    case ActionAutoLoadEEPROM:
      PlatPrintf("\n Efuse Autoload.");
      Auto_Load_EEPROM(Adapter);
      return STATUS_OK;
    case ActionDumpEfuseContent:
      PlatPrintf("\n Start Dump EFuse Content.");
      run.dumpEfueContentToScreen = 1;
      return STATUS_OK;
    case ActionEfuseWriteCardReaderMacIo: return CardReaderAction(Adapter);
    case ActionEfuseWriteGPhyReg: return GphyAction(Adapter);
    case ActionEfuseWriteEPhyReg: return EphyAction(Adapter);
    case ActionEfuseWriteMacIoRegByte: return MacIoAction(Adapter);
    case ActionEfusePatchPhyCrc: return CrcPatchAction(Adapter, run);
    case ActionEfuseClrPara:
      PlatPrintf("\n Clear Efuse Parameters. ClrPara = 0x%lX", Hex(Adapter->ClrPara));
      return EfuseClearPara(Adapter, Adapter->ClrPara) == 1 ? STATUS_OK : STATUS_CLEAR_PARA;
    case ActionCompareCfg: return CompareAction(Adapter);
    default:
      PlatPrintf("\n Unsupported Command in EFuse Mode.");
      PlatPrintf("\n Please Type \"/h\" for more information.");
      run.bCmdRecongized = false;
      return STATUS_UNSUPPORTED_ACTION;
  }
}

// The identity's outcome once the run is over: used when the run passed its
// closing checks; given back when it stopped after the commit before any
// further burn; otherwise settled by IdentityEnd.
SHORT SettleIdentity(PMP_ADAPTER Adapter, const RunState& run, SHORT status) {
  if (status == STATUS_OK) {
    SHORT used = IdentityUsed(Adapter);
    return used != STATUS_OK ? STATUS_FAILED : STATUS_OK;
  }
  if (run.committedBeforeBurn && IdentityCommitted(Adapter) && run.burnsAtEnd == run.burnsAtCommit) {
    IdentityReturned(Adapter);
  }
  return status;
}

// The tables the actions work on; a non-zero status ends the run. A board
// whose array holds a node ID record already carries an identity: a rework.
SHORT ReadTables(PMP_ADAPTER Adapter) {
  InitEFuseTable(Adapter);
  SHORT status = SetEFuseTableFromNic(Adapter);
  if (status == STATUS_OK) NoteIdentity(Adapter->NicEfuseTable, &Adapter->IdentityBefore);
  const EFUSE_KEY_TABLE& held = Adapter->NicEfuseTable[EFUSE_ITEM_NODEID];
  if (status == STATUS_OK && SerialProduction(Adapter) && held.bItemInTable && !NoteRework(Adapter, held.data)) {
    return STATUS_BOARD_HAS_IDENTITY;
  }
  if (status == STATUS_OK && Adapter->PgAction == ActionWriteEEPROM) {
    status = Adapter->ReadCfgFromEEPROM ? SetEFuseTableFromEeprom(Adapter) : SetEFuseTableFromCfg(Adapter);
  }
  return status;
}

// What the array holds now, read from the part. An array whose records
// could not be read at the start is not read again (its message stands);
// a board refused by --fresh-only holds what was just read of it.
void NoteArrayAfter(PMP_ADAPTER Adapter, SHORT status) {
  Adapter->IdentityAfter = RUN_IDENTITY{};
  if (status == STATUS_EFUSE_FAILED) return;
  if (status == STATUS_BOARD_HAS_IDENTITY) {
    NoteIdentity(Adapter->NicEfuseTable, &Adapter->IdentityAfter);
    return;
  }
  EFuseDropCache(Adapter);
  if (SetEFuseTableFromNic(Adapter) == STATUS_OK) NoteIdentity(Adapter->NicEfuseTable, &Adapter->IdentityAfter);
}

SHORT RunEfuseMode(PMP_ADAPTER Adapter, RunState& run) {
  EFuseDropCache(Adapter);
  const USHORT recLastEndByte = SeekEndOfOTPAutolaod(Adapter, 0);
  Adapter->EfuseEndOfAutloadPos = recLastEndByte;

  run.rcode = ReadTables(Adapter);
  // Refused before anything is burned, the run's bookkeeping included.
  if (run.rcode == STATUS_BOARD_HAS_IDENTITY) return run.rcode;
  if (run.rcode != STATUS_OK) {
    run.burnsAtEnd = Adapter->EfuseBurnCount;
    return EfuseRunBookkeeping(Adapter, recLastEndByte, run.rcode);
  }
  // Bytes behind the end marker that are not blank: recorded in the array
  // even by a run that burns nothing else.
  if (CheckNICEfuseContent(Adapter) == 1) SetHwIoErr(Adapter, EFUSE_IO_ERR_PRE_READ);

  run.rcode = RunAction(Adapter, run);

  bool closingChecks = true;
  if (run.rcode == STATUS_OK && Adapter->EfuseWrMacDbg == 1 &&
      !IdenticalItemFound(Adapter, OtpGmacIoAccess, REG_MACDBG, Adapter->MacDbgValue, 1, 0) &&
      !EfuseWriteGMacIOReg(Adapter, REG_MACDBG, Adapter->MacDbgValue, 1, 0)) {
    run.rcode = STATUS_RECORD_WRITE;
    closingChecks = false;
  }
  if (closingChecks && run.rcode == STATUS_OK && run.bCmdRecongized) {
    run.rcode = EfuseClosingChecks(Adapter, recLastEndByte, run.dumpEfueContentToScreen);
    // The closing checks read the array back against what was burned.
    if (Adapter->PgAction == ActionWriteEEPROM) Adapter->WriteVerified = run.rcode == STATUS_OK ? 1 : 0;
  }
  run.burnsAtEnd = Adapter->EfuseBurnCount;
  return EfuseRunBookkeeping(Adapter, recLastEndByte, run.rcode);
}

}  // namespace

SHORT PgEfuse(PMP_ADAPTER Adapter) {
  PlatPrintf("\n Use EFuse");
  const bool serialProduction = SerialProduction(Adapter);
  if (serialProduction) {
    Adapter->IdentityFile = Adapter->CfgFileName;
    if (!IdentityBegin(Adapter, CfgFileIdentityRequest(Adapter))) {
      PlatPrintf(" The board was not programmed.\n");
      return STATUS_FILE_NOT_OPENED;
    }
  }
  RunState run;
  SHORT status = RunEfuseMode(Adapter, run);
  if (serialProduction) status = SettleIdentity(Adapter, run, status);
  IdentityEnd(Adapter);
  if (Adapter->NoteBoardAfter) NoteArrayAfter(Adapter, status);
  return status;
}
