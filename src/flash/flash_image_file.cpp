// Reading the firmware image file.
#include "flash/flash_image_file.h"

#include <cstdio>
#include <cstring>

#include "core/status.h"
#include "flash/flash_layout.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

namespace {

// The bytes the identified part holds; the whole address space when its
// size is not known.
unsigned long FlashCapacity(PMP_ADAPTER Adapter) {
  // Without an identified size the limit is the full 24-bit space, 16777216 bytes.
  if (Adapter->SectorSize == 0) return FLASH_ADDRESS_SPACE_BYTES;
  unsigned long bytes = static_cast<unsigned long>(Adapter->SectorSize) * FLASH_SECTOR_BYTES;
  // 256 sectors give 1048576 bytes; 8192 sectors would give 32 MiB and are cut to 16 MiB.
  return bytes < FLASH_ADDRESS_SPACE_BYTES ? bytes : FLASH_ADDRESS_SPACE_BYTES;
}

}  // namespace

// The part should be identified first, since the size check uses SectorSize. The image is emptied
// at the start and its counts are set only after a full read, so each error return leaves it
// empty.
SHORT FlashImageRead(PMP_ADAPTER Adapter, PFLASH_IMAGE image) {
  const char* name = Adapter->FlashBinFileName ? Adapter->FlashBinFileName : "";
  image->bytes.clear();
  image->wholeSectors = 0;
  image->remainder = 0;
  FILE* file = fopen(name, "rb");
  if (!file) {
    PlatPrintf(" Flash file %s open error! \n", name);
    return STATUS_FILE_NOT_OPENED;
  }
  // The -1 start value lets one test below catch both a failed seek and a failed ftell.
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    PlatPrintf(" Flash file %s read error! \n", name);
    return STATUS_FILE_NOT_OPENED;
  }
  // An image beyond the part would wrap around to its first sectors.
  if (static_cast<unsigned long>(length) > FlashCapacity(Adapter)) {
    fclose(file);
    PlatPrintf(" Flash file %s is larger than the flash! \n", name);
    return STATUS_FILE_NOT_OPENED;
  }
  image->bytes.resize(static_cast<size_t>(length));
  // An empty file skips fread, as the empty vector may have no buffer; it succeeds with zero
  // sectors.
  size_t got = length > 0 ? fread(image->bytes.data(), 1, image->bytes.size(), file) : 0;
  fclose(file);
  if (got != image->bytes.size()) {
    image->bytes.clear();
    PlatPrintf(" Flash file %s read error! \n", name);
    return STATUS_FILE_NOT_OPENED;
  }
  // 10000 bytes give 2 whole sectors and a remainder of 1808.
  image->wholeSectors = static_cast<ULONG>(image->bytes.size() / FLASH_SECTOR_BYTES);
  image->remainder = static_cast<ULONG>(image->bytes.size() % FLASH_SECTOR_BYTES);
  return STATUS_OK;
}

BOOLEAN FlashImageFileSigned(PMP_ADAPTER Adapter, const FLASH_IMAGE* image) {
  UCHAR page0[FLASH_SIGNATURE_MAX] = {};
  memcpy(page0, image->bytes.data(), image->bytes.size() < sizeof page0 ? image->bytes.size() : sizeof page0);
  if (image->bytes.size() >= FLASH_SIGNATURE_MAX && FlashImageSigned(Adapter, page0, FALSE)) return TRUE;
  PlatPrintf(" Flash file %s does not carry the image signature of this board! \n",
             Adapter->FlashBinFileName ? Adapter->FlashBinFileName : "");
  return FALSE;
}

void FlashImageSector(const FLASH_IMAGE* image, ULONG i, UCHAR* sector) {
  // Zeroing first supplies the padding: for 10000 bytes, sector 2 gets 1808 bytes from offset 8192
  // and then zeros.
  memset(sector, 0, FLASH_SECTOR_BYTES);
  size_t from = static_cast<size_t>(i) * FLASH_SECTOR_BYTES;
  // Past the end the sector stays all zero; without this return the unsigned subtraction below
  // would wrap.
  if (from >= image->bytes.size()) return;
  size_t n = image->bytes.size() - from;
  if (n > FLASH_SECTOR_BYTES) n = FLASH_SECTOR_BYTES;
  memcpy(sector, image->bytes.data() + from, n);
}

ULONG FlashImageSectorCount(const FLASH_IMAGE* image) {
  // 10000 bytes count as 3 sectors, 8192 as 2.
  return image->wholeSectors + (image->remainder ? 1 : 0);
}
