// Making the controller reload its settings from the EEPROM.
#include "eeprom/eeprom_flow.h"
#include "hw/port_access.h"
#include "platform/platform.h"

void Auto_Load_EEPROM(PMP_ADAPTER Adapter) {
  GNIC_CHIP_TYPE m = Adapter->GigChipType;
  if (m >= VXP1 && m <= VXP3) {
    WritePortUchar(Adapter, 0x50, 0x40);
    PlatDelayMs(1000);
  } else if (m == VXP4 || m == VXP5) {
    WritePortUlong(Adapter, 0x7C, 0x000FFF00);
    WritePortUchar(Adapter, 0x50, 0x40);
    PlatDelayMs(1000);
  } else {
    WritePortUchar(Adapter, 0x50, 0x60);
    for (int i = 0; i < 100; ++i) {
      PlatDelayMs(50);
      UCHAR value;
      ReadPortUchar(Adapter, 0x50, &value);
      if (!(value & 0x40)) break;
    }
    PlatDelayMs(100);
  }
  WritePortUchar(Adapter, 0x50, 0);
}
