// Writing, verifying and showing the whole EEPROM by serial clock.
#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "eeprom/eeprom_checksum.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/node_id_update.h"
#include "identity/identity.h"
#include "eeprom/two_wire.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// Apart from the first write, which starts at byte 2, page writes start at a multiple of this
// size.
const unsigned kTwiPage = 16;

// Unlike the test of the same name in eeprom_image.cpp, this one ignores WinPg2.
bool IsTwi(PMP_ADAPTER Adapter) { return Adapter->EEPROMType == EepromTypeTwi; }

USHORT ImageWord(PMP_ADAPTER Adapter, unsigned k) {
  return static_cast<USHORT>(Adapter->EepromTable[2 * k] | (Adapter->EepromTable[2 * k + 1] << 8));
}

// A second call undoes the first: WritetoEEPROM_SC swaps before writing, and Verify_EEPROM_SC
// swaps back after success.
void SwapImageWords(PMP_ADAPTER Adapter) {
  for (unsigned b = 0; b + 1 < Adapter->EepromTableSize; b += 2) {
    UCHAR t = Adapter->EepromTable[b];
    Adapter->EepromTable[b] = Adapter->EepromTable[b + 1];
    Adapter->EepromTable[b + 1] = t;
  }
}

// Needs the image in its normal order, so it has to run before any swap.
void StoreChecksum(PMP_ADAPTER Adapter) {
  USHORT checksum = GetChecksumFromTable(Adapter);
  Adapter->EepromTable[Adapter->EepRegChecksum] = static_cast<UCHAR>(checksum);
  Adapter->EepromTable[Adapter->EepRegChecksum + 1] = static_cast<UCHAR>(checksum >> 8);
}

// Reports whether the byte changed, so that the caller renews the checksum only when needed.
bool SetByte(UCHAR* byte, UCHAR value) {
  if (*byte == value) return false;
  *byte = value;
  return true;
}

// Two-wire pages: 14 bytes from byte 2, then whole pages, then the rest.
void WriteTwiImage(PMP_ADAPTER Adapter) {
  unsigned size = Adapter->EepromTableSize;
  const UCHAR* image = Adapter->EepromTable;
  if (size < kTwiPage) {
    if (size > 2) TwiWritePage(Adapter, 2, image + 2, static_cast<USHORT>(size - 2));
    return;
  }
  // These 14 bytes complete the first page, so later writes start on page boundaries; 0x200 bytes
  // take this write and 31 full pages. Bytes 0 and 1 are left for the verification to write.
  TwiWritePage(Adapter, 2, image + 2, kTwiPage - 2);
  unsigned at = kTwiPage;
  for (; at + kTwiPage <= size; at += kTwiPage) {
    TwiWritePage(Adapter, static_cast<USHORT>(at), image + at, kTwiPage);
  }
  if (at < size) TwiWritePage(Adapter, static_cast<USHORT>(at), image + at, static_cast<USHORT>(size - at));
}

}  // namespace

void ReportUnsignedBoard(PMP_ADAPTER Adapter, bool swapped) {
  PlatPrintf(" The EEPROM is left without a valid signature: NODEID");
  for (unsigned k = 0; k < 6; ++k) {
    unsigned at = Adapter->EepRegNodeId + k;
    // In the swapped layout each byte sits at its neighbour's place within the word: the one for
    // offset 4 is at 5, and the one for 5 is at 4.
    PlatPrintf(" %2.2X", Adapter->EepromTable[swapped ? at ^ 1 : at]);
  }
  PlatPrintf(" is not handed out.\n");
}

// Shared by the serial-clock and VPD writes: the signature must be there.
bool EnforceEepromSignature(PMP_ADAPTER Adapter) {
  bool changed = SetByte(&Adapter->EepromTable[0], 0x37);
  // SetByte must stand left of the ||: on the right it would be skipped, and the byte not stored,
  // once changed is true.
  changed = SetByte(&Adapter->EepromTable[1], 0x6E) || changed;
  return changed;
}

// Leaves the EEPROM without its signature, and the image swapped if the content is to be swapped.
// Verify_EEPROM_SC has to follow with the same image to finish the job.
void WritetoEEPROM_SC(PMP_ADAPTER Adapter) {
  PlatPrintf("\n BUS=%2.2X,DEV=%2.2X,FUN=%2.2X IOAddr=%2.2X", Adapter->bus, Adapter->dev, Adapter->fun,
             Adapter->ioaddr);
  PlatPrintf("\n Programming the following data to EEPROM: ");
  UCHAR* image = Adapter->EepromTable;
  bool changed = EnforceEepromSignature(Adapter);
  switch (ModelFacts(Adapter).serialWriteFixup) {
    case SERIAL_FIXUP_31_46_0D_BIT7:
      changed = SetByte(&image[0x31], 0x46) || changed;
      changed = SetByte(&image[0x0D], image[0x0D] & 0x7F) || changed;
      break;
    case SERIAL_FIXUP_0D_BIT7: changed = SetByte(&image[0x0D], image[0x0D] & 0x7F) || changed; break;
    case SERIAL_FIXUP_NONE: break;
  }
  // Comes after the last fix-up and before the swap, since the checksum covers the fixed bytes in
  // normal order.
  if (changed) StoreChecksum(Adapter);
  for (unsigned b = 0; b < Adapter->EepromTableSize; ++b) {
    if (b % 16 == 0) PlatPrintf("\n");
    PlatPrintf(" %2.2X", image[b]);
  }
  if (Adapter->RequireSwitchTwiEepromContent) SwapImageWords(Adapter);
  // The signature stays invalid until the verification has passed.
  WriteEEpromUshort(Adapter, 0, 0xFFFF);
  // Word 1 is blank only for a moment, as the writes below start with it; word 0 stays at 0xFFFF.
  WriteEEpromUshort(Adapter, 1, 0xFFFF);
  if (IsTwi(Adapter)) {
    WriteTwiImage(Adapter);
    return;
  }
  for (unsigned k = 1; k < Adapter->EepromTableSize / 2u; ++k) {
    WriteEEpromUshort(Adapter, static_cast<USHORT>(k), ImageWord(Adapter, k));
  }
}

