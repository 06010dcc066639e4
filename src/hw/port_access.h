// Controller register access: ports relative to ioaddr (16-bit wrap).
#pragma once

#include "core/adapter.h"

void WritePortUchar(PMP_ADAPTER Adapter, ULONG address, UCHAR value);
void ReadPortUchar(PMP_ADAPTER Adapter, ULONG address, UCHAR* pValue);
void WritePortUshort(PMP_ADAPTER Adapter, ULONG address, USHORT value);
void ReadPortUshort(PMP_ADAPTER Adapter, ULONG address, USHORT* pValue);
void WritePortUlong(PMP_ADAPTER Adapter, ULONG address, ULONG value);
void ReadPortUlong(PMP_ADAPTER Adapter, ULONG address, ULONG* pValue);

// One 32-bit OUT / IN at an absolute port.
void outpdw(USHORT port, ULONG value);
ULONG inpdw(USHORT port);
