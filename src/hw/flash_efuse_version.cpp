// The eFuse configuration version kept in the flash's settings sector.
#include "hw/flash_efuse_version.h"

#include "core/status.h"
#include "hw/flash_sectors.h"
#include "hw/settings_journal.h"
#include "hw/spi_flash.h"

BOOLEAN WriteEfuseVersionToFlash(PMP_ADAPTER Adapter, USHORT efusever) {
  EnableFlashConfiguration(Adapter);
  FlashLearnSectorProtection(Adapter);

  // A sector left half-written by a cut is made whole before the version
  // goes into it.
  UCHAR sector[FLASH_SECTOR_BYTES];
  ULONG length = FLASH_SECTOR_BYTES;
  BOOLEAN stored = FlashRecoverSettingsSector(Adapter) &&
                   GetFlashSectorData(Adapter, FLASH_SETTINGS_SECTOR, sector, &length);
  if (stored) {
    sector[EFUSE_VERSION_OFFSET] = static_cast<UCHAR>(efusever & 0xFF);
    sector[EFUSE_VERSION_OFFSET + 1] = static_cast<UCHAR>(efusever >> 8);
    stored = FlashRewriteSettingsSector(Adapter, sector);
  }
  DisableFlashConfiguration(Adapter);
  return stored;
}

int ReadEfuseVersionFromFlash(PMP_ADAPTER Adapter) {
  UCHAR page[FLASH_PAGE_BYTES];
  ULONG length = FLASH_PAGE_BYTES;
  if (GetFlashPageData(Adapter, FLASH_SETTINGS_SECTOR, 0, page, &length) != STATUS_WORD_SUCCESS) return -1;
  return static_cast<SHORT>(page[EFUSE_VERSION_OFFSET] | (page[EFUSE_VERSION_OFFSET + 1] << 8));
}
