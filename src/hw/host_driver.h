// The host-driver interface selected by WinPg2. This build offers it empty:
// WinPg2 is never set, so direct port access is always taken.
#pragma once

#include "core/adapter.h"

UCHAR GetAdapterBus(int index);
UCHAR GetAdapterDev(int index);
UCHAR GetAdapterFun(int index);
UCHAR GetAdapterIrq(int index);
USHORT GetAdapterIoBase(int index);
ULONG GetAdapterTcrValue(int index);
ULONG GetAdapterRcrValue(int index);
ULONG GetAdapterDeviceId(int index);
ULONG GetAdapterRevisionID(int index);
void OpenAdapter(int index);
void CloseAdapter(void);
void WinPgInitAdapter(UCHAR* byAdapterCnt);
void WinPgWriteEfuse(USHORT reg, UCHAR data);
UCHAR WinPgReadEfuse(USHORT reg);
void WinPgEnableWriteEfuse(void);
void WinPgDisableWriteEfuse(void);
void WinPgWritePortUchar(ULONG address, UCHAR value);
void WinPgWritePortUshort(ULONG address, USHORT value);
void WinPgWritePortUlong(ULONG address, ULONG value);
void WinPgReadPortUchar(ULONG address, UCHAR* pValue);
void WinPgReadPortUshort(ULONG address, USHORT* pValue);
void WinPgReadPortUlong(ULONG address, ULONG* pValue);
