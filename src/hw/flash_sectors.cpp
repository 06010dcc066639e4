// Flash identification and the sector and page services.
#include "hw/flash_sectors.h"

#include "hw/flash_ownership.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

namespace {

// Matches the JEDEC id read from the flash chip against two tables and offers sector and page
// reads, writes and erases on top of the lower-level flash commands. GetFlashInfo leaves two
// results in the adapter: SectorSize, and SPISectorProtection, which SetFlashSectorData later
// consults to decide whether to lift protection around a write. The buffer functions check the
// length first and the pointer second, so a caller can ask for the needed size with a null buffer.
// Identification, or another setter of SPISectorProtection, therefore has to come before the first
// sector write.
struct FlashMaker {
  UCHAR code;
  // Carries its own newline because it is printed as it stands; the fallback text for an unknown
  // maker does the same.
  const char* text;
  BOOLEAN protectsSectors;  // every sector protected: writes unprotect and protect around themselves
};

// Searched by the first id byte. Only a row with protectsSectors TRUE makes sector writes send the
// extra unprotect and protect commands.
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
  ULONG sectors;       // of 4 KB
  ULONG eraseSectors;  // of the largest erase the part has: 16 for the 64 KB block erase 0xD8, else 1
};

const ULONG kBlockErase = FLASH_BLOCK_SECTORS;

// The W25X16 row gives 256 sectors like the 8-Mbit parts: the flash flow
// works on the first megabyte of that part only. The AT25F512A's largest
// erase is 32 KB, not the 64 KB block erase: it erases sector by sector.
const FlashDevice kDevices[] = {
    {.code = 0x0060, .mask = 0xFFFF, .text = " AT25F512A\n", .sectors = 16, .eraseSectors = 1},
    {.code = 0x4501, .mask = 0xFFFF, .text = " AT26DF081A\n", .sectors = 256, .eraseSectors = kBlockErase},
    {.code = 0x2014, .mask = 0xFFFF, .text = " MX25L805D\n", .sectors = 256, .eraseSectors = kBlockErase},
    {.code = 0x2015, .mask = 0xFFFF, .text = " MX25L1605D\n", .sectors = 512, .eraseSectors = kBlockErase},
    {.code = 0x2016, .mask = 0xFFFF, .text = " MX25L3205D\n", .sectors = 1024, .eraseSectors = kBlockErase},
    {.code = 0x2017, .mask = 0xFFFF, .text = " MX25L6405D\n", .sectors = 2048, .eraseSectors = kBlockErase},
    {.code = 0x3015, .mask = 0xFFFF, .text = " W25X16\n", .sectors = 256, .eraseSectors = kBlockErase},
    {.code = 0x3014, .mask = 0xFFFF, .text = " W25X80A\n", .sectors = 256, .eraseSectors = kBlockErase},
    {.code = 0x7114, .mask = 0xFFFF, .text = " M25PX80\n", .sectors = 256, .eraseSectors = kBlockErase},
    // 0x8E00 and every other code with memory type 0x8E.
    {.code = 0x8E00, .mask = 0xFF00, .text = " SST25VF080B\n", .sectors = 256, .eraseSectors = kBlockErase},
};

// Returns a pointer into the static table, or null for an unlisted code; callers have to handle
// the null.
const FlashMaker* FindMaker(UCHAR code) {
  for (const FlashMaker& m : kMakers) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

const FlashDevice* FindDevice(USHORT code) {
  for (const FlashDevice& d : kDevices) {
    // The first matching row wins, so a masked row belongs after any exact row it would cover.
    // Example: 0x8E25 & 0xFF00 is 0x8E00, which selects the SST25VF080B row.
    if ((code & d.mask) == d.code) return &d;
  }
  return nullptr;
}

}  // namespace

BOOLEAN FlashMakerProtectsSectors(UCHAR manufacturer) {
  const FlashMaker* maker = FindMaker(manufacturer);
  // An unlisted maker counts as unprotected, so writes to such a part go out without the unprotect
  // step.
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
  Adapter->FlashEraseSectors = device ? device->eraseSectors : 1;
  if (!device && !maker) return STATUS_WORD_FAILURE;
  PlatPrintf("\n");
  return STATUS_WORD_SUCCESS;
}

BOOLEAN EnableFlashConfiguration(PMP_ADAPTER Adapter) {
  Adapter->FlashPlan = FLASH_WRITE_PLAN{};
  FlashConfigEnable(Adapter);
  return TRUE;
}

