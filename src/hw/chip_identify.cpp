// Chip identification: the model from the hardware version bits, the mode
// checks, and the model's settings from the model table.
#include "hw/chip_identify.h"

#include "core/status.h"
#include "hw/chip_models.h"
#include "hw/efuse_cells.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// CheckMacVersion turns the saved transmit configuration value into a chip model and fills the
// adapter context from that model's table row. The helpers share their state through the context,
// so their order matters: old settings are cleared, the extra reads set the changed-identity
// flags, the mode check may rewrite PgMode, and only then do the row settings and the file choice
// read those flags and that mode. A refused mode ends the run before any row setting is copied.
const USHORT kF10DeviceId = 0xD001;

// CheckMode never refuses these two listing actions; it replaces an unsuitable mode for them, so
// that listing adapters works whatever mode was asked for.
bool IsViewAction(PMP_ADAPTER Adapter) {
  return Adapter->PgAction == ActionViewAdapters || Adapter->PgAction == ActionViewMACAdapters;
}

// The extra reads that go with recognising some models.
void DecodeExtras(PMP_ADAPTER Adapter, DecodeExtra extra) {
  switch (extra) {
    case DECODE_G6:
      // Only the low 16 bits are compared, so whatever the upper half of DeviceID holds does not
      // affect the match.
      if ((Adapter->DeviceID & 0xFFFF) == kF10DeviceId) Adapter->NicG6ChangeToF10 = 1;
      break;
    case DECODE_G8: {
      UCHAR strap;
      ReadPortUchar(Adapter, REG_STRAP, &strap);
      // A clear strap bit does not settle the identity: G8StrapAndEdition later looks at eFuse
      // bytes and can still set this flag.
      if (strap & STRAP_F9) Adapter->NicG8ChangeToF9 = 1;
      if (Adapter->RevisionID == 8) Adapter->NicG8NoEEEAsf = 1;
      Adapter->RequireSwitchTwiEepromContent = 1;
      break;
    }
    case DECODE_G9:
      // The test is inverted: a set strap bit keeps the G9 identity, a clear one selects the row's
      // alternate files.
      if (!(MP_ReadExtGMACRegWord(Adapter, EXT_GMAC_STRAP) & EXT_GMAC_STRAP_G9)) Adapter->NicG9ChangeToG8 = 1;
      break;
    case DECODE_PLAIN: break;
  }
}

// Modes the model lacks: without an eFuse (and so without a flash) eFuse
// falls back to EEPROM and flash is refused; a model without the EEPROM flow
// needs eFuse or flash mode. Flash on the other models without a flash is
// the main driver's to refuse.
SHORT CheckMode(PMP_ADAPTER Adapter, const ModelRow& row) {
  if (!ModelHasEfuse(row)) {
    // A listing gets plain EEPROM mode; the whole of PgMode is replaced, so eFuse and flash bits
    // both disappear without a message.
    if (IsViewAction(Adapter)) {
      Adapter->PgMode = PG_MODE_EEPROM;
      return STATUS_OK;
    }
    // Dropping eFuse is not an error by itself. With both bits set, this block clears the eFuse
    // bit and the flash test below still refuses the run.
    if (Adapter->PgMode & PG_MODE_EFUSE) {
      PlatPrintf("\n This Chip does not support PG EFuse.");
      PlatPrintf("\n Set PG Mode to EEPROM.");
      Adapter->PgMode &= ~static_cast<ULONG>(PG_MODE_EFUSE);
    }
    if (Adapter->PgMode & PG_MODE_FLASH) {
      PlatPrintf("\n This Chip does not support Flash.");
      return STATUS_MODE_NOT_POSSIBLE;
    }
  } else if (row.noEepromMode) {
    if (IsViewAction(Adapter)) {
      // Here other PgMode bits survive: eFuse is switched on and flash off, since this model has
      // no EEPROM flow to fall back to.
      Adapter->PgMode = (Adapter->PgMode | PG_MODE_EFUSE) & ~static_cast<ULONG>(PG_MODE_FLASH);
      return STATUS_OK;
    }
    if (!(Adapter->PgMode & (PG_MODE_EFUSE | PG_MODE_FLASH))) {
      PlatPrintf("\n This Chip does not support PG EEPROM.");
      PlatPrintf("\n Please Set PG Mode to EFuse or Flash.");
      return STATUS_MODE_NOT_POSSIBLE;
    }
  }
  return STATUS_OK;
}

