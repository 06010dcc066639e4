// Applying the marked items of the flash item table to a sector image.
#pragma once

#include "core/adapter.h"

// With the host-name suffix, the name keeps at most this many characters, so
// that name and suffix fill the 16-byte field at most.
#define FLASH_HOSTNAME_WITH_SUFFIX_MAX 10

// Applies every marked item of the settings sector to the 4096-byte image
// tmpbuf; TRUE when at least one item was applied. The host name gets its
// 6-character suffix when HN_SUFFIX is ON: the management MAC's last three
// bytes in lower case in single IP mode (ipmode 0), NODEID bytes 3..5 in
// upper case in dual IP mode.
BOOLEAN FlashSystemProfileFromCfg(PMP_ADAPTER Adapter, UCHAR* tmpbuf);

// The same for the user-profile sector (no item lives there today).
BOOLEAN FlashUserProfileFromCfg(UCHAR* tmpbuf);

// The last three bytes of the management processor's MAC address: byte 3 of
// its register 0x000 and bytes 0 and 1 of register 0x004.
void ReadManagementMacTail(PMP_ADAPTER Adapter, UCHAR tail[3]);
