// The EEPROM programming mode: the common checks and image, then the one
// action the command line chose, and the eFuse bookkeeping and patch that
// the models whose EEPROM autoload carries eFuse data need around it.
#include "app/eeprom_mode.h"

#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "core/status_texts.h"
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
  Adapter->WriteVerified = verified == STATUS_OK ? 1 : 0;
  if (verified == STATUS_OK) {
    used = IdentityUsed(Adapter);
  } else {
    Adapter->FailureCause = CAUSE_VERIFY;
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

// The node ID and serial number of an image as read from the EEPROM; false
// when it is not signed (the controller loads nothing of it).
bool IdentityOfImage(PMP_ADAPTER Adapter, const UCHAR* raw, UCHAR* nodeId, UCHAR* sn) {
  UCHAR image[EEPROM_TABLE_BYTES];
  memcpy(image, raw, sizeof image);
  // The swapped two-wire layout holds every word with its bytes swapped.
  if (Adapter->RequireSwitchTwiEepromContent && Adapter->EEPROMType == EepromTypeTwi) {
    for (unsigned k = 0; k + 1 < sizeof image; k += 2) {
      UCHAR t = image[k];
      image[k] = image[k + 1];
      image[k + 1] = t;
    }
  }
  if ((image[0] | image[1] << 8) != EEPROM_SIGNATURE) return false;
  memcpy(nodeId, image + Adapter->EepRegNodeId, NODE_ID_BYTES);
  SerialNumberOfImage(Adapter, image, sn);
  return true;
}

// What the EEPROM held when the action began: the serial number for the
// log, and the node ID a rework check compares with the line's.
bool g_heldValid = false;
UCHAR g_heldNodeId[NODE_ID_BYTES];
UCHAR g_heldSn[8];

void NoteImageBefore(PMP_ADAPTER Adapter) {
  g_heldValid = IdentityOfImage(Adapter, Adapter->EepromTable, g_heldNodeId, g_heldSn);
  if (g_heldValid) NoteRunIdentity(&Adapter->IdentityBefore, nullptr, g_heldSn);
}

// What the EEPROM holds now, read from the part (the image in memory stays).
// A board refused by --fresh-only holds what was just read of it.
void NoteImageAfter(PMP_ADAPTER Adapter, SHORT result) {
  Adapter->IdentityAfter = RUN_IDENTITY{};
  if (result == STATUS_BOARD_HAS_IDENTITY) {
    NoteRunIdentity(&Adapter->IdentityAfter, g_heldNodeId, g_heldSn);
    return;
  }
  if (Adapter->EEPROMType == EepromTypeUnknow) return;
  UCHAR kept[EEPROM_TABLE_BYTES];
  memcpy(kept, Adapter->EepromTable, sizeof kept);
  SetEepromTableFromNic(Adapter);
  UCHAR nodeId[NODE_ID_BYTES];
  UCHAR sn[8];
  if (IdentityOfImage(Adapter, Adapter->EepromTable, nodeId, sn)) NoteRunIdentity(&Adapter->IdentityAfter, nodeId, sn);
  memcpy(Adapter->EepromTable, kept, sizeof kept);
}

// A write to a board whose signed image already holds an identity of this
// line: a MAC address of the block of the identity it gets, below it, or
// one the ledger records as used.
bool CheckRework(PMP_ADAPTER Adapter) {
  if (!g_heldValid) return true;
  const UCHAR* next = Adapter->EepromTable + Adapter->EepRegNodeId;
  return NoteReworkIfOfLine(Adapter, g_heldNodeId, next);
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
  if (CheckEepromType(Adapter) != 0) {
    Adapter->FailureCause = CAUSE_NO_EEPROM;
    return STATUS_NO_EEPROM;
  }
  SetEepromTableFromNic(Adapter);
  NoteImageBefore(Adapter);
  if (Adapter->PgAction == ActionWriteEEPROM && readtxt(Adapter) != 0) {
    if (Adapter->FailureCause == CAUSE_NONE) Adapter->FailureCause = CAUSE_CFG_NOT_READ;
    return STATUS_NO_EEPROM;
  }
  if (Adapter->PgAction == ActionWriteEEPROM) {
    TakeLedgerIdentity(Adapter);
    if (!CheckRework(Adapter)) return STATUS_BOARD_HAS_IDENTITY;
  }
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
  g_heldValid = false;
  SHORT result = PrepareImage(Adapter);
  if (result == STATUS_OK) result = RunAction(Adapter);
  IdentityEnd(Adapter);
  if (Adapter->NoteBoardAfter) NoteImageAfter(Adapter, result);
  if (result == STATUS_NO_MEMORY) return result;
  if (Adapter->HwSuppEfuseVer) {
    if (SeekEndOfOTPAutolaod(Adapter, 0) > efuseStart) CountEfuseWritingNum(Adapter);
    if (Adapter->EfuseIoStatus) WrEfuseIoErrToNic(Adapter);
  }
  return result;
}
