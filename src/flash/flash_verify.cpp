// /verify: sector 0 and the firmware sectors compared with the image file;
// the configuration sectors 1..15 are the board's own and not compared.
#include "flash/flash_actions.h"
#include "core/status.h"
#include "flash/flash_image_file.h"
#include "flash/flash_layout.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

// Loads the image file first, then walks its whole sectors in ascending order and stops at the
// first byte that differs from the flash. Sectors left out of the comparison still advance the
// progress line. A partly filled last sector is handled after the loop. Every failure leaves
// through FlashHandBack with its status, while success returns STATUS_OK without that call.
SHORT FlashActionVerify(PMP_ADAPTER Adapter) {
  FLASH_IMAGE image;
  SHORT status = FlashImageRead(Adapter, &image);
  if (status != STATUS_OK) return FlashHandBack(Adapter, status);

  ULONG total = FlashImageSectorCount(&image);
  UCHAR expected[FLASH_SECTOR_BYTES];
  UCHAR actual[FLASH_SECTOR_BYTES];
  for (ULONG i = 0; i < image.wholeSectors; ++i) {
    if (i == FLASH_IMAGE_SECTOR || i > FLASH_CONFIG_LAST_SECTOR) {
      if (!FlashReadWholeSector(Adapter, i, actual)) {
        PlatPrintf(" Verify flash failed !\n");
        return FlashHandBack(Adapter, STATUS_FAILED);
      }
      FlashImageSector(&image, i, expected);
      // A result below the length is the offset of the first unequal byte; a result equal to the
      // length means the sectors match.
      ULONG k = FlashFirstDifference(expected, actual, FLASH_SECTOR_BYTES);
      if (k < FLASH_SECTOR_BYTES) {
        PlatPrintf(" Verify flash sector %ld offset %ld failed!\n", static_cast<long>(i), static_cast<long>(k));
        return FlashHandBack(Adapter, STATUS_FLASH_VERIFY);
      }
    }
    FlashProgressLine(i, total, FALSE);
  }
  if (image.remainder) {
    ULONG n = image.wholeSectors;
    if (!FlashReadWholeSector(Adapter, n, actual)) {
      PlatPrintf(" Verify flash failed !\n");
      return FlashHandBack(Adapter, STATUS_FLASH_VERIFY);
    }
    FlashImageSector(&image, n, expected);
    // Only the bytes the file supplies count: with a remainder of 100, offsets 0 to 99 are
    // compared.
    ULONG k = FlashFirstDifference(expected, actual, image.remainder);
    if (k < image.remainder) {
      PlatPrintf(" Verify flash sector %ld offset %ld failed !\n", static_cast<long>(n), static_cast<long>(k));
      return FlashHandBack(Adapter, STATUS_FLASH_VERIFY);
    }
    FlashProgressLine(n, total, FALSE);
  }
  PlatPrintf(" Flash verify ok!         \n");
  return STATUS_OK;
}