// Most fields below are written only when the row has a value, so they depend on
// ClearModelSettings having zeroed them first.
void ApplyRowSettings(PMP_ADAPTER Adapter, const ModelRow& row) {
  Adapter->VPDReg = row.vpdReg;
  Adapter->VPDData = row.vpdData;
  Adapter->IcVersion = row.family;
  if (row.efuseVer) {
    Adapter->EFuseAccess = row.efuseAccess;
    Adapter->HwSuppEfuseVer = row.efuseVer;
    Adapter->EfuseSkipByte = row.efuseSkipByte;
    Adapter->HwSuppInternalEfuseVer = row.internalEfuseVer;
    if (row.internalEfuseVer == 2) Adapter->InternalEfuseSkipByte = 0;
  }
  if (row.efuseSwitch) Adapter->EfuseSwitch = row.efuseSwitch;
  if (row.efuseLock) Adapter->HwSuppEfuseLock = 1;
  if (row.sixteenPlusOne) Adapter->HwSupp16Plus1 = 1;
  if (row.eepAutoloadEfuse) Adapter->HwSuppEepAutoloadEfuse = 1;
  if (row.incrVolt) Adapter->WrEfuseIncrVolt = 1;
  if (row.efuseMask) Adapter->HwSuppEfuseMask = 1;
  if (row.gphyEphyPatchAutoloadFail) Adapter->RequireGphyEphyPatchAtuoloadFail = 1;
  if (row.isPciChip) Adapter->isPciChip = 1;
  if (row.asfEepCfg) Adapter->HwSuppAsfEepCfg = 1;
  if (row.oob) Adapter->HwSuppOob = 1;
  // This reads PgMode after CheckMode has settled it, so the flag follows the mode really used and
  // not the one first requested.
  if (row.oobNodeIdInEfuseMode && (Adapter->PgMode & PG_MODE_EFUSE)) Adapter->WrOobNodeId = 1;
  if (row.twiEeprom) Adapter->HwSuppTwiEEPROM = 1;
  if (row.otpEeprom) Adapter->UseOtpEeprom = 1;
  if (row.timerVer) Adapter->HwSuppTimerVer = row.timerVer;
  // These two values come from the device's PCI configuration space at this moment; the row only
  // says whether to read them.
  if (row.savedBars) {
    Adapter->memBar[0] = ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, PCI_BAR2, Adapter->DircetScanPci);
    Adapter->memBar[1] = ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, PCI_BAR3, Adapter->DircetScanPci);
  }
  if (row.hasFlash) {
    // A name that is already set wins, and ClearModelSettings leaves this field alone; the dump
    // and firmware names are overwritten from the row.
    if (!Adapter->FlashCfgFileName) Adapter->FlashCfgFileName = row.flashCfg;
    Adapter->FlashDefFlaFileName = row.flashDump;
    Adapter->FlashBinFileName = row.flashBin;
  }
}

// The eFuse set is taken only when it has a configuration name and eFuse mode is on. VXG6 in eFuse
// mode gets G6EF.cfg, but VXG7 has no such set and keeps G7EF.cfg in both of its modes.
void UseFiles(PMP_ADAPTER Adapter, const FileSet& eeprom, const FileSet& efuse, const char* message) {
  const FileSet& files = (efuse.cfg && (Adapter->PgMode & PG_MODE_EFUSE)) ? efuse : eeprom;
  Adapter->CfgFileName = files.cfg;
  Adapter->BackupCfgFileName = files.bak;
  Adapter->MapFileName = files.map;
  Adapter->BinFileName = files.bin;
  PlatPrintf("%s", message);
}

