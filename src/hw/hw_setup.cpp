// The register fix-up applied right after the chip model is known.
#include "hw/hw_setup.h"

#include "hw/port_access.h"
#include "hw/register_windows.h"

void SetupHwAfterIdentifyChipType(PMP_ADAPTER Adapter) {
  switch (Adapter->GigChipType) {
    case VXG1:
    case VXG2:
    case VXG3: MP_WritePciEPhyUshort(Adapter, 7, 0x4800); break;
    case VXG9revA:
    case VXG9revB: WritePortUlong(Adapter, 0xB0, 0xEE480010); break;
    default: break;
  }
}
