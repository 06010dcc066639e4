// Making the controller reload its settings from the EEPROM.
#include "eeprom/eeprom_flow.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

void Auto_Load_EEPROM(PMP_ADAPTER Adapter) {
  switch (ModelFacts(Adapter).autoload) {
    case AUTOLOAD_FIXED_WAIT:
      WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_AUTOLOAD);
      PlatDelayMs(1000);
      break;
    case AUTOLOAD_7C_FIXED_WAIT:
      WritePortUlong(Adapter, REG_OCP_KICK, OCP_KICK_P4_AUTOLOAD);
      WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_AUTOLOAD);
      PlatDelayMs(1000);
      break;
    case AUTOLOAD_POLL_DONE:
      WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_AUTOLOAD_PCIE);
      // Polls up to 100 times at 50 ms, about five seconds, for the busy bit to clear; if it stays
      // set, the code goes on without reporting it.
      for (int i = 0; i < 100; ++i) {
        PlatDelayMs(50);
        UCHAR value;
        ReadPortUchar(Adapter, REG_EEPROM_CMD, &value);
        if (!(value & EECMD_AUTOLOAD_BUSY)) break;
      }
      PlatDelayMs(100);
      break;
  }
  // Must follow the waits above, since it takes the command register out of autoload mode.
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
}