// G8 strapped or fused as F9 is programmed as F9, and each identity is
// accepted only by its own edition bit.
SHORT G8StrapAndEdition(PMP_ADAPTER Adapter, const ModelRow& row) {
  if (!Adapter->NicG8ChangeToF9) {
    // The eFuse is read only when the strap has not decided. All three bytes must match, 0x89 then
    // two zeros, to switch to F9.
    if (EFuseRead(Adapter, 0x17) == 0x89 && EFuseRead(Adapter, 0x18) == 0x00 && EFuseRead(Adapter, 0x19) == 0x00) {
      Adapter->NicG8ChangeToF9 = 1;
    }
  }
  if (Adapter->NicG8ChangeToF9) {
    // A refusal returns before UseFiles, so the four file names stay null as ClearModelSettings
    // left them.
    if (!(Adapter->PgSuppNic & SUPP_NIC_F1)) {
      VdlPrint(Adapter, "Unknow Type.");
      return STATUS_NOT_SUPPORTED;
    }
    Adapter->RequireEepromWriteEfusePatch = 1;
    UseFiles(Adapter, row.altEepromFiles, row.altEfuseFiles, row.altMessage);
    return STATUS_OK;
  }
  if (!(Adapter->PgSuppNic & SUPP_NIC_G1)) {
    VdlPrint(Adapter, "Unknow Type.");
    return STATUS_NOT_SUPPORTED;
  }
  UseFiles(Adapter, row.eepromFiles, row.efuseFiles, row.message);
  return STATUS_OK;
}

// G8 always returns from its own helper, whereas G6 and G9 leave the switch for the usual files
// when their change flag is not set.
SHORT ApplyFilesAndMessage(PMP_ADAPTER Adapter, const ModelRow& row) {
  switch (row.alt) {
    case ALT_G8_AS_F9: return G8StrapAndEdition(Adapter, row);
    case ALT_G6_AS_F10:
      if (Adapter->NicG6ChangeToF10) {
        UseFiles(Adapter, row.altEepromFiles, row.altEfuseFiles, row.altMessage);
        return STATUS_OK;
      }
      break;
    case ALT_G9_AS_G8:
      if (Adapter->NicG9ChangeToG8) {
        UseFiles(Adapter, row.altEepromFiles, row.altEfuseFiles, row.altMessage);
        return STATUS_OK;
      }
      break;
    case ALT_NONE: break;
  }
  UseFiles(Adapter, row.eepromFiles, row.efuseFiles, row.message);
  // Only the configuration and backup names change; map and binary stay. VXP1 with this option
  // uses P1cb.cfg together with P1X.map.
  if (row.cardbusCfg && (Adapter->PgOptions & PG_OPT_CARDBUS)) {
    Adapter->CfgFileName = row.cardbusCfg;
    Adapter->BackupCfgFileName = row.cardbusBak;
  }
  return STATUS_OK;
}

// Byte offsets into the EEPROM image. The tables below fill the fields by position, so a reordered
// field needs all three tables reordered too.
struct ImageOffsets {
  USHORT nodeId, vid, did, svid, smid, sn, checksum;
};

// The tables are static, so the returned reference stays valid after the call.
const ImageOffsets& OffsetsOf(EepImageLayout layout) {
  static const ImageOffsets kUsual = {0x0E, 0x02, 0x04, 0x06, 0x08, 0x20, 0x32};
  static const ImageOffsets kExtended = {0x0E, 0x02, 0x04, 0x06, 0x08, 0x4A, 0x32};
  // The node ID comes first here: six bytes from 0x02 reach 0x07, and the IDs follow from 0x08.
  // The other two layouts differ from each other only in the serial number offset.
  static const ImageOffsets kG9 = {0x02, 0x08, 0x0A, 0x0C, 0x0E, 0x10, 0x18};
  switch (layout) {
    case IMAGE_LAYOUT_EXTENDED: return kExtended;
    case IMAGE_LAYOUT_G9: return kG9;
    case IMAGE_LAYOUT_USUAL: break;
  }
  return kUsual;
}

