// The key change (/changekey /NKEY key): the controller gets its own
// management key, burned into the eFuse, and both flash records are
// re-encrypted with it. Runs inside the flash flow's frame (flash taken over
// and identified); its result is the flow's status.
#pragma once

#include "core/adapter.h"

// 0 when the key was changed (the frame then ends as after any action);
// 3 for an empty key; 19 when a sector cannot be read; 20 when the records
// are not under the current key (a second key change), a record does not
// fit or a write fails; 52 when the eFuse has no room. The key text is
// Adapter->nkey. Before anything is burned, both records are checked to
// decrypt with the current key.
SHORT FlashChangeKey(PMP_ADAPTER Adapter);
