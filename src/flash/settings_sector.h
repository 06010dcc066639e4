// Applying the marked items of the flash item table to a sector image.
#pragma once

#include "core/adapter.h"
#include "hw/regs.h"

// With the host-name suffix, the name keeps at most this many characters, so
// that name and suffix fill the 16-byte field at most.
#define FLASH_HOSTNAME_WITH_SUFFIX_MAX 10
#define FLASH_HOSTNAME_SUFFIX_CHARS 6

// The host-name suffix of a node ID in dual IP mode: its bytes 3..5 as
// upper-case hexadecimal, zero-ended.
void NodeIdSuffix(const UCHAR* nodeId, char suffix[FLASH_HOSTNAME_SUFFIX_CHARS + 1]);

// Applies every marked item of the settings sector to the 4096-byte image
// tmpbuf; TRUE when at least one item was applied. The host name gets its
// 6-character suffix when HN_SUFFIX is ON: the management MAC's last three
// bytes in lower case in single IP mode (ipmode 0), NODEID bytes 3..5 in
// upper case in dual IP mode.
BOOLEAN FlashSystemProfileFromCfg(PMP_ADAPTER Adapter, UCHAR* tmpbuf);

// The same for the user-profile sector (no item lives there today).
BOOLEAN FlashUserProfileFromCfg(UCHAR* tmpbuf);

// Whether a settings sector read from the flash holds a board's settings:
// its node ID is a unicast address, neither all zeros nor all ones (an
// erased sector reads all ones).
BOOLEAN SettingsSectorHoldsSettings(const UCHAR* sector);

// The management processor's own MAC address: bytes 0..3 of its register
// OCP_MGMT_NODE_ID_LOW and bytes 0 and 1 of OCP_MGMT_NODE_ID_HIGH.
void ReadManagementNodeId(PMP_ADAPTER Adapter, UCHAR id[NODE_ID_BYTES]);
