// The EEPROM image (placeholder until the drivers land).
#include "eeprom/eeprom_image.h"

UCHAR CheckEepromType(PMP_ADAPTER) { return 1; }
void DisplayEepromType(PMP_ADAPTER) {}
USHORT ReadEEpromUshort(PMP_ADAPTER, USHORT) { return 0xFFFF; }
void WriteEEpromUshort(PMP_ADAPTER, USHORT, USHORT) {}
SHORT SetEepromTableFromNic(PMP_ADAPTER) { return 0; }
void ModifyEepromTable(PMP_ADAPTER) {}
USHORT GetChecksumFromTable(PMP_ADAPTER) { return 0; }
void ReCalcEEPROMChecksum(PMP_ADAPTER) {}
