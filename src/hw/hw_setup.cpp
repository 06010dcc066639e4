// The register fix-up applied right after the chip model is known.
#include "hw/hw_setup.h"

#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"

void SetupHwAfterIdentifyChipType(PMP_ADAPTER Adapter) {
  switch (ModelFacts(Adapter).setup) {
    case SETUP_EPHY7_4800: MP_WritePciEPhyUshort(Adapter, EPHY_G1_FIXUP_REG, EPHY_G1_FIXUP_VALUE); break;
    case SETUP_IO_B0_EE480010: WritePortUlong(Adapter, REG_OCP_DATA, OCP_DATA_G9_FIXUP); break;
    case SETUP_NONE: break;
  }
}
