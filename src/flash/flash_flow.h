// The SPI flash programming mode: the flash taken over and identified, one
// flash action, the flash handed back and the management firmware resumed.
#pragma once

#include "core/adapter.h"

// Results of PgFlash (0: the action is done). The values are the exit codes.
enum FlashFlowStatus : SHORT {
  FLASH_OK = 0,
  FLASH_VERIFY_READ_FAILED = 1,     // also: the configuration file cannot be advanced
  FLASH_SECTOR_OUT_OF_RANGE = 3,    // /er beyond the identified part
  FLASH_FILE_ERROR = 5,             // image or dump file: open, read, size
  FLASH_IMAGE_EMPTY = 17,           // no image signature in sector 0
  FLASH_EFUSE_VERSION_UNKNOWN = 18,
  FLASH_READ_FAILED = 19,
  FLASH_CREDENTIAL_FAILED = 20,
  FLASH_VERIFY_MISMATCH = 21,
  FLASH_UPDATE_FAILED = 22,
  FLASH_PROGRAM_FAILED = 23,        // also: the flash part was not identified
  FLASH_KEY_EFUSE_SPACE = 52,
  FLASH_NO_SETTINGS_ITEM = 55,
  FLASH_EFUSE_VERSION_OLD = 59,
  FLASH_SCD_FILE_ERROR = 65,
};

SHORT PgFlash(PMP_ADAPTER Adapter);
