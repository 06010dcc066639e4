// Model patches, parameter clearing and the eFuse side of an EEPROM write.
#pragma once

#include "frame/adapter.h"

BOOLEAN PatchEfuse(PMP_ADAPTER Adapter);
BOOLEAN EfuseClearPara(PMP_ADAPTER Adapter, ULONG ClrPara);
BOOLEAN EepromClearEfuseContent(PMP_ADAPTER Adapter);
BOOLEAN EepromWriteEfusePatch(PMP_ADAPTER Adapter);
