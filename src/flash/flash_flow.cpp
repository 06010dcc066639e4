// The SPI flash programming mode. Not yet available in this build.
#include "flash/flash_flow.h"

#include "platform/platform.h"

SHORT PgFlash(PMP_ADAPTER) {
  PlatPrintf("\n Flash programming is not available in this build.");
  return 1;
}
