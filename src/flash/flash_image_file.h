// The firmware image file (FlashBinFileName): read whole before the flash is
// touched, so that a file that cannot be read, or does not fit the flash,
// changes nothing.
#pragma once

#include <vector>

#include "core/adapter.h"

// 24-bit flash addresses: no part can hold more.
#define FLASH_ADDRESS_SPACE_BYTES (1UL << 24)

typedef struct _FLASH_IMAGE {
  std::vector<UCHAR> bytes;
  ULONG wholeSectors;  // length / 4096
  ULONG remainder;     // length % 4096
} FLASH_IMAGE, *PFLASH_IMAGE;

// Reads FlashBinFileName. 0; STATUS_FILE_NOT_OPENED after " Flash file %s open
// error! \n" when it cannot be opened, or after a message naming the file
// when it cannot be read whole or is larger than the identified flash.
SHORT FlashImageRead(PMP_ADAPTER Adapter, PFLASH_IMAGE image);

// Whether the image starts with the image signature of the board's revision
// (the one its firmware looks for); otherwise prints why the file is refused.
BOOLEAN FlashImageFileSigned(PMP_ADAPTER Adapter, const FLASH_IMAGE* image);

// Sector i of the image into sector (4096 bytes): a whole sector, or for
// i == wholeSectors the remainder followed by zeros.
void FlashImageSector(const FLASH_IMAGE* image, ULONG i, UCHAR* sector);

// Sectors the image covers (the remainder counts as one).
ULONG FlashImageSectorCount(const FLASH_IMAGE* image);
