// The EEPROM programming mode: the common checks and image, then the one
// action the command line chose, and the eFuse bookkeeping and patch that
// the models whose EEPROM autoload carries eFuse data need around it.
#include "app/eeprom_mode.h"

#include <cstdlib>
#include <cstring>

#include "app/ledger_run.h"
#include "eeprom/config_reader.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/node_id_files.h"
#include "efuse/efuse_patches.h"
#include "efuse/efuse_records.h"
#include "hw/efuse_cells.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "platform/platform.h"

namespace {

const SHORT kOk = 0;
const SHORT kFailed = 1;
const SHORT kNoMemory = 6;
const SHORT kNoEeprom = 11;
const SHORT kNoCompareFile = 14;

void StoreChecksum(PMP_ADAPTER Adapter) {
  USHORT checksum = GetChecksumFromTable(Adapter);
  Adapter->EepromTable[Adapter->EepRegChecksum] = static_cast<UCHAR>(checksum);
  Adapter->EepromTable[Adapter->EepRegChecksum + 1] = static_cast<UCHAR>(checksum >> 8);
}

void EnableVpdInline(PMP_ADAPTER Adapter) {
  WritePortUchar(Adapter, 0x50, 0xC0);
  UCHAR config1;
  ReadPortUchar(Adapter, 0x52, &config1);
  WritePortUchar(Adapter, 0x52, config1 | 0x02);
}

// With --pool the identity comes from the ledger instead of the file's
// NODEID and SN lines, and the file is not advanced.
void TakeLedgerIdentity(PMP_ADAPTER Adapter) {
  const LEDGER_IDENTITY* id = LedgerRunTakeIdentity();
  if (!id) return;
  memcpy(Adapter->EepromTable + Adapter->EepRegNodeId, id->NodeId, 6);
  if (id->HasSn) PlaceCfgSerialNumber(Adapter, Adapter->EepromTable, Adapter->EepRegSn, id->Sn, 8);
  Adapter->KeepCurCfgFile = 1;
}

SHORT WriteImage(PMP_ADAPTER Adapter) {
  if ((Adapter->PgOptions & PG_OPT_CARDBUS) && Adapter->EEPROMType == EepromType93C46) {
    PlatPrintf("\n Warnning: Cardbus should not use 93C46. Skip this device.\n");
    LedgerRunBoardResult(Adapter, false);
    return kFailed;
  }
  if (Adapter->PgOptions & PG_OPT_VPD) {
    EnableVpdInline(Adapter);
    WritetoEEPROM(Adapter);
    Verify_EEPROM(Adapter);
  } else {
    WritetoEEPROM_SC(Adapter);
    Verify_EEPROM_SC(Adapter, 1);
  }
  // A verified write leaves a valid image: the board holds its identity.
  SHORT ledger = LedgerRunBoardResult(Adapter, Adapter->ReturnValue == 0);
  if (Adapter->ReturnValue == 0 && Adapter->RequireEepromWriteEfusePatch) EepromWriteEfusePatch(Adapter);
  return ledger;
}

void PrintNodeIdRegisters(PMP_ADAPTER Adapter) {
  for (ULONG k = 0; k < 6; ++k) {
    UCHAR b;
    ReadPortUchar(Adapter, k, &b);
    PlatPrintf("%02X ", b);
  }
}

SHORT CompareWithFile(PMP_ADAPTER Adapter) {
  SetEepromTableFromNic(Adapter);
  memcpy(Adapter->CfgCmpTable, Adapter->EepromTable, EEPROM_TABLE_BYTES);
  if (readtxt(Adapter) != 0) return kNoCompareFile;
  PlatPrintf("\n Compare \"%s\" with eeprom content.", Adapter->CfgCmpFileName ? Adapter->CfgCmpFileName : "");
  for (unsigned i = 0; i < EEPROM_TABLE_BYTES; ++i) {
    if (Adapter->CfgCmpTable[i] != Adapter->EepromTable[i]) {
      PlatPrintf("\n Compare Failed!!!");
      PlatPrintf("\n Byte 0x%02X From CFG : 0x%02X   From EEPROM : 0x%02X", i, Adapter->CfgCmpTable[i],
                 Adapter->EepromTable[i]);
      return kFailed;
    }
  }
  PlatPrintf("\n Compare Successfully!!!");
  return kOk;
}

// Writes two ID words (VID/DID or SVID/SMID) given as four-digit texts.
// Both texts are checked first, so that a bad second one leaves the first
// word unwritten too.
void WriteIdPair(PMP_ADAPTER Adapter, USHORT firstReg, const char* first, USHORT secondReg, const char* second,
                 const char* success, const char* failure) {
  USHORT unused;
  bool valid = ParseIdText(first, &unused) && ParseIdText(second, &unused);
  if (valid && WriteSzWord2EEPROM(Adapter, firstReg / 2, first) &&
      WriteSzWord2EEPROM(Adapter, secondReg / 2, second)) {
    PlatPrintf(success, first, second);
    ReCalcEEPROMChecksum(Adapter);
    Auto_Load_EEPROM(Adapter);
  } else {
    PlatPrintf("%s", failure);
  }
}

SHORT WriteUuid(PMP_ADAPTER Adapter) {
  if (!Adapter->HwSuppAsfEepCfg) {
    PlatPrintf("\n This Adapter does not support programming UUID.");
    PlatPrintf("\n Failed to write UUID.\n");
    return kOk;
  }
  if (Adapter->EEPROMType != EepromType93C66) {
    PlatPrintf("\n EEPROM Type Not 93C66.");
    PlatPrintf("\n Failed to write UUID.\n");
    return kOk;
  }
  if (WriteUUID2EEPROM(Adapter, Adapter->UUID)) {
    ReCalcEEPROMChecksum(Adapter);
    ReadEEPROM_SC(Adapter);
    Auto_Load_EEPROM(Adapter);
    PlatPrintf("\n Write UUID = ");
    for (int k = 15; k >= 0; --k) PlatPrintf("%02X", Adapter->UUID[k]);
    PlatPrintf(" \n Successfully");
  }
  return kOk;
}

SHORT RunAction(PMP_ADAPTER Adapter) {
  switch (Adapter->PgAction) {
    case ActionReadEEPROM:
      if (Adapter->PgOptions & PG_OPT_VPD) {
        EnableVpdInline(Adapter);
        ReadEEPROM(Adapter);
      } else {
        ReadEEPROM_SC(Adapter);
      }
      return kOk;
    case ActionWriteEEPROM: return WriteImage(Adapter);
    case ActionWriteEEPROMByte:
      if (WriteByteEEPROM_SC(Adapter, static_cast<int>(Adapter->OffsetToWrite),
                             static_cast<int>(Adapter->ValueToWrite))) {
        PlatPrintf("\n Write 0x%02lX to offset 0x%02lX Successfully.", static_cast<unsigned long>(Adapter->ValueToWrite),
                   static_cast<unsigned long>(Adapter->OffsetToWrite));
        ReCalcEEPROMChecksum(Adapter);
        Auto_Load_EEPROM(Adapter);
      }
      return kOk;
    case ActionLoadEEPROM:
      PlatPrintf("\n Load EEPROM content from %s.", Adapter->MapFileName);
      LoadEEPROM_SC(Adapter, Adapter->MapFileName);
      return kOk;
    case ActionDumpEEPROM:
      PlatPrintf("\n Dump EEPROM content to %s.", Adapter->MapFileName);
      DumpEEPROM_SC(Adapter, Adapter->MapFileName);
      return kOk;
    case ActionBinEEPROM:
      PlatPrintf("\n Dump EEPROM content to %s.", Adapter->BinFileName);
      DumpBinEEPROM_SC(Adapter, Adapter->BinFileName);
      return kOk;
    case ActionViewAdapters:
      PlatPrintf("\n NODE ID: ");
      PrintNodeIdRegisters(Adapter);
      PlatPrintf(" IOBASE:%04X ", Adapter->ioaddr);
      PlatPrintf(" IRQ:%02X", Adapter->irq);
      return kOk;
    case ActionViewMACAdapters: ReadSVIDMAC_SC(Adapter); return kOk;
    case ActionWriteNODEID:
      if (WriteNodeId2EEPROM(Adapter, Adapter->NodeID)) {
        ReCalcEEPROMChecksum(Adapter);
        ReadEEPROM_SC(Adapter);
        Auto_Load_EEPROM(Adapter);
        PlatPrintf("\n Write NodeID = ");
        for (int k = 0; k < 6; ++k) PlatPrintf(" %2.2X", Adapter->NodeID[k]);
        PlatPrintf(" Successfully");
      }
      return kOk;
    case ActionWriteVIDDID:
      WriteIdPair(Adapter, Adapter->EepRegVid, Adapter->VID, Adapter->EepRegDid, Adapter->DID,
                  "\n Write VID: %s, DID: %s Successfully.", "\n Failed to write VID or DID.\n");
      return kOk;
    case ActionWriteSVIDSMID:
      WriteIdPair(Adapter, Adapter->EepRegSvid, Adapter->SVID, Adapter->EepRegSmid, Adapter->SMID,
                  "\n Write SVID: %s, SMID: %s Successfully.", "\n Failed to write SVID or SMID.\n");
      return kOk;
    case ActionWriteUUID: return WriteUuid(Adapter);
    case ActionAutoLoadEEPROM:
      PlatPrintf("\n EEPROM autoload.");
      Auto_Load_EEPROM(Adapter);
      return kOk;
    case ActionCompareCfg: return CompareWithFile(Adapter);
    default:
      PlatPrintf("\n Unsupported Command in EEPROM Mode.");
      PlatPrintf("\n Please Type \"/h\" for more information.");
      return kFailed;
  }
}

// Everything up to the action; a non-zero status ends the flow.
SHORT PrepareImage(PMP_ADAPTER Adapter) {
  if (Adapter->PgAction == ActionCompareCfg && !Adapter->CfgCmpTable) {
    Adapter->CfgCmpTable = static_cast<UCHAR*>(calloc(1, EEPROM_TABLE_BYTES));
    if (!Adapter->CfgCmpTable) {
      PlatPrintf("\n Run Out Of Resources");
      return kNoMemory;
    }
  }
  if (Adapter->HwSuppTimerVer == 1) WritePortUlong(Adapter, 0x58, 1);
  ULONG first;
  ULONG second;
  ReadPortUlong(Adapter, 0x48, &first);
  ReadPortUlong(Adapter, 0x48, &second);
  if (first == second) {
    VdlPrint(Adapter, "Check Timer Fail!!!");
    return kFailed;
  }
  MP_WritePhyUshort(Adapter, 0x1F, 0);
  if (MP_ReadPhyUshort(Adapter, 0) == MP_ReadPhyUshort(Adapter, 1)) {
    VdlPrint(Adapter, "Check Phy Reg Fail!!!");
    return kFailed;
  }
  WritePortUchar(Adapter, 0x50, 0);
  if (CheckEepromType(Adapter) != 0) return kNoEeprom;
  SetEepromTableFromNic(Adapter);
  if (Adapter->PgAction == ActionWriteEEPROM && readtxt(Adapter) != 0) return kNoEeprom;
  if (Adapter->PgAction == ActionWriteEEPROM) TakeLedgerIdentity(Adapter);
  ModifyEepromTable(Adapter);
  StoreChecksum(Adapter);
  if (Adapter->PgAction == ActionReadEEPROM || Adapter->PgAction == ActionWriteEEPROM ||
      Adapter->PgAction == ActionDumpEEPROM) {
    DisplayEepromType(Adapter);
  }
  return kOk;
}

}  // namespace

SHORT PgEeprom(PMP_ADAPTER Adapter) {
  PlatPrintf("\n Use EEPROM");
  settable(Adapter);
  USHORT efuseStart = 0;
  if (Adapter->HwSuppEfuseVer) {
    Adapter->EfuseEndOfAutloadPos = SeekEndOfOTPAutolaod(Adapter, 0);
    efuseStart = Adapter->EfuseEndOfAutloadPos;
  }
  SHORT result = PrepareImage(Adapter);
  if (result == kNoMemory) return result;
  if (result == kOk) {
    result = RunAction(Adapter);
    if (Adapter->ReturnValue == 1) result = kFailed;
  }
  if (Adapter->HwSuppEfuseVer) {
    if (SeekEndOfOTPAutolaod(Adapter, 0) > efuseStart) CountEfuseWritingNum(Adapter);
    if (Adapter->EfuseIoStatus) WrEfuseIoErrToNic(Adapter);
  }
  return result;
}
