// Chip identification (placeholder until the model table lands).
#include "hw/chip_identify.h"

SHORT CheckMacVersion(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "Unknow Type.");
  return 9;
}
