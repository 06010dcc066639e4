// The hardware half of a key change: the new key burned into the eFuse as
// autoload records that load the management processor's key registers at
// every power-up, loaded into those registers now, and announced to the
// firmware. The flash records are the caller's (KeyChangePrepare first).
#pragma once

#include <cstddef>

#include "core/adapter.h"
#include "core/status.h"

// Whether the eFuse still has room for the key groups: the autoload records
// must end at or before offset 0x80 and every cell from their end to 0xBB
// must be blank. Otherwise prints "efuseoffset%x\n" with the end (or the
// first cell in use) and returns FALSE; nothing is burned.
BOOLEAN KeyChangeEfuseHasRoom(PMP_ADAPTER Adapter);

// Pads the record stream to 0x80, burns the five groups, loads the key
// registers and tells the firmware (waits 10 s in all). 0; 52 when the eFuse
// has no room (nothing burned); 20 when a burn does not take.
SHORT KeyChangeBurnKey(PMP_ADAPTER Adapter, const char* keyText, size_t length);
