// /updatefw: the firmware sectors replaced, the configuration sectors kept
// but for the firmware version and build date in the settings sector.
#include <cstring>

#include "flash/flash_actions.h"
#include "flash/flash_config_table.h"
#include "core/status.h"
#include "flash/flash_image_file.h"
#include "flash/flash_layout.h"
#include "hw/flash_sectors.h"
#include "hw/settings_journal.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

namespace {

SHORT UpdateFailed(PMP_ADAPTER Adapter) {
  PlatPrintf(" Update flash failed !\n");
  return FlashHandBack(Adapter, STATUS_FLASH_UPDATE);
}

BOOLEAN SectorZeroMarked(PMP_ADAPTER Adapter) {
  UCHAR sector[FLASH_SECTOR_BYTES];
  return FlashReadWholeSector(Adapter, FLASH_IMAGE_SECTOR, sector) &&
         memcmp(sector, FLASH_WRITE_MARKER, FLASH_WRITE_MARKER_BYTES) == 0;
}

}  // namespace

SHORT FlashActionUpdateFirmware(PMP_ADAPTER Adapter) {
  if (!FlashImagePresent(Adapter, TRUE)) return FlashHandBack(Adapter, STATUS_FLASH_EMPTY);
  // A full write cut short leaves the marker in sector 0; the update then
  // writes the image's sector 0 last, so the firmware finds its image again.
  BOOLEAN finishWrite = SectorZeroMarked(Adapter);

  FLASH_IMAGE image;
  SHORT status = FlashImageRead(Adapter, &image);
  if (status != STATUS_OK) return FlashHandBack(Adapter, status);
  if (!FlashImageFileSigned(Adapter, &image)) return FlashHandBack(Adapter, STATUS_FILE_NOT_OPENED);

  ULONG total = FlashImageSectorCount(&image);
  // The firmware sectors, with the remainder after them.
  if (image.wholeSectors >= FLASH_FIRMWARE_FIRST_SECTOR)
    FlashPlanSectorWrites(Adapter, FLASH_FIRMWARE_FIRST_SECTOR, total - FLASH_FIRMWARE_FIRST_SECTOR);
  UCHAR sector[FLASH_SECTOR_BYTES];
  for (ULONG i = 0; i < image.wholeSectors; ++i) {
    FlashImageSector(&image, i, sector);
    if (i == FLASH_SETTINGS_SECTOR) {
      UCHAR settings[FLASH_SECTOR_BYTES];
      if (!FlashReadWholeSector(Adapter, i, settings)) return UpdateFailed(Adapter);
      memcpy(settings + FLASH_OFFSET_FW_VERSION, sector + FLASH_OFFSET_FW_VERSION, FLASH_FW_VERSION_BYTES);
      if (!FlashRewriteSettingsSector(Adapter, settings)) return UpdateFailed(Adapter);
    } else if (i >= FLASH_FIRMWARE_FIRST_SECTOR) {
      if (!FlashWriteWholeSector(Adapter, i, sector)) return UpdateFailed(Adapter);
    }
    FlashProgressLine(i, total, FALSE);
  }
  // A remainder that would land on sector 0 or a configuration sector is not
  // firmware: writing it would replace the board's settings.
  if (image.remainder && image.wholeSectors >= FLASH_FIRMWARE_FIRST_SECTOR) {
    FlashImageSector(&image, image.wholeSectors, sector);
    if (!FlashWriteWholeSector(Adapter, image.wholeSectors, sector)) return UpdateFailed(Adapter);
    FlashProgressLine(image.wholeSectors, total, FALSE);
  }
  if (finishWrite && image.wholeSectors > 0) {
    FlashImageSector(&image, FLASH_IMAGE_SECTOR, sector);
    if (!FlashWriteWholeSector(Adapter, FLASH_IMAGE_SECTOR, sector)) return UpdateFailed(Adapter);
  }
  PlatPrintf(" Update flash ok!         \n");
  return STATUS_OK;
}
