// The eFuse configuration version kept in the flash.
#pragma once

#include "core/adapter.h"

// The eFuse configuration version of this program, and where the flash
// keeps it: 16 bits, little-endian, in the settings sector
// (FLASH_SETTINGS_SECTOR).
#define EFUSE_CONFIG_VERSION 1004
#define EFUSE_VERSION_OFFSET 118

// Takes the flash, stores the version in the settings sector (a rewrite
// kept in the settings journal), hands it back. FALSE (after a message)
// when the version could not be stored.
BOOLEAN WriteEfuseVersionToFlash(PMP_ADAPTER Adapter, USHORT efusever);
// The stored version as a signed 16-bit number (erased: -1). The caller
// owns the flash.
int ReadEfuseVersionFromFlash(PMP_ADAPTER Adapter);
