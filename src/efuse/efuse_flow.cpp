// The eFuse programming mode. Not yet available in this build.
#include "efuse/efuse_flow.h"

#include "platform/platform.h"

SHORT PgEfuse(PMP_ADAPTER) {
  PlatPrintf("\n eFuse programming is not available in this build.");
  return 1;
}
