// The EEPROM image: which kind of EEPROM is fitted, word access that hides
// the kind, the fix-ups before a write, and the checksum.
#include "eeprom/eeprom_image.h"

#include "eeprom/config_reader.h"
#include "eeprom/eeprom_checksum.h"
#include "eeprom/microwire.h"
#include "eeprom/two_wire.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "hw/vpd.h"
#include "platform/platform.h"

namespace {

// Tells how to reach the EEPROM rather than what is fitted: with WinPg2 at 1 even a two-wire part
// goes through the other access functions.
bool IsTwi(PMP_ADAPTER Adapter) { return Adapter->EEPROMType == EepromTypeTwi && Adapter->WinPg2 != 1; }

bool IsThreeWire(EEPROM_TYPE type) {
  return type == EepromType93C46 || type == EepromType93C56 || type == EepromType93C66;
}

// Writes 0x56565656 at VPD address 0 and 0x66666666 at 0x100: on a 93C56 the
// second write wraps onto the first. The EEPROM's content is put back.
EEPROM_TYPE ProbeThroughVpd(PMP_ADAPTER Adapter, bool* error) {
  // Both values must be saved before the first pattern is written, because on a wrapping part
  // either write destroys both.
  ULONG saved0 = VPDRead(Adapter, 0);
  ULONG saved100 = VPDRead(Adapter, 0x100);
  VPDWrite(Adapter, 0, 0x56565656);
  VPDWrite(Adapter, 0x100, 0x66666666);
  ULONG probe = VPDRead(Adapter, 0);
  EEPROM_TYPE type = EepromTypeUnknow;
  // The second pattern at address 0 means that 0x100 wrapped, so the part holds 0x100 bytes. The
  // first pattern still there means that both addresses exist.
  if (probe == 0x66666666) {
    type = EepromType93C56;
  } else if (probe == 0x56565656) {
    type = EepromType93C66;
  } else {
    PlatPrintf("\nEEPROM CHECK EEROR!!");
    *error = true;
  }
  // Runs after a failed probe as well. On a wrapping part both saved values come from the same
  // place, so the order of the two writes does not matter.
  VPDWrite(Adapter, 0, saved0);
  VPDWrite(Adapter, 0x100, saved100);
  return type;
}

// Low byte first: the bytes 0x37 0x6E make the word 0x6E37.
USHORT TableWord(PMP_ADAPTER Adapter, USHORT k) {
  return static_cast<USHORT>(Adapter->EepromTable[2 * k] | (Adapter->EepromTable[2 * k + 1] << 8));
}

}  // namespace

// Returns 0 on success and 1 on failure. A type already known is kept, but the access setup still
// runs for it.
UCHAR CheckEepromType(PMP_ADAPTER Adapter) {
  bool error = false;
  VdlPrint(Adapter, "CheckEepromType=====>");
  if (Adapter->EEPROMType != EepromTypeUnknow) {
    PlatPrintf("\n Skip Checking EEPROM Type");
  } else if (Adapter->WinPg2 != 1) {
    UCHAR twi;
    ReadPortUchar(Adapter, REG_TWI_CMD, &twi);
    if (Adapter->HwSuppTwiEEPROM && (twi & TWI_FITTED)) {
      Adapter->EEPROMType = EepromTypeTwi;
    } else {
      ULONG rcr;
      ReadPortUlong(Adapter, REG_RCR, &rcr);
      // The register bit only separates a 93C46 from the larger parts; telling those apart takes
      // the write probe.
      Adapter->EEPROMType = (rcr & RCR_EEPROM_LARGE) ? ProbeThroughVpd(Adapter, &error) : EepromType93C46;
    }
  } else {
    UCHAR twi;
    ReadPortUchar(Adapter, REG_TWI_CMD, &twi);
    if (Adapter->HwSuppTwiEEPROM && (twi & TWI_FITTED)) {
      Adapter->EEPROMType = EepromTypeTwi;
    } else {
      // Uses the register value kept in the adapter and no probe, so a larger part is taken as a
      // 93C56.
      Adapter->EEPROMType = (Adapter->RcrValue & RCR_EEPROM_LARGE) ? EepromType93C56 : EepromType93C46;
    }
  }
  // Also fails when the probe left the type unknown.
  if (!PrepareEepromAccess(Adapter)) {
    PlatPrintf("\nEEPROM CHECK EEROR!!");
    error = true;
  }
  // Only two-wire content is ever word-swapped; a flag left set would make the write path swap the
  // image for another kind of part.
  if (Adapter->EEPROMType != EepromTypeTwi) Adapter->RequireSwitchTwiEepromContent = 0;
  VdlPrint(Adapter, "<======CheckEepromTyp");
  return error ? 1 : 0;
}

