// /rd and /er: one sector printed or erased.
#include "flash/flash_actions.h"
#include "core/status.h"
#include "hw/flash_sectors.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

namespace {

// The part is known only now: a sector beyond it would wrap to another.
bool SectorInRange(PMP_ADAPTER Adapter) {
  if (Adapter->SectorNo < Adapter->SectorSize) return true;
  PlatPrintf(" Sector out of range !\n");
  return false;
}

}  // namespace

SHORT FlashActionReadSector(PMP_ADAPTER Adapter) {
  if (!SectorInRange(Adapter)) return FlashHandBack(Adapter, STATUS_BAD_OPERAND);
  UCHAR page[FLASH_PAGE_BYTES];
  for (ULONG p = 0; p < FLASH_PAGES_PER_SECTOR; ++p) {
    ULONG length = sizeof page;
    GetFlashPageData(Adapter, Adapter->SectorNo, p, page, &length);
    for (ULONG line = 0; line < FLASH_PAGE_BYTES / 16; ++line) {
      for (ULONG b = 0; b < 16; ++b) PlatPrintf("%02x ", page[line * 16 + b]);
      PlatPrintf("\n");
    }
  }
  return STATUS_OK;
}

SHORT FlashActionEraseSector(PMP_ADAPTER Adapter) {
  if (!SectorInRange(Adapter)) return FlashHandBack(Adapter, STATUS_BAD_OPERAND);
  // Parts that protect every sector ignore an erase of a protected one, so
  // the erase is wrapped like a sector write.
  if (Adapter->SPISectorProtection) {
    FlashWriteEnable(Adapter);
    FlashUnprotectSector(Adapter, Adapter->SectorNo);
  }
  BOOLEAN erased = EraseFlashSectorData(Adapter, Adapter->SectorNo);
  if (Adapter->SPISectorProtection) {
    FlashWriteEnable(Adapter);
    FlashProtectSector(Adapter, Adapter->SectorNo);
  }
  if (!erased) {
    PlatPrintf(" Sector %d erase failed! \n", static_cast<int>(Adapter->SectorNo));
    return FlashHandBack(Adapter, STATUS_FLASH_PROGRAM);
  }
  PlatPrintf(" Sector %d erase ok! \n", static_cast<int>(Adapter->SectorNo));
  return STATUS_OK;
}
