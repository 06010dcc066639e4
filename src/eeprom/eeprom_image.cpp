// The EEPROM image (placeholder until the drivers land).
#include "eeprom/eeprom_image.h"

USHORT ReadEEpromUshort(PMP_ADAPTER, USHORT) { return 0xFFFF; }
USHORT GetChecksumFromTable(PMP_ADAPTER) { return 0; }
