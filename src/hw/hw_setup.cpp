// The register fix-up applied right after the chip model is known.
#include "hw/hw_setup.h"

#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"

void SetupHwAfterIdentifyChipType(PMP_ADAPTER Adapter) {
  switch (Adapter->GigChipType) {
    case VXG1:
    case VXG2:
    case VXG3: MP_WritePciEPhyUshort(Adapter, EPHY_G1_FIXUP_REG, EPHY_G1_FIXUP_VALUE); break;
    case VXG9revA:
    case VXG9revB: WritePortUlong(Adapter, REG_OCP_DATA, OCP_DATA_G9_FIXUP); break;
    default: break;
  }
}
