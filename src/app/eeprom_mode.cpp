// The EEPROM programming mode: the common checks and image, then the one
// action the command line chose, and the eFuse bookkeeping and patch that
// the models whose EEPROM autoload carries eFuse data need around it.
#include "app/eeprom_mode.h"

#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "eeprom/config_reader.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/eeprom_dump_files.h"
#include "efuse/efuse_patches.h"
#include "efuse/efuse_records.h"
#include "hw/efuse_cells.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "identity/identity.h"
#include "platform/platform.h"

namespace {

void StoreChecksum(PMP_ADAPTER Adapter) {
  USHORT checksum = GetChecksumFromTable(Adapter);
  Adapter->EepromTable[Adapter->EepRegChecksum] = static_cast<UCHAR>(checksum);
  Adapter->EepromTable[Adapter->EepRegChecksum + 1] = static_cast<UCHAR>(checksum >> 8);
}

void EnableVpdInline(PMP_ADAPTER Adapter) {
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_CONFIG_WRITE);
  UCHAR config1;
  ReadPortUchar(Adapter, REG_CONFIG1, &config1);
  WritePortUchar(Adapter, REG_CONFIG1, config1 | CONFIG1_VPD_ENABLE);
}

// With --pool the identity comes from the ledger instead of the file's
// NODEID and SN lines, and the file is not advanced.
void TakeLedgerIdentity(PMP_ADAPTER Adapter) {
  if (!Adapter->GivenIdentity.Active) return;
  const BOARD_IDENTITY* id = &Adapter->GivenIdentity.Identity;
  memcpy(Adapter->EepromTable + Adapter->EepRegNodeId, id->NodeId, NODE_ID_BYTES);
  if (id->HasSn) PlaceCfgSerialNumber(Adapter, Adapter->EepromTable, Adapter->EepRegSn, id->Sn, 8);
  // The file's identity lines are not this board's: nothing to check or
  // advance in them.
  Adapter->CfgNodeIdLine = CFG_ID_LINE{};
  Adapter->CfgSnLine = CFG_ID_LINE{};
  Adapter->KeepCurCfgFile = 1;
}

SHORT WriteImage(PMP_ADAPTER Adapter) {
  if ((Adapter->PgOptions & PG_OPT_CARDBUS) && Adapter->EEPROMType == EepromType93C46) {
    PlatPrintf("\n Warnning: Cardbus should not use 93C46. Skip this device.\n");
    IdentityReturned(Adapter);
    return STATUS_FAILED;
  }
  // The next identity must be recordable before this board takes one.
  SHORT reserved = IdentityReserve(Adapter);
  if (reserved != IDENTITY_RESERVED) {
    PlatPrintf(" The board was not programmed.\n");
    return reserved == IDENTITY_USED_UP ? STATUS_BAD_OPERAND : STATUS_NO_EEPROM;
  }
  // The identity this board gets, as the image holds it before the write.
  RUN_IDENTITY given = {};
  UCHAR sn[8];
  SerialNumberOfImage(Adapter, Adapter->EepromTable, sn);
  NoteRunIdentity(&given, Adapter->EepromTable + Adapter->EepRegNodeId, sn);
  SHORT verified;
  if (Adapter->PgOptions & PG_OPT_VPD) {
    EnableVpdInline(Adapter);
    WritetoEEPROM(Adapter);
    verified = Verify_EEPROM(Adapter);
  } else {
    WritetoEEPROM_SC(Adapter);
    verified = Verify_EEPROM_SC(Adapter, 1);
  }
  // A verified write leaves a valid image: the board holds the identity.
  // Otherwise its signature word never became valid (the commit comes right
  // before it), so the identity goes back.
  SHORT used = STATUS_OK;
  if (verified == STATUS_OK) {
    Adapter->IdentityAfter = given;
    used = IdentityUsed(Adapter);
  } else {
    IdentityReturned(Adapter);
  }
  if (verified == STATUS_OK && Adapter->RequireEepromWriteEfusePatch && !EepromWriteEfusePatch(Adapter)) {
    // The EEPROM holds the identity and the file is past it; the board's
    // eFuse lacks its patch.
    PlatPrintf("\n The eFuse patch after the EEPROM write failed: this board needs attention.\n");
    return STATUS_EFUSE_FAILED;
  }
  return verified != STATUS_OK ? verified : used;
}

void PrintNodeIdRegisters(PMP_ADAPTER Adapter) {
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) {
    UCHAR b;
    ReadPortUchar(Adapter, REG_IDR0 + k, &b);
    PlatPrintf("%02X ", b);
  }
}

