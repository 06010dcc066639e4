// /dump: every sector of the identified part into the dump file, which is
// replaced only once the whole flash has been read.
#include <string>
#include <vector>

#include "flash/flash_actions.h"
#include "core/status.h"
#include "hw/spi_flash.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

SHORT FlashActionDump(PMP_ADAPTER Adapter) {
  const char* name = Adapter->FlashDefFlaFileName ? Adapter->FlashDefFlaFileName : "";
  std::vector<UCHAR> content(static_cast<size_t>(Adapter->SectorSize) * FLASH_SECTOR_BYTES);
  for (ULONG i = 0; i < Adapter->SectorSize; ++i) {
    if (!FlashReadWholeSector(Adapter, i, content.data() + static_cast<size_t>(i) * FLASH_SECTOR_BYTES)) {
      PlatPrintf(" Program flash read failed !\n");
      return FlashHandBack(Adapter, STATUS_FLASH_READ);
    }
    FlashProgressLine(i, Adapter->SectorSize, TRUE);
  }
  if (!ReplacePrivateFileContent(name, content.data(), content.size())) {
    PlatPrintf(" Flash file %s open error! \n", name);
    return FlashHandBack(Adapter, STATUS_FILE_NOT_OPENED);
  }
  PlatPrintf(" Dump flash ok!               \n");
  return STATUS_OK;
}
