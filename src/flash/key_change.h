// The key change (/changekey /NKEY key): the controller gets its own
// management key, burned into the eFuse, and both flash records are
// re-encrypted with it. Runs inside the flash flow's frame (flash taken over
// and identified); its result is the flow's status.
#pragma once

#include "core/adapter.h"

// 0 when the key was changed (the frame then ends as after any action);
// 3 for an empty key; 19 when a sector cannot be read; 20 when the records
// are not under the current key (a second key change), a record does not
// fit, a write fails, or a stop signal came before the first burn; 52 when
// the eFuse has no room. The key text is Adapter->nkey. The eFuse room and
// both records (they must decrypt with the current key) are checked before
// anything is burned; from the first burn to the last record write the
// change is one write step, which a stop signal does not cut. A change cut
// short after (or in) its burn is completed by the same key: only the cells
// still missing are burned, and only the records not yet under the new key
// are rewritten. The credential block is never shown. The flash is handed
// back on every failure exit except the two record checks ("KEY CAN'T NOT
// CHANGE TWICE!!", "Decrypt credential fail!!!"), which leave it with the
// host.
SHORT FlashChangeKey(PMP_ADAPTER Adapter);