SHORT CompareWithFile(PMP_ADAPTER Adapter) {
  SetEepromTableFromNic(Adapter);
  memcpy(Adapter->CfgCmpTable, Adapter->EepromTable, EEPROM_TABLE_BYTES);
  if (readtxt(Adapter) != 0) return STATUS_NO_COMPARE_FILE;
  PlatPrintf("\n Compare \"%s\" with eeprom content.", Adapter->CfgCmpFileName ? Adapter->CfgCmpFileName : "");
  for (unsigned i = 0; i < EEPROM_TABLE_BYTES; ++i) {
    if (Adapter->CfgCmpTable[i] != Adapter->EepromTable[i]) {
      PlatPrintf("\n Compare Failed!!!");
      PlatPrintf("\n Byte 0x%02X From CFG : 0x%02X   From EEPROM : 0x%02X", i, Adapter->CfgCmpTable[i],
                 Adapter->EepromTable[i]);
      return STATUS_FAILED;
    }
  }
  PlatPrintf("\n Compare Successfully!!!");
  return STATUS_OK;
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
    return STATUS_OK;
  }
  if (Adapter->EEPROMType != EepromType93C66) {
    PlatPrintf("\n EEPROM Type Not 93C66.");
    PlatPrintf("\n Failed to write UUID.\n");
    return STATUS_OK;
  }
  if (WriteUUID2EEPROM(Adapter, Adapter->UUID)) {
    ReCalcEEPROMChecksum(Adapter);
    ReadEEPROM_SC(Adapter);
    Auto_Load_EEPROM(Adapter);
    PlatPrintf("\n Write UUID = ");
    for (int k = 15; k >= 0; --k) PlatPrintf("%02X", Adapter->UUID[k]);
    PlatPrintf(" \n Successfully");
  }
  return STATUS_OK;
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
      return STATUS_OK;
    case ActionWriteEEPROM: return WriteImage(Adapter);
    case ActionWriteEEPROMByte:
      if (WriteByteEEPROM_SC(Adapter, static_cast<int>(Adapter->OffsetToWrite),
                             static_cast<int>(Adapter->ValueToWrite))) {
        PlatPrintf("\n Write 0x%02lX to offset 0x%02lX Successfully.", static_cast<unsigned long>(Adapter->ValueToWrite),
                   static_cast<unsigned long>(Adapter->OffsetToWrite));
        ReCalcEEPROMChecksum(Adapter);
        Auto_Load_EEPROM(Adapter);
      }
      return STATUS_OK;
    case ActionLoadEEPROM:
      PlatPrintf("\n Load EEPROM content from %s.", Adapter->MapFileName);
      return LoadEEPROM_SC(Adapter, Adapter->MapFileName);
    case ActionDumpEEPROM:
      PlatPrintf("\n Dump EEPROM content to %s.", Adapter->MapFileName);
      return DumpEEPROM_SC(Adapter, Adapter->MapFileName);
    case ActionBinEEPROM:
      PlatPrintf("\n Dump EEPROM content to %s.", Adapter->BinFileName);
      return DumpBinEEPROM_SC(Adapter, Adapter->BinFileName);
    case ActionViewAdapters:
      PlatPrintf("\n NODE ID: ");
      PrintNodeIdRegisters(Adapter);
      PlatPrintf(" IOBASE:%04X ", Adapter->ioaddr);
      PlatPrintf(" IRQ:%02X", Adapter->irq);
      return STATUS_OK;
    case ActionViewMACAdapters: ReadSVIDMAC_SC(Adapter); return STATUS_OK;
    case ActionWriteNODEID:
      if (WriteNodeId2EEPROM(Adapter, Adapter->NodeID)) {
        ReCalcEEPROMChecksum(Adapter);
        ReadEEPROM_SC(Adapter);
        Auto_Load_EEPROM(Adapter);
        PlatPrintf("\n Write NodeID = ");
        for (ULONG k = 0; k < NODE_ID_BYTES; ++k) PlatPrintf(" %2.2X", Adapter->NodeID[k]);
        PlatPrintf(" Successfully");
        NoteRunIdentity(&Adapter->IdentityAfter, Adapter->NodeID, nullptr);
      }
      return STATUS_OK;
    case ActionWriteVIDDID:
      WriteIdPair(Adapter, Adapter->EepRegVid, Adapter->VID, Adapter->EepRegDid, Adapter->DID,
                  "\n Write VID: %s, DID: %s Successfully.", "\n Failed to write VID or DID.\n");
      return STATUS_OK;
    case ActionWriteSVIDSMID:
      WriteIdPair(Adapter, Adapter->EepRegSvid, Adapter->SVID, Adapter->EepRegSmid, Adapter->SMID,
                  "\n Write SVID: %s, SMID: %s Successfully.", "\n Failed to write SVID or SMID.\n");
      return STATUS_OK;
    case ActionWriteUUID: return WriteUuid(Adapter);
    case ActionAutoLoadEEPROM:
      PlatPrintf("\n EEPROM autoload.");
      Auto_Load_EEPROM(Adapter);
      return STATUS_OK;
    case ActionCompareCfg: return CompareWithFile(Adapter);
    default:
      PlatPrintf("\n Unsupported Command in EEPROM Mode.");
      PlatPrintf("\n Please Type \"/h\" for more information.");
      return STATUS_FAILED;
  }
}

