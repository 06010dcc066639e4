// The key change as the flash flow runs it.
#include "flash/key_change.h"

#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "crypto/credential_block.h"
#include "crypto/key_change.h"
#include "crypto/mbed_tls.h"
#include "flash/flash_actions.h"
#include "flash/flash_config_table.h"
#include "flash/key_change_burn.h"
#include "hw/flash_sectors.h"
#include "hw/mgmt_cpu.h"
#include "hw/settings_journal.h"
#include "platform/platform.h"

namespace {

// Sector buffers with the 4-byte header that the sector write skips.
struct KeySectors {
  UCHAR settings[FLASH_SECTOR_BYTES];
  UCHAR record[FLASH_SECTOR_BYTES];
  UCHAR newSettings[FLASH_SECTOR_HEADER_BYTES + FLASH_SECTOR_BYTES];
  UCHAR newRecord[FLASH_SECTOR_HEADER_BYTES + FLASH_SECTOR_BYTES];
};

bool ReadSector(PMP_ADAPTER Adapter, ULONG sector, UCHAR* buffer) {
  if (FlashReadWholeSector(Adapter, sector, buffer)) return true;
  PlatPrintf(" Read flash failed !\n");
  DisableFlashConfiguration(Adapter);
  return false;
}

bool CannotSet(PMP_ADAPTER Adapter) {
  PlatPrintf(" Cannot set configuration! \n");
  DisableFlashConfiguration(Adapter);
  return false;
}

bool WriteSector(PMP_ADAPTER Adapter, ULONG sector, UCHAR* buffer) {
  ULONG length = FLASH_SECTOR_WRITE_BYTES;
  return SetFlashSectorData(Adapter, sector, buffer, &length) || CannotSet(Adapter);
}

// The settings rewrite is journaled: a cut in it leaves the old sector
// (under the previous key) for the next /changekey to complete from.
bool WriteSettings(PMP_ADAPTER Adapter, UCHAR* buffer) {
  return FlashRewriteSettingsSector(Adapter, buffer + FLASH_SECTOR_HEADER_BYTES) || CannotSet(Adapter);
}

bool ReadRecords(PMP_ADAPTER Adapter, KeySectors* s) {
  return ReadSector(Adapter, FLASH_SETTINGS_SECTOR, s->settings) &&
         ReadSector(Adapter, FLASH_KEY_RECORD_SECTOR, s->record);
}

// Makes the re-encrypted forms of the records, and which of them to write.
// Before the burn both must be under the current key; with the new key in
// the eFuse already (a change cut short), one under the new key is kept.
// 0, or the status after the message of the step that refuses.
SHORT CheckRecords(PMP_ADAPTER Adapter, KeySectors* s, bool keyBurned, KEY_CHANGE_REWRITES* rewrites) {
  const size_t length = strlen(Adapter->nkey);
  UCHAR* newSettings = s->newSettings + FLASH_SECTOR_HEADER_BYTES;
  UCHAR* newRecord = s->newRecord + FLASH_SECTOR_HEADER_BYTES;
  rewrites->Settings = rewrites->KeyRecord = TRUE;
  KeyChangePrepareResult result =
      keyBurned ? KeyChangePrepareAfterBurn(s->settings, s->record, Adapter->nkey, length, newSettings, newRecord,
                                            rewrites)
                : KeyChangePrepare(s->settings, s->record, Adapter->nkey, length, newSettings, newRecord);
  switch (result) {
    case KEY_CHANGE_READY:
    case KEY_CHANGE_ALREADY_DONE:  // nothing to rewrite
      return STATUS_OK;
    case KEY_CHANGE_CREDENTIAL_NOT_CURRENT:
      // As after a key change: the flash stays with the host.
      PlatPrintf("KEY CAN'T NOT CHANGE TWICE!!\n");
      return STATUS_FLASH_SETTINGS;
    case KEY_CHANGE_RECORD_NOT_CURRENT:
      PlatPrintf("Decrypt credential fail!!!\n");
      return STATUS_FLASH_SETTINGS;
    case KEY_CHANGE_RECORD_TOO_LARGE:
    default:
      PlatPrintf(" Cannot set configuration! \n");
      DisableFlashConfiguration(Adapter);
      return STATUS_FLASH_SETTINGS;
  }
}

// Whether the eFuse can take this key. A change cut short (the key burned
// whole or in part, the records not yet rewritten) is completed by the same
// key: the missing cells only are burned. A change already complete is
// refused as before, by the eFuse's lack of room.
SHORT EfuseReady(PMP_ADAPTER Adapter, KeySectors* s, bool* keyBurned) {
  KeyChangeEfuse state = KeyChangeEfuseState(Adapter, Adapter->nkey, strlen(Adapter->nkey));
  *keyBurned = state == KEY_EFUSE_BURNED;
  if (state == KEY_EFUSE_IN_USE) return STATUS_EFUSE_FULL;
  // Both records must decrypt before anything is burned: a key in the
  // eFuse that no record matches cannot be undone.
  if (!ReadRecords(Adapter, s)) return STATUS_FLASH_READ;
  KEY_CHANGE_REWRITES rewrites;
  SHORT status = CheckRecords(Adapter, s, *keyBurned, &rewrites);
  if (status == STATUS_OK && !rewrites.Settings && !rewrites.KeyRecord) {
    // Nothing left to complete: refused for room, as any second change.
    PlatPrintf("efuseoffset%x\n", KEY_CHANGE_EFUSE_START + KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES);
    return STATUS_EFUSE_FULL;
  }
  return status;
}

SHORT ChangeKey(PMP_ADAPTER Adapter, KeySectors* s) {
  PlatPrintf("Please DO NOT power down or reset a PC when changeing key!!!\n\n");
  // A key nobody typed would be burned for good.
  if (Adapter->nkey[0] == '\0') {
    PlatPrintf("\n No new key: give it with /changekey /NKEY key.\n");
    DisableFlashConfiguration(Adapter);
    return STATUS_BAD_OPERAND;
  }
  bool keyBurned = false;
  SHORT status = EfuseReady(Adapter, s, &keyBurned);
  if (status == STATUS_EFUSE_FULL) {
    DisableFlashConfiguration(Adapter);
    WriteOOBSystemState(Adapter);
  }
  if (status != STATUS_OK) return status;
  if (keyBurned) PlatPrintf("The last key change with this key was cut short: it is completed now.\n");

  DisableFlashConfiguration(Adapter);
  WriteOOBSystemState(Adapter);
  // From the first burn to the last record the change is one step: a stop
  // asked before it burns nothing, one asked during it waits for its end.
  PlatWriteStep step;
  if (!step.begun()) {
    PlatPrintf("\n The key change was stopped before anything was burned.\n");
    return STATUS_FLASH_SETTINGS;
  }
  status = KeyChangeBurnKey(Adapter, Adapter->nkey, strlen(Adapter->nkey));
  if (status != STATUS_OK) return status;

  EnableFlashConfiguration(Adapter);
  // The firmware ran meanwhile: the records are taken again as they are now.
  if (!ReadRecords(Adapter, s)) return STATUS_FLASH_READ;
  // The credential block is still under the built-in key here: not shown.
  PlatPrintf("Read the %d-byte credential block.\n", CREDENTIAL_BLOCK_BYTES);
  KEY_CHANGE_REWRITES rewrites;
  status = CheckRecords(Adapter, s, true, &rewrites);
  if (status != STATUS_OK) return status;
  PlatPrintf("DECRYPT KEY SUCCESSFUL!!\n");
  PlatPrintf("Adapter->nkey len:%d\n", static_cast<int>(strlen(Adapter->nkey)));

  PlatPrintf("dump writing encrypted 64bytes:\n");
  for (int k = 0; k < CREDENTIAL_BLOCK_BYTES; ++k) PlatPrintf("%x ", s->newSettings[FLASH_SECTOR_HEADER_BYTES + k]);
  PlatPrintf("end\n");
  if (rewrites.Settings && !WriteSettings(Adapter, s->newSettings)) return STATUS_FLASH_SETTINGS;
  if (rewrites.KeyRecord && !WriteSector(Adapter, FLASH_KEY_RECORD_SECTOR, s->newRecord)) return STATUS_FLASH_SETTINGS;
  PlatPrintf("CHANGE KEY SUCCESSFUL!!!\n");
  return STATUS_OK;
}

}  // namespace

SHORT FlashChangeKey(PMP_ADAPTER Adapter) {
  // The sector images hold key material and are cleared before they go.
  KeySectors* s = static_cast<KeySectors*>(calloc(1, sizeof(KeySectors)));
  if (!s) {
    PlatPrintf("\n Run Out Of Resources");
    return STATUS_FLASH_SETTINGS;
  }
  SHORT status = ChangeKey(Adapter, s);
  mbedtls_platform_zeroize(s, sizeof *s);
  free(s);
  return status;
}
