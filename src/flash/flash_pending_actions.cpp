// Actions that need the flash configuration file and the credential blocks;
// they arrive with those.
#include "flash/flash_actions.h"
#include "platform/platform.h"

namespace {

SHORT NotYet(PMP_ADAPTER Adapter) {
  PlatPrintf("\n This flash action is not available in this build.\n");
  return FlashHandBack(Adapter, 1);
}

}  // namespace

SHORT FlashActionWrite(PMP_ADAPTER Adapter) { return NotYet(Adapter); }
SHORT FlashActionInfo(PMP_ADAPTER Adapter) { return NotYet(Adapter); }
SHORT FlashActionOutputScd(PMP_ADAPTER Adapter) { return NotYet(Adapter); }
SHORT FlashActionChangeKey(PMP_ADAPTER Adapter) { return NotYet(Adapter); }
