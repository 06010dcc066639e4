// The register fix-up applied right after the chip model is known.
#include "hw/hw_setup.h"

#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"

void SetupHwAfterIdentifyChipType(PMP_ADAPTER Adapter) {
  switch (ModelFacts(Adapter).setup) {
    case SETUP_EPHY7_4800: MP_WritePciEPhyUshort(Adapter, 7, 0x4800); break;
    case SETUP_IO_B0_EE480010: WritePortUlong(Adapter, 0xB0, 0xEE480010); break;
    case SETUP_NONE: break;
  }
}
