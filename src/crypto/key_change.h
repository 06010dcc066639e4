// The computation of a key change: the values that give the management
// processor its own key, and both flash records re-encrypted with that key.
// The flash flow does the hardware part (eFuse burns, register writes,
// sector reads and writes) around these.
#pragma once

#include <cstddef>

#include "core/types.h"

#define KEY_CHANGE_KEY_BYTES 16      // key bytes the controller holds
#define KEY_CHANGE_REGISTERS 5       // 0x070, 0x074, 0x078, 0x07C: key; 0x080: "VDL" and length
#define KEY_CHANGE_GROUP_BYTES 12    // two GMAC I/O autoload records per register
#define KEY_CHANGE_EFUSE_START 0x80  // the groups occupy 0x80..0xBB for good
#define KEY_CHANGE_SECTOR_BYTES 4096

typedef struct _KEY_REGISTER {
  USHORT Reg;   // management-processor (OCP) register
  ULONG Value;  // little-endian: the register's byte 0 is the low byte
} KEY_REGISTER, *PKEY_REGISTER;

// The key registers for a new key text of `length` characters: its first 16
// bytes (zero-padded) and "VDL" with the length.
void KeyChangeRegisters(const char* keyText, size_t length, KEY_REGISTER regs[KEY_CHANGE_REGISTERS]);

enum KeyChangePrepareResult {
  KEY_CHANGE_READY = 0,
  KEY_CHANGE_CREDENTIAL_NOT_CURRENT,  // the credential block does not check with the current key
  KEY_CHANGE_RECORD_NOT_CURRENT,      // the key record does not decrypt with the current key
  KEY_CHANGE_RECORD_TOO_LARGE,        // the re-encrypted record does not fit its sector
  KEY_CHANGE_ALREADY_DONE,            // after the burn: both records are under the new key already
};

// Which records the prepared change rewrites.
typedef struct _KEY_CHANGE_REWRITES {
  BOOLEAN Settings;   // the settings sector (its credential block)
  BOOLEAN KeyRecord;  // the key-record sector
} KEY_CHANGE_REWRITES;

// The settings sector and the key-record sector re-encrypted for the new key
// text into newSettings and newRecord (4096 bytes each); the inputs are not
// changed. Both records must decrypt with the current key (the revision-F
// scheme with the default pass phrase); otherwise nothing is made, so a
// caller can check this before it burns anything.
KeyChangePrepareResult KeyChangePrepare(const UCHAR* settingsSector, const UCHAR* keyRecordSector,
                                        const char* keyText, size_t length, UCHAR* newSettings, UCHAR* newRecord);

// The same once the new key is in the eFuse, for a change cut short before
// both records were rewritten: a record that already decrypts with the new
// key is taken as it stands, one under the current key is re-encrypted;
// *rewrites tells which. KEY_CHANGE_ALREADY_DONE when neither needs it.
KeyChangePrepareResult KeyChangePrepareAfterBurn(const UCHAR* settingsSector, const UCHAR* keyRecordSector,
                                                 const char* keyText, size_t length, UCHAR* newSettings,
                                                 UCHAR* newRecord, KEY_CHANGE_REWRITES* rewrites);