SHORT Verify_EEPROM_SC(PMP_ADAPTER Adapter, USHORT flag) {
  bool failed = false;
  unsigned size = Adapter->EepromTableSize;
  if (IsTwi(Adapter)) {
    UCHAR* content = static_cast<UCHAR*>(malloc(size));
    if (!content) {
      PlatPrintf("\n Allocate Memory Fail!!! \n");
      return STATUS_FAILED;
    }
    TwiReadPage(Adapter, 0, content, static_cast<USHORT>(size));
    for (unsigned b = 2; b < size; ++b) {
      if (content[b] != Adapter->EepromTable[b]) {
        unsigned read = content[b] | (b + 1 < size ? content[b + 1] << 8 : 0);
        unsigned want = Adapter->EepromTable[b] | (b + 1 < size ? Adapter->EepromTable[b + 1] << 8 : 0);
        PlatPrintf("\n VERIFY EEPROM by Serial Clock FAILED ! (reg %d: %x should be %x)", b, read, want);
        failed = true;
        break;
      }
    }
    free(content);
  } else {
    for (unsigned k = 1; k < size / 2; ++k) {
      USHORT read = ReadEEpromUshort(Adapter, static_cast<USHORT>(k));
      if (read != ImageWord(Adapter, k)) {
        PlatPrintf("\n VERIFY EEPROM by Serial Clock FAILED ! (reg %d: %x should be %x)", k, read,
                   ImageWord(Adapter, k));
        failed = true;
        break;
      }
    }
  }
  if (!failed && flag == 1 && !IdentityCommit(Adapter)) {
    // The file still names this identity: the board must not take it.
    ReportUnsignedBoard(Adapter, Adapter->RequireSwitchTwiEepromContent != 0);
    PlatPrintf("\n");
    return STATUS_NO_EEPROM;
  }
  if (!failed) {
    // The file is advanced before the signature makes the image valid, so a
    // cut in between costs an identity and never gives one out twice.
    WriteEEpromUshort(Adapter, 0, ImageWord(Adapter, 0));
    PlatPrintf("\n VERIFY EEPROM by Serial Clock SUCCESSED !");
    if (Adapter->RequireSwitchTwiEepromContent) SwapImageWords(Adapter);
    PlatPrintf("\n NodeID =");
    for (int k = 0; k < 6; ++k) PlatPrintf(" %2.2X", Adapter->EepromTable[Adapter->EepRegNodeId + k]);
    Update_MAC_NODEID(Adapter);
    Auto_Load_EEPROM(Adapter);
    if (flag == 1) Update_P1CFG(Adapter);
  }
  PlatPrintf("\n");
  return failed ? STATUS_FAILED : STATUS_OK;
}

// Prints the bytes as the EEPROM stores them, so swapped content appears swapped.
void ReadEEPROM_SC(PMP_ADAPTER Adapter) {
  PlatPrintf("\n EEPROM Content by Serial Clock:");
  unsigned size = Adapter->EepromTableSize;
  if (IsTwi(Adapter)) {
    UCHAR* content = static_cast<UCHAR*>(malloc(size));
    if (!content) {
      PlatPrintf("\n Allocate Memory Fail!!! \n");
      return;
    }
    TwiReadPage(Adapter, 0, content, static_cast<USHORT>(size));
    for (unsigned b = 0; b + 1 < size; b += 2) {
      if (b % 16 == 0) PlatPrintf("\n");
      PlatPrintf(" %2.2X %2.2X", content[b], content[b + 1]);
    }
    free(content);
    return;
  }
  for (unsigned k = 0; k < size / 2; ++k) {
    if (k % 8 == 0) PlatPrintf("\n");
    USHORT w = ReadEEpromUshort(Adapter, static_cast<USHORT>(k));
    // The low byte is printed first, giving the same byte order as the two-wire branch.
    PlatPrintf(" %2.2X %2.2X", w & 0xFF, w >> 8);
  }
}

// The two IDs come from the EEPROM but the address comes from the controller's registers, so the
// address can differ from the one stored in the EEPROM.
void ReadSVIDMAC_SC(PMP_ADAPTER Adapter) {
  PlatPrintf("\n SVID=%04X ", ReadEEpromUshort(Adapter, Adapter->EepRegSvid / 2));
  PlatPrintf("SDID=%04X  ", ReadEEpromUshort(Adapter, Adapter->EepRegSmid / 2));
  PlatPrintf("MAC_Address=");
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) {
    UCHAR b;
    ReadPortUchar(Adapter, REG_IDR0 + k, &b);
    PlatPrintf("%02X ", b);
  }
}
