// Vital Product Data: the EEPROM 32 bits at a time through configuration space.
#pragma once

#include "core/adapter.h"

void VPDWrite(PMP_ADAPTER Adapter, USHORT reg, ULONG data);
ULONG VPDRead(PMP_ADAPTER Adapter, USHORT reg);
