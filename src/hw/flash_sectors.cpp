// Flash identification and the sector and page services.
#include "hw/flash_sectors.h"

#include "hw/flash_ownership.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

namespace {

struct FlashMaker {
  UCHAR code;
  const char* text;
  BOOLEAN protectsSectors;  // every sector protected: writes unprotect and protect around themselves
};

const FlashMaker kMakers[] = {
    {.code = 0x1F, .text = "ATMEL\n", .protectsSectors = TRUE},
    {.code = 0x20, .text = "Numonyx\n", .protectsSectors = FALSE},
    {.code = 0xBF, .text = "SST\n", .protectsSectors = FALSE},
    {.code = 0xC2, .text = "MXIC\n", .protectsSectors = FALSE},
    {.code = 0xEF, .text = "Winbond\n", .protectsSectors = FALSE},
};

// Device code = memory type << 8 | capacity; a row matches the bits of its mask.
struct FlashDevice {
  USHORT code;
  USHORT mask;
  const char* text;
  ULONG sectors;  // of 4 KB
};

// The W25X16 row gives 256 sectors like the 8-Mbit parts: the flash flow
// works on the first megabyte of that part only.
const FlashDevice kDevices[] = {
    {.code = 0x0060, .mask = 0xFFFF, .text = " AT25F512A\n", .sectors = 16},
    {.code = 0x4501, .mask = 0xFFFF, .text = " AT26DF081A\n", .sectors = 256},
    {.code = 0x2014, .mask = 0xFFFF, .text = " MX25L805D\n", .sectors = 256},
    {.code = 0x2015, .mask = 0xFFFF, .text = " MX25L1605D\n", .sectors = 512},
    {.code = 0x2016, .mask = 0xFFFF, .text = " MX25L3205D\n", .sectors = 1024},
    {.code = 0x2017, .mask = 0xFFFF, .text = " MX25L6405D\n", .sectors = 2048},
    {.code = 0x3015, .mask = 0xFFFF, .text = " W25X16\n", .sectors = 256},
    {.code = 0x3014, .mask = 0xFFFF, .text = " W25X80A\n", .sectors = 256},
    {.code = 0x7114, .mask = 0xFFFF, .text = " M25PX80\n", .sectors = 256},
    // 0x8E00 and every other code with memory type 0x8E.
    {.code = 0x8E00, .mask = 0xFF00, .text = " SST25VF080B\n", .sectors = 256},
};

const FlashMaker* FindMaker(UCHAR code) {
  for (const FlashMaker& m : kMakers) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

const FlashDevice* FindDevice(USHORT code) {
  for (const FlashDevice& d : kDevices) {
    if ((code & d.mask) == d.code) return &d;
  }
  return nullptr;
}

}  // namespace

BOOLEAN FlashMakerProtectsSectors(UCHAR manufacturer) {
  const FlashMaker* maker = FindMaker(manufacturer);
  return maker ? maker->protectsSectors : FALSE;
}

void FlashLearnSectorProtection(PMP_ADAPTER Adapter) {
  UCHAR id[3] = {};
  ULONG idLength = 0;
  FlashReadDID(Adapter, id, &idLength);
  Adapter->SPISectorProtection = FlashMakerProtectsSectors(id[0]);
}

ULONG GetFlashInfo(PMP_ADAPTER Adapter, UCHAR* buffer, ULONG* bufLength) {
  if (*bufLength < 4) {
    *bufLength = 4;
    return STATUS_WORD_BUFFER_TOO_SMALL;
  }
  *bufLength = 4;
  if (!buffer) return STATUS_WORD_SUCCESS;
  ULONG idLength = 0;
  if (!FlashReadDID(Adapter, buffer, &idLength)) return STATUS_WORD_FAILURE;

  const FlashMaker* maker = FindMaker(buffer[0]);
  PlatPrintf(" Flash Manufacturer: %s", maker ? maker->text : "Unknown Manufacturer\n");
  if (maker && maker->protectsSectors) Adapter->SPISectorProtection = 1;

  USHORT code = static_cast<USHORT>((buffer[1] << 8) | buffer[2]);
  const FlashDevice* device = FindDevice(code);
  PlatPrintf(" Device Code : %04X     Flash ID: %s", code, device ? device->text : "Unknown Device\n");
  Adapter->SectorSize = device ? device->sectors : 0;
  if (!device && !maker) return STATUS_WORD_FAILURE;
  PlatPrintf("\n");
  return STATUS_WORD_SUCCESS;
}

BOOLEAN EnableFlashConfiguration(PMP_ADAPTER Adapter) {
  FlashConfigEnable(Adapter);
  return TRUE;
}

BOOLEAN DisableFlashConfiguration(PMP_ADAPTER Adapter) {
  FlashConfigDisable(Adapter);
  return TRUE;
}

BOOLEAN GetFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufferLength) {
  if (*bufferLength < FLASH_SECTOR_BYTES) {
    *bufferLength = FLASH_SECTOR_BYTES;
    return FALSE;
  }
  if (!buffer) {
    *bufferLength = FLASH_SECTOR_BYTES;
    return TRUE;
  }
  return FlashReadSector(Adapter, sectorNo, buffer, bufferLength);
}

BOOLEAN SetFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufferLength) {
  // The length counts the header; outside these bounds it would wrap below
  // zero or run past the sector.
  if (!buffer || *bufferLength < FLASH_SECTOR_HEADER_BYTES || *bufferLength > FLASH_SECTOR_WRITE_BYTES) return FALSE;
  PlatWriteStep step;  // unprotect, write and protect again
  if (!step.begun()) return FALSE;
  if (Adapter->SPISectorProtection) {
    FlashWriteEnable(Adapter);
    FlashUnprotectSector(Adapter, sectorNo);
  }
  *bufferLength -= FLASH_SECTOR_HEADER_BYTES;
  BOOLEAN done = FlashWriteSector(Adapter, sectorNo, buffer + FLASH_SECTOR_HEADER_BYTES, bufferLength);
  if (Adapter->SPISectorProtection) {
    FlashWriteEnable(Adapter);
    FlashProtectSector(Adapter, sectorNo);
  }
  return done;
}

ULONG GetFlashPageData(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* pageData, ULONG* pageLength) {
  if (*pageLength < FLASH_PAGE_BYTES) {
    *pageLength = FLASH_PAGE_BYTES;
    return STATUS_WORD_BUFFER_TOO_SMALL;
  }
  *pageLength = FLASH_PAGE_BYTES;
  if (!pageData) return STATUS_WORD_SUCCESS;
  return FlashReadPage(Adapter, sectorNo, pageNo, pageData, pageLength) ? STATUS_WORD_SUCCESS : STATUS_WORD_FAILURE;
}

BOOLEAN EraseFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo) { return FlashEraseSector(Adapter, sectorNo); }
