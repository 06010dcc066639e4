// Sector helpers shared by the flash actions.
#include <cstring>
#include <vector>

#include "flash/flash_actions.h"
#include "core/status.h"
#include "flash/flash_config_table.h"
#include "flash/flash_layout.h"
#include "flash/settings_sector.h"
#include "identity/identity.h"
#include "hw/flash_sectors.h"
#include "hw/mgmt_cpu.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"

BOOLEAN FlashHeldNodeId(PMP_ADAPTER Adapter, UCHAR* nodeId) {
  UCHAR page[FLASH_PAGE_BYTES];
  ULONG length = sizeof page;
  if (GetFlashPageData(Adapter, FLASH_IMAGE_SECTOR, 0, page, &length) != STATUS_WORD_SUCCESS ||
      !FlashImageSigned(Adapter, page, FALSE))
    return FALSE;
  UCHAR settings[FLASH_SECTOR_BYTES];
  if (!FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, settings) || !SettingsSectorHoldsSettings(settings))
    return FALSE;
  memcpy(nodeId, settings + FLASH_OFFSET_NODEID, NODE_ID_BYTES);
  return TRUE;
}

void FlashNoteBoardAfter(PMP_ADAPTER Adapter) {
  if (!Adapter->NoteBoardAfter || Adapter->SectorSize == 0) return;
  Adapter->IdentityAfter = RUN_IDENTITY{};
  UCHAR settings[FLASH_SECTOR_BYTES];
  if (FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, settings) && SettingsSectorHoldsSettings(settings))
    NoteRunIdentity(&Adapter->IdentityAfter, settings + FLASH_OFFSET_NODEID, nullptr);
}

SHORT FlashHandBack(PMP_ADAPTER Adapter, SHORT status) {
  FlashNoteBoardAfter(Adapter);
  DisableFlashConfiguration(Adapter);
  return status;
}

SHORT FlashDoneWith(PMP_ADAPTER Adapter, SHORT status) {
  FlashNoteBoardAfter(Adapter);
  DisableFlashConfiguration(Adapter);
  WriteOOBSystemState(Adapter);
  return status;
}

void FlashProgressLine(ULONG i, ULONG total, BOOLEAN dump) {
  static const char kSpinner[] = {'/', '-', '\\'};
  // i counts from 0, so sector 127 of 256 shows 50 and the last shows 100; a total of 0 skips the
  // division.
  int percent = total ? static_cast<int>((static_cast<unsigned long long>(i) + 1) * 100 / total) : 100;
  PlatPrintf(dump ? " %c Proceeding.....%2d.0%% \r" : " %c Proceeding.....%2d.0%%\r", kSpinner[i % 3], percent);
}

BOOLEAN FlashReadWholeSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* data) {
  ULONG length = FLASH_SECTOR_BYTES;
  // A short read counts as a failure.
  return GetFlashSectorData(Adapter, sectorNo, data, &length) && length == FLASH_SECTOR_BYTES;
}

BOOLEAN FlashWriteWholeSector(PMP_ADAPTER Adapter, ULONG sectorNo, const UCHAR* data) {
  UCHAR buffer[FLASH_SECTOR_WRITE_BYTES] = {};
  // The sector write expects room for a header in front of the data.
  memcpy(buffer + FLASH_SECTOR_HEADER_BYTES, data, FLASH_SECTOR_BYTES);
  ULONG length = FLASH_SECTOR_WRITE_BYTES;
  return SetFlashSectorData(Adapter, sectorNo, buffer, &length);
}

ULONG FlashFirstDifference(const UCHAR* a, const UCHAR* b, ULONG n) {
  ULONG k = 0;
  while (k < n && a[k] == b[k]) ++k;
  // Equal buffers give n, which is not a valid index.
  return k;
}

BOOLEAN FlashImagePresent(PMP_ADAPTER Adapter, BOOLEAN acceptMarker) {
  UCHAR page[FLASH_PAGE_BYTES];
  ULONG length = sizeof page;
  // A failed page read ends in the same message as a missing signature.
  if (GetFlashPageData(Adapter, FLASH_IMAGE_SECTOR, 0, page, &length) == STATUS_WORD_SUCCESS &&
      FlashImageSigned(Adapter, page, acceptMarker))
    return TRUE;
  PlatPrintf(" Flash configuration is empty. Please use /wr option to write flash! \n");
  return FALSE;
}