bool PrepareEepromAccess(PMP_ADAPTER Adapter) {
  if (Adapter->WinPg2 != 1 && IsThreeWire(Adapter->EEPROMType)) {
    // Programming mode, chip select and clock high, then low again.
    WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_PROGRAM);
    WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_PROGRAM | EECMD_CS | EECMD_SK);
    WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_PROGRAM);
  }
  switch (Adapter->EEPROMType) {
    case EepromType93C46:
      Adapter->EepromTableSize = 0x80;
      // Six address bits select 64 words, which are the 0x80 bytes of the table.
      Adapter->EepromAddressSize = 6;
      Adapter->EepromCmdAddr = static_cast<USHORT>(Adapter->ioaddr + REG_EEPROM_CMD);
      break;
    case EepromType93C56:
      Adapter->EepromTableSize = 0x100;
      Adapter->EepromAddressSize = 7;
      Adapter->EepromCmdAddr = static_cast<USHORT>(Adapter->ioaddr + REG_EEPROM_CMD);
      break;
    case EepromType93C66:
      Adapter->EepromTableSize = 0x200;
      Adapter->EepromAddressSize = 7;
      Adapter->EepromCmdAddr = static_cast<USHORT>(Adapter->ioaddr + REG_EEPROM_CMD);
      break;
    case EepromTypeTwi:
      // EepromAddressSize is not touched here and keeps its earlier value.
      Adapter->EepromTableSize = 0x200;
      Adapter->EepromCmdAddr = static_cast<USHORT>(Adapter->ioaddr + REG_TWI_CMD);
      break;
    default: return false;
  }
  return true;
}

void DisplayEepromType(PMP_ADAPTER Adapter) {
  switch (Adapter->EEPROMType) {
    case EepromTypeTwi: PlatPrintf("\n Two-Wire Serial EEPROM is Selected."); break;
    case EepromType93C56: PlatPrintf("\n 93C56 is Selected."); break;
    case EepromType93C66: PlatPrintf("\n 93C66 is Selected."); break;
    case EepromType93C46: PlatPrintf("\n 93C46 is Selected."); break;
    default: break;
  }
}

USHORT ReadEEpromUshort(PMP_ADAPTER Adapter, USHORT reg) {
  if (IsTwi(Adapter)) {
    UCHAR b[2];
    // reg counts words but the two-wire part is addressed in bytes: word 5 is read from byte 10.
    TwiReadPage(Adapter, static_cast<USHORT>(2 * reg), b, 2);
    return static_cast<USHORT>(b[0] | (b[1] << 8));
  }
  return ReadEEpromSC(Adapter, reg);
}

void WriteEEpromUshort(PMP_ADAPTER Adapter, USHORT reg, USHORT data) {
  if (IsTwi(Adapter)) {
    const UCHAR b[2] = {static_cast<UCHAR>(data), static_cast<UCHAR>(data >> 8)};
    TwiWritePage(Adapter, static_cast<USHORT>(2 * reg), b, 2);
    return;
  }
  WriteEEpromSC(Adapter, reg, data);
}

SHORT SetEepromTableFromNic(PMP_ADAPTER Adapter) {
  // The limit keeps a larger EEPROM size from running past the image buffer.
  USHORT size = Adapter->EepromTableSize > EEPROM_TABLE_BYTES ? EEPROM_TABLE_BYTES : Adapter->EepromTableSize;
  if (IsTwi(Adapter)) {
    TwiReadPage(Adapter, 0, Adapter->EepromTable, size);
    return 0;
  }
  for (USHORT k = 0; k < size / 2; ++k) {
    USHORT w = ReadEEpromUshort(Adapter, k);
    Adapter->EepromTable[2 * k] = static_cast<UCHAR>(w);
    Adapter->EepromTable[2 * k + 1] = static_cast<UCHAR>(w >> 8);
  }
  return 0;
}

