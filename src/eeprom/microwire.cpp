// Three-wire EEPROM driver (placeholder until the drivers land).
#include "eeprom/microwire.h"

USHORT ReadEEpromSC(PMP_ADAPTER, USHORT) { return 0xFFFF; }
void WriteEEpromSC(PMP_ADAPTER, USHORT, USHORT) {}
USHORT GetChecksumFromEEPROM(PMP_ADAPTER, USHORT) { return 0; }
