// The EEPROM programming mode (placeholder until the flow lands).
#include "eeprom/eeprom_flow.h"

#include "platform/platform.h"

SHORT PgEeprom(PMP_ADAPTER) {
  PlatPrintf("\n Use EEPROM");
  PlatPrintf("\n EEPROM programming is not available in this build.");
  return 1;
}
void WritetoEEPROM_SC(PMP_ADAPTER) {}
void Verify_EEPROM_SC(PMP_ADAPTER, USHORT) {}
