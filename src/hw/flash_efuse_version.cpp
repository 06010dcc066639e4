// The eFuse configuration version kept in the flash's settings sector.
#include "hw/flash_efuse_version.h"

#include "core/status.h"
#include "hw/flash_sectors.h"
#include "hw/spi_flash.h"

void WriteEfuseVersionToFlash(PMP_ADAPTER Adapter, USHORT efusever) {
  EnableFlashConfiguration(Adapter);
  // The eFuse flow writes without having identified the flash: learn here
  // whether its sectors are protected, or an Atmel part ignores the write.
  UCHAR id[3] = {};
  ULONG idLength = 0;
  FlashReadDID(Adapter, id, &idLength);
  Adapter->SPISectorProtection = FlashMakerProtectsSectors(id[0]);

  UCHAR sector[FLASH_SECTOR_WRITE_BYTES] = {};
  ULONG length = FLASH_SECTOR_BYTES;
  if (GetFlashSectorData(Adapter, EFUSE_VERSION_SECTOR, sector + FLASH_SECTOR_HEADER_BYTES, &length)) {
    sector[FLASH_SECTOR_HEADER_BYTES + EFUSE_VERSION_OFFSET] = static_cast<UCHAR>(efusever & 0xFF);
    sector[FLASH_SECTOR_HEADER_BYTES + EFUSE_VERSION_OFFSET + 1] = static_cast<UCHAR>(efusever >> 8);
    length = FLASH_SECTOR_WRITE_BYTES;
    SetFlashSectorData(Adapter, EFUSE_VERSION_SECTOR, sector, &length);
  }
  DisableFlashConfiguration(Adapter);
}

int ReadEfuseVersionFromFlash(PMP_ADAPTER Adapter) {
  UCHAR page[FLASH_PAGE_BYTES];
  ULONG length = FLASH_PAGE_BYTES;
  if (GetFlashPageData(Adapter, EFUSE_VERSION_SECTOR, 0, page, &length) != STATUS_WORD_SUCCESS) return -1;
  return static_cast<SHORT>(page[EFUSE_VERSION_OFFSET] | (page[EFUSE_VERSION_OFFSET + 1] << 8));
}
