// Single-item EEPROM writes: one byte, the node ID, the UUID, one ID word.
#include <cstring>

#include "eeprom/eeprom_checksum.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/node_id_update.h"
#include "eeprom/two_wire.h"
#include "platform/platform.h"

namespace {

const USHORT kUuidFirstWord = 77;  // image bytes 0x9A-0xA9

// The word as the EEPROM stores it, in the swapped two-wire layout or not.
USHORT Stored(PMP_ADAPTER Adapter, USHORT w) { return Adapter->RequireSwitchTwiEepromContent ? SwapBytes(w) : w; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Returns 1 only when a read-back matches. A two-wire part takes the byte directly; otherwise the
// word around it is read, changed in one half and written back whole.
int WriteByteEEPROM_SC(PMP_ADAPTER Adapter, int offset, int value) {
  if (offset < 0 || offset >= Adapter->EepromTableSize) {
    PlatPrintf("\n Error: Offset to write should fall in 0 ~ %X.\n", Adapter->EepromTableSize - 1);
    return 0;
  }
  // Tested before the casts below, which would cut a number such as 0x1FF down to a valid-looking
  // 0xFF.
  if (value < 0 || value > 0xFF) {
    PlatPrintf("\n Error: Value to write should fall in 0 ~ ff.\n");
    return 0;
  }
  if (Adapter->EEPROMType == EepromTypeTwi) {
    TwiWriteByte(Adapter, static_cast<USHORT>(offset), static_cast<UCHAR>(value));
    UCHAR read = TwiReadByte(Adapter, static_cast<USHORT>(offset));
    if (read == value) return 1;
    PlatPrintf("\n Failed to write 0x%02X to offset 0x%X. (0x%X)", value, offset, read);
    return 0;
  }
  USHORT k = static_cast<USHORT>(offset / 2);
  USHORT word = ReadEEpromUshort(Adapter, k);
  // An odd offset is the high byte of its word: offset 5 with value 0xAB turns word 2 from 0x1234
  // into 0xAB34, offset 4 would make it 0x12AB.
  word = (offset & 1) ? static_cast<USHORT>((word & 0x00FF) | (value << 8))
                      : static_cast<USHORT>((word & 0xFF00) | value);
  WriteEEpromUshort(Adapter, k, word);
  USHORT read = ReadEEpromUshort(Adapter, k);
  if (read == word) return 1;
  PlatPrintf("\n Failed to write 0x%02X to offset 0x%X. (0x%02x)", value, offset, read);
  return 0;
}

int WriteNodeId2EEPROM(PMP_ADAPTER Adapter, const UCHAR* id) {
  memcpy(Adapter->EepromTable + Adapter->EepRegNodeId, id, 6);
  // Outside eFuse mode this takes the ID from the image, so the copy above has to come first.
  Update_MAC_NODEID(Adapter);
  USHORT first = Adapter->EepRegNodeId / 2;
  USHORT words[3];
  for (int k = 0; k < 3; ++k) {
    // Bytes 0x11 0x22 make the word 0x2211. The array keeps the form that was written, so the
    // read-back compares like with like.
    words[k] = Stored(Adapter, static_cast<USHORT>(id[2 * k] | (id[2 * k + 1] << 8)));
    WriteEEpromUshort(Adapter, static_cast<USHORT>(first + k), words[k]);
  }
  for (int k = 0; k < 3; ++k) {
    if (ReadEEpromUshort(Adapter, static_cast<USHORT>(first + k)) != words[k]) {
      PlatPrintf("\n Failed to write NODEID.\n");
      return 0;
    }
  }
  return 1;
}

// Leaves the image in memory as it is; all eight words go out before the first is read back.
int WriteUUID2EEPROM(PMP_ADAPTER Adapter, const UCHAR* uuid) {
  USHORT words[8];
  for (int k = 0; k < 8; ++k) {
    words[k] = static_cast<USHORT>(uuid[2 * k] | (uuid[2 * k + 1] << 8));
    WriteEEpromUshort(Adapter, static_cast<USHORT>(kUuidFirstWord + k), words[k]);
  }
  for (int k = 0; k < 8; ++k) {
    if (ReadEEpromUshort(Adapter, static_cast<USHORT>(kUuidFirstWord + k)) != words[k]) {
      PlatPrintf("\n Failed to write UUID.\n");
      return 0;
    }
  }
  return 1;
}

// Accepts one to four hexadecimal digits without a prefix and leaves *value alone on failure.
bool ParseIdText(const char* text, USHORT* value) {
  if (!text) return false;
  // Five characters are enough to tell four digits from too many.
  size_t n = strnlen(text, 5);
  if (n == 0 || n > 4) return false;
  USHORT v = 0;
  for (size_t i = 0; i < n; ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    // "1aF" builds up as 0x1, 0x1A, 0x1AF.
    v = static_cast<USHORT>((v << 4) | digit);
  }
  *value = v;
  return true;
}

// k is a word index, not a byte offset.
int WriteSzWord2EEPROM(PMP_ADAPTER Adapter, int k, const char* text) {
  USHORT value;
  // An ID that is not a hexadecimal number is never written.
  if (!ParseIdText(text, &value)) return 0;
  USHORT word = Stored(Adapter, value);
  WriteEEpromUshort(Adapter, static_cast<USHORT>(k), word);
  return ReadEEpromUshort(Adapter, static_cast<USHORT>(k)) == word ? 1 : 0;
}