// The serial number a signed EEPROM carries, for the log.
void NoteSerialNumberBefore(PMP_ADAPTER Adapter) {
  if ((Adapter->EepromTable[0] | Adapter->EepromTable[1] << 8) != EEPROM_SIGNATURE) return;
  UCHAR sn[8];
  SerialNumberOfImage(Adapter, Adapter->EepromTable, sn);
  NoteRunIdentity(&Adapter->IdentityBefore, nullptr, sn);
}

// Everything up to the action; a non-zero status ends the flow.
SHORT PrepareImage(PMP_ADAPTER Adapter) {
  if (Adapter->PgAction == ActionCompareCfg && !Adapter->CfgCmpTable) {
    Adapter->CfgCmpTable = static_cast<UCHAR*>(calloc(1, EEPROM_TABLE_BYTES));
    if (!Adapter->CfgCmpTable) {
      PlatPrintf("\n Run Out Of Resources");
      return STATUS_NO_MEMORY;
    }
  }
  if (Adapter->HwSuppTimerVer == 1) WritePortUlong(Adapter, REG_TIMER_ENABLE, 1);
  ULONG first;
  ULONG second;
  ReadPortUlong(Adapter, REG_TIMER, &first);
  ReadPortUlong(Adapter, REG_TIMER, &second);
  if (first == second) {
    VdlPrint(Adapter, "Check Timer Fail!!!");
    return STATUS_FAILED;
  }
  MP_WritePhyUshort(Adapter, GPHY_PAGE_SELECT, 0);
  if (MP_ReadPhyUshort(Adapter, GPHY_BMCR) == MP_ReadPhyUshort(Adapter, GPHY_BMSR)) {
    VdlPrint(Adapter, "Check Phy Reg Fail!!!");
    return STATUS_FAILED;
  }
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
  if (CheckEepromType(Adapter) != 0) return STATUS_NO_EEPROM;
  SetEepromTableFromNic(Adapter);
  NoteSerialNumberBefore(Adapter);
  if (Adapter->PgAction == ActionWriteEEPROM && readtxt(Adapter) != 0) return STATUS_NO_EEPROM;
  if (Adapter->PgAction == ActionWriteEEPROM) TakeLedgerIdentity(Adapter);
  ModifyEepromTable(Adapter);
  StoreChecksum(Adapter);
  if (Adapter->PgAction == ActionReadEEPROM || Adapter->PgAction == ActionWriteEEPROM ||
      Adapter->PgAction == ActionDumpEEPROM) {
    DisplayEepromType(Adapter);
  }
  return STATUS_OK;
}

}  // namespace

SHORT PgEeprom(PMP_ADAPTER Adapter) {
  PlatPrintf("\n Use EEPROM");
  settable(Adapter);
  if (Adapter->PgAction == ActionWriteEEPROM) {
    Adapter->IdentityFile = Adapter->CfgFileName;
    // Serial production: the file's identity (or the ledger's) goes to this
    // board.
    if (!IdentityBegin(Adapter, CfgFileIdentityRequest(Adapter))) {
      PlatPrintf(" The board was not programmed.\n");
      return STATUS_NO_EEPROM;
    }
  }
  // The eFuse work around an EEPROM write is bookkeeping and a patch: a dead
  // access flag ends it after one time-out.
  Adapter->EfuseOneTimeout = 1;
  USHORT efuseStart = 0;
  if (Adapter->HwSuppEfuseVer) {
    Adapter->EfuseEndOfAutloadPos = SeekEndOfOTPAutolaod(Adapter, 0);
    efuseStart = Adapter->EfuseEndOfAutloadPos;
  }
  SHORT result = PrepareImage(Adapter);
  if (result == STATUS_OK) result = RunAction(Adapter);
  IdentityEnd(Adapter);
  if (result == STATUS_NO_MEMORY) return result;
  if (Adapter->HwSuppEfuseVer) {
    if (SeekEndOfOTPAutolaod(Adapter, 0) > efuseStart) CountEfuseWritingNum(Adapter);
    if (Adapter->EfuseIoStatus) WrEfuseIoErrToNic(Adapter);
  }
  return result;
}
