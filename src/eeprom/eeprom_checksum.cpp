/*
 * Adds up 16-bit words fetched through a callback and negates the sum, so the counted words and
 * the checksum together give zero.
 */
#include "eeprom/eeprom_checksum.h"

USHORT EepromChecksum(PMP_ADAPTER Adapter, USHORT checksumWord, const std::function<USHORT(USHORT)>& word) {
  USHORT sum = 0;
  if (Adapter->UseOtpEeprom) {
    for (USHORT k = 0; k < Adapter->EepromTableSize / 2u; ++k) {
      if (k != checksumWord) sum = static_cast<USHORT>(sum + word(k));
    }
  } else {
    for (USHORT k = 0; k < checksumWord; ++k) sum = static_cast<USHORT>(sum + word(k));
  }
  return static_cast<USHORT>(0x10000 - sum);
}
