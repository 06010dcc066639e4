// The EEPROM image: kind detection, word access, fix-ups and checksum.
#pragma once

#include "core/adapter.h"

#define EEPROM_SIGNATURE 0x6E37

UCHAR CheckEepromType(PMP_ADAPTER Adapter);
// For the kind in EEPROMType: the pins reset (Microwire parts), the table
// size, address size and command register. False for an unknown kind.
bool PrepareEepromAccess(PMP_ADAPTER Adapter);
void DisplayEepromType(PMP_ADAPTER Adapter);
USHORT ReadEEpromUshort(PMP_ADAPTER Adapter, USHORT reg);
void WriteEEpromUshort(PMP_ADAPTER Adapter, USHORT reg, USHORT data);
SHORT SetEepromTableFromNic(PMP_ADAPTER Adapter);
void ModifyEepromTable(PMP_ADAPTER Adapter);
USHORT GetChecksumFromTable(PMP_ADAPTER Adapter);
void ReCalcEEPROMChecksum(PMP_ADAPTER Adapter);
