// Making the controller reload its settings from the EEPROM.
#include "eeprom/eeprom_flow.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "platform/platform.h"

void Auto_Load_EEPROM(PMP_ADAPTER Adapter) {
  switch (ModelFacts(Adapter).autoload) {
    case AUTOLOAD_FIXED_WAIT:
      WritePortUchar(Adapter, 0x50, 0x40);
      PlatDelayMs(1000);
      break;
    case AUTOLOAD_7C_FIXED_WAIT:
      WritePortUlong(Adapter, 0x7C, 0x000FFF00);
      WritePortUchar(Adapter, 0x50, 0x40);
      PlatDelayMs(1000);
      break;
    case AUTOLOAD_POLL_DONE:
      WritePortUchar(Adapter, 0x50, 0x60);
      for (int i = 0; i < 100; ++i) {
        PlatDelayMs(50);
        UCHAR value;
        ReadPortUchar(Adapter, 0x50, &value);
        if (!(value & 0x40)) break;
      }
      PlatDelayMs(100);
      break;
  }
  WritePortUchar(Adapter, 0x50, 0);
}
