// The hardware half of a key change: the new key burned into the eFuse as
// autoload records that load the management processor's key registers at
// every power-up, loaded into those registers now, and announced to the
// firmware. The flash records are the caller's (KeyChangePrepare first).
#pragma once

#include <cstddef>

#include "core/adapter.h"
#include "core/status.h"
#include "crypto/key_change.h"

// The five eFuse groups that load the key registers (KeyChangeRegisters) at
// every power-up, group g at bytes 12 g: 9C B0 v0 v1 v2 v3 9C B4 a F0 00 80
// (OCP register a := v).
void KeyChangeEfuseGroups(const char* keyText, size_t length,
                          UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES]);

// What the eFuse holds where the key groups go (0x80..0xBB), for one key.
enum KeyChangeEfuse {
  KEY_EFUSE_FREE = 0,  // room for the groups: the records end at or before 0x80, the cells behind are blank
  KEY_EFUSE_BEGUN,     // this key's burn was cut short: every cell is this key's byte or can still become it
  KEY_EFUSE_BURNED,    // this key's groups, whole
  KEY_EFUSE_IN_USE,    // anything else: records beyond 0x80, another key
};

// Looks at the cells without burning anything. KEY_EFUSE_IN_USE prints
// "efuseoffset%x\n" with the end of the records (or the first cell in use).
KeyChangeEfuse KeyChangeEfuseState(PMP_ADAPTER Adapter, const char* keyText, size_t length);

// Whether the eFuse still has room for the key groups (KEY_EFUSE_FREE);
// otherwise prints "efuseoffset%x\n" as above and returns FALSE.
BOOLEAN KeyChangeEfuseHasRoom(PMP_ADAPTER Adapter);

// Pads the record stream to 0x80 and burns the five groups (on a burn cut
// short, only the cells it left), loads the key registers and tells the
// firmware (waits 10 s in all). With the groups already whole nothing is
// burned: the registers are loaded and the firmware told again. 0; 52 when
// the eFuse has no room for this key (nothing burned); 20 when a burn does
// not take.
SHORT KeyChangeBurnKey(PMP_ADAPTER Adapter, const char* keyText, size_t length);