BOOLEAN DisableFlashConfiguration(PMP_ADAPTER Adapter) {
  Adapter->FlashPlan = FLASH_WRITE_PLAN{};
  FlashConfigDisable(Adapter);
  return TRUE;
}

void FlashPlanSectorWrites(PMP_ADAPTER Adapter, ULONG first, ULONG count) {
  Adapter->FlashPlan = FLASH_WRITE_PLAN{};
  Adapter->FlashPlan.First = first;
  Adapter->FlashPlan.End = first + count;
}

namespace {

// How the data-sheet timing readies a sector for its write.
enum class SectorPrep { kEraseSector, kEraseBlock, kBlank };

SectorPrep PrepareSector(PMP_ADAPTER Adapter, ULONG sectorNo) {
  FLASH_WRITE_PLAN& plan = Adapter->FlashPlan;
  const ULONG per = Adapter->FlashEraseSectors;
  if (per <= 1 || sectorNo < plan.First || sectorNo >= plan.End) return SectorPrep::kEraseSector;
  const ULONG block = sectorNo / per;
  const ULONG bit = 1UL << (sectorNo % per);
  if (plan.BlockErased && block == plan.ErasedBlock) {
    if (!(plan.BlankSectors & bit)) return SectorPrep::kEraseSector;  // written since the erase
    plan.BlankSectors &= ~bit;
    return SectorPrep::kBlank;
  }
  // Only a block that is rewritten whole, and none of whose sectors was
  // written under the plan: blocks go in rising order, a later write to an
  // earlier block erases its sector alone.
  const bool whole = block * per >= plan.First && (block + 1) * per <= plan.End;
  if (!whole || (plan.BlockErased && block < plan.ErasedBlock)) return SectorPrep::kEraseSector;
  plan.BlockErased = TRUE;
  plan.ErasedBlock = block;
  plan.BlankSectors = ((1UL << per) - 1) & ~bit;
  return SectorPrep::kEraseBlock;
}

// The sector erased as the timing has it, then programmed.
BOOLEAN WriteSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* data, ULONG* length) {
  if (Adapter->FlashTiming != FlashTimingDatasheet || *length > FLASH_SECTOR_BYTES)
    return FlashWriteSector(Adapter, sectorNo, data, length);
  switch (PrepareSector(Adapter, sectorNo)) {
    case SectorPrep::kBlank:
      return FlashProgramSector(Adapter, sectorNo, data, length);
    case SectorPrep::kEraseBlock:
      if (!FlashEraseBlock(Adapter, sectorNo)) {
        Adapter->FlashPlan.BlankSectors = 0;  // what the failed erase left is not known
        return FALSE;
      }
      return FlashProgramSector(Adapter, sectorNo, data, length);
    case SectorPrep::kEraseSector:
      break;
  }
  return FlashWriteSector(Adapter, sectorNo, data, length);
}

}  // namespace

BOOLEAN GetFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufferLength) {
  // A short buffer is refused before the null test, so a size query needs a null buffer together
  // with a length of at least 4096.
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
  BOOLEAN done = WriteSector(Adapter, sectorNo, buffer + FLASH_SECTOR_HEADER_BYTES, bufferLength);
  if (Adapter->SPISectorProtection) {
    FlashWriteEnable(Adapter);
    FlashProtectSector(Adapter, sectorNo);
  }
  return done;
}

// Works like the sector read but reports status words, which tell a short buffer from a failed
// read. A null pageData with a sufficient length only reports the page size.
ULONG GetFlashPageData(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* pageData, ULONG* pageLength) {
  if (*pageLength < FLASH_PAGE_BYTES) {
    *pageLength = FLASH_PAGE_BYTES;
    return STATUS_WORD_BUFFER_TOO_SMALL;
  }
  *pageLength = FLASH_PAGE_BYTES;
  if (!pageData) return STATUS_WORD_SUCCESS;
  return FlashReadPage(Adapter, sectorNo, pageNo, pageData, pageLength) ? STATUS_WORD_SUCCESS : STATUS_WORD_FAILURE;
}

// Sends no unprotect command of its own, unlike SetFlashSectorData.
BOOLEAN EraseFlashSectorData(PMP_ADAPTER Adapter, ULONG sectorNo) { return FlashEraseSector(Adapter, sectorNo); }