// Changes the image in memory only and does not renew its checksum, so a checksum has to be
// computed after this call.
void ModifyEepromTable(PMP_ADAPTER Adapter) {
  UCHAR* image = Adapter->EepromTable;
  if (Adapter->EnableCapaPatch) {
    switch (ModelFacts(Adapter).capaPatch) {
      case CAPA_PATCH_2B_45:
        image[0x2B] = 0x64;
        image[0x45] = 0x34;
        break;
      case CAPA_PATCH_2B: image[0x2B] = 0x64; break;
      case CAPA_PATCH_NONE: break;
    }
  }
  if (Adapter->NicG8ChangeToF9 || Adapter->NicG8NoEEEAsf) image[0x0C] &= static_cast<UCHAR>(~0x40);
  bool writeAction = Adapter->PgAction == ActionWriteEEPROM || Adapter->PgAction == ActionWriteNODEID;
  if (Adapter->HwSuppEepAutoloadEfuse && writeAction && !Adapter->UseOtpEeprom) {
    UCHAR& config5 = image[Adapter->EepromKeyTable[EEP_KEY_CONFIG5].loc_keyword];
    // A set bit 7 is enough to request the efuse patch. On a 93C66 the patch is requested even
    // when the bit is clear, but only a full EEPROM write also sets the bit in the image.
    if (config5 & 0x80) {
      Adapter->RequireEepromWriteEfusePatch = 1;
    } else if (Adapter->EEPROMType == EepromType93C66) {
      if (Adapter->PgAction == ActionWriteEEPROM) config5 |= 0x80;
      Adapter->RequireEepromWriteEfusePatch = 1;
    }
  }
  if (Adapter->EepVolumeLimited) {
    if (Adapter->EepLimitedSize <= Adapter->EepromTableSize) {
      // Clears the part behind the limit: with a limit of 0x80 and a table of 0x100 bytes, 0x80 to
      // 0xFF become zero. A limit equal to the table size changes nothing.
      for (ULONG b = Adapter->EepLimitedSize; b < Adapter->EepromTableSize; ++b) image[b] = 0;
    } else {
      PlatPrintf("\nThe specified eepprom size 0x%X is larger than nic eeprom size 0x%x.",
                 static_cast<unsigned>(Adapter->EepLimitedSize), Adapter->EepromTableSize);
    }
  }
}

USHORT GetChecksumFromTable(PMP_ADAPTER Adapter) {
  // The register offset is in bytes and the checksum counts words. With offset 0x7E the checksum
  // is word 0x3F, and without UseOtpEeprom words 0 to 0x3E are summed.
  return EepromChecksum(Adapter, Adapter->EepRegChecksum / 2, [Adapter](USHORT k) { return TableWord(Adapter, k); });
}

// Sums what the EEPROM holds now, not the image, so it fits after single values were written
// directly.
void ReCalcEEPROMChecksum(PMP_ADAPTER Adapter) {
  USHORT w = Adapter->EepRegChecksum / 2;
  USHORT checksum;
  if (!IsTwi(Adapter)) {
    checksum = GetChecksumFromEEPROM(Adapter, w);
  } else if (Adapter->RequireSwitchTwiEepromContent) {
    // Swapped content is turned back word by word for the sum, and the result is swapped again to
    // match the stored layout.
    checksum = SwapBytes(
        EepromChecksum(Adapter, w, [Adapter](USHORT k) { return SwapBytes(ReadEEpromUshort(Adapter, k)); }));
  } else {
    checksum = GetChecksumFromTwiEEPROM(Adapter, w);
  }
  // An already correct checksum is left alone, which saves a write to the part.
  if (ReadEEpromUshort(Adapter, w) != checksum) WriteEEpromUshort(Adapter, w, checksum);
}
