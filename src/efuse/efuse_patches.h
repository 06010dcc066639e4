// Model patches appended to the eFuse, and the clearing of records by kind
// (/clrpara) or by what the EEPROM image supplies.
#pragma once

#include "core/adapter.h"

// Appends the model's patch records that the stream does not yet give.
// TRUE when every required patch record is in the array.
BOOLEAN PatchEfuse(PMP_ADAPTER Adapter);
// Voids every record of the kinds selected by the flag word (0x01 GPHY,
// 0x02 EPHY, 0x04 configuration space, 0x08 MAC address, 0x10 Config0-5,
// 0x20 I/O). TRUE when every selected record was voided.
BOOLEAN EfuseClearPara(PMP_ADAPTER Adapter, ULONG ClrPara);
// Voids the records of every item that the EEPROM image supplies.
BOOLEAN EepromClearEfuseContent(PMP_ADAPTER Adapter);
// After an EEPROM write: the patch, then the clearing of what the EEPROM
// now supplies.
BOOLEAN EepromWriteEfusePatch(PMP_ADAPTER Adapter);
