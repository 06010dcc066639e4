// The SPI flash programming mode: the flash taken over and identified, one
// flash action, the flash handed back and the management firmware resumed.
#pragma once

#include "core/adapter.h"

// The status of the action (core/status.h; 0 when it is done, or for an
// action that is not a flash action).
SHORT PgFlash(PMP_ADAPTER Adapter);

// Whether the action on the command line is one that --verify follows with
// the comparison of the flash and the image: /flash /wr and /flash /updatefw.
bool FlashActionVerifiesAfterWrite(PMP_ADAPTER Adapter);