void CommonSettings(PMP_ADAPTER Adapter, const ModelRow& row) {
  Adapter->ForbidRcoveryToGphy = row.forbidRecoveryToGphy;
  // HwSuppEfuseVer must already hold this model's value. Generation 0 or 1 resets a nonzero
  // ClrPara with a message; generation 2, such as VXG8, keeps it.
  if (Adapter->HwSuppEfuseVer <= 1 && Adapter->ClrPara != 0) {
    PlatPrintf("\n This chip does not support \"/clrpara\".\n");
    PlatPrintf("\n Set ClrPara form 0x%lX to 0x00.\n", static_cast<unsigned long>(Adapter->ClrPara));
    Adapter->ClrPara = 0;
  }
  const ImageOffsets& layout = OffsetsOf(row.imageLayout);
  Adapter->EepRegNodeId = layout.nodeId;
  Adapter->EepRegVid = layout.vid;
  Adapter->EepRegDid = layout.did;
  Adapter->EepRegSvid = layout.svid;
  Adapter->EepRegSmid = layout.smid;
  Adapter->EepRegSn = layout.sn;
  Adapter->EepRegChecksum = layout.checksum;
  Adapter->EfuseWrByteLimit = row.efuseWrByteLimit;
}

// The adapter views identify one adapter after the other in the same
// context: what a previous model implied must not carry over.
void ClearModelSettings(PMP_ADAPTER Adapter) {
  Adapter->VPDReg = Adapter->VPDData = 0;
  Adapter->EFuseAccess = 0;
  Adapter->HwSuppEfuseVer = Adapter->HwSuppInternalEfuseVer = 0;
  Adapter->EfuseSkipByte = Adapter->InternalEfuseSkipByte = 0;
  Adapter->EfuseSwitch = 0;
  Adapter->HwSuppEfuseLock = Adapter->HwSupp16Plus1 = Adapter->HwSuppEepAutoloadEfuse = 0;
  Adapter->WrEfuseIncrVolt = Adapter->HwSuppEfuseMask = Adapter->RequireGphyEphyPatchAtuoloadFail = 0;
  Adapter->isPciChip = Adapter->HwSuppAsfEepCfg = Adapter->HwSuppOob = 0;
  Adapter->HwSuppTwiEEPROM = Adapter->UseOtpEeprom = 0;
  Adapter->HwSuppTimerVer = 0;
  Adapter->memBar[0] = Adapter->memBar[1] = 0;
  // DecodeExtras only ever sets these flags, so clearing them after it would lose the identity
  // just found.
  Adapter->NicG6ChangeToF10 = Adapter->NicG8ChangeToF9 = Adapter->NicG9ChangeToG8 = Adapter->NicG8NoEEEAsf = 0;
  Adapter->RequireSwitchTwiEepromContent = Adapter->RequireEepromWriteEfusePatch = 0;
  Adapter->ForbidRcoveryToGphy = 0;
  Adapter->EfuseWrByteLimit = 0;
  // Null names mark that no file set has been chosen, which is how they remain after a refused
  // mode or edition.
  Adapter->CfgFileName = Adapter->BackupCfgFileName = Adapter->MapFileName = Adapter->BinFileName = nullptr;
}

}  // namespace

SHORT CheckMacVersion(PMP_ADAPTER Adapter) {
  // Both start as unknown, so a value that does not decode leaves no earlier model behind.
  Adapter->GigChipType = UNKNOWN_NIC;
  Adapter->IcVersion = UNKNOWN_IC;
  ClearModelSettings(Adapter);
  const HwVersionRow* versionRow = nullptr;
  // TcrValue must be filled in before the call; this function does not read the register itself.
  GNIC_CHIP_TYPE model = DecodeHwVersion(Adapter->TcrValue, &versionRow);
  if (model == UNKNOWN_NIC) {
    VdlPrint(Adapter, "Unknow Type.");
    return STATUS_NOT_SUPPORTED;
  }
  Adapter->GigChipType = model;
  DecodeExtras(Adapter, versionRow->extra);
  Adapter->isPciChip = 0;

  // The result is dereferenced unchecked, so every model named in the version table needs a row in
  // the model table.
  const ModelRow& row = *FindModelRow(model);
  SHORT status = CheckMode(Adapter, row);
  if (status != STATUS_OK) return status;

  ApplyRowSettings(Adapter, row);
  status = ApplyFilesAndMessage(Adapter, row);
  // The common settings are applied even when the edition was refused; the status from the file
  // step is what the caller gets.
  CommonSettings(Adapter, row);
  return status;
}
