// /changekey: the key change runs inside the flow's frame.
#include "flash/flash_actions.h"
#include "flash/key_change.h"

SHORT FlashActionChangeKey(PMP_ADAPTER Adapter) { return FlashChangeKey(Adapter); }
