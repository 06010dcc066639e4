// The host-driver interface, present and empty in this build.
#include "hw/host_driver.h"

// Supplies placeholder bodies that touch no hardware: the getters hand back their index argument
// converted to the return type, and the actions do nothing. No state is kept, so calls may come in
// any order.
UCHAR GetAdapterBus(int index) { return static_cast<UCHAR>(index); }
UCHAR GetAdapterDev(int index) { return static_cast<UCHAR>(index); }
UCHAR GetAdapterFun(int index) { return static_cast<UCHAR>(index); }
UCHAR GetAdapterIrq(int index) { return static_cast<UCHAR>(index); }
USHORT GetAdapterIoBase(int index) { return static_cast<USHORT>(index); }
// Going through LONG keeps the 32-bit pattern of a negative index: -1 becomes 0xFFFFFFFF.
ULONG GetAdapterTcrValue(int index) { return static_cast<ULONG>(static_cast<LONG>(index)); }
ULONG GetAdapterRcrValue(int index) { return static_cast<ULONG>(static_cast<LONG>(index)); }
ULONG GetAdapterDeviceId(int index) { return static_cast<ULONG>(static_cast<LONG>(index)); }
ULONG GetAdapterRevisionID(int index) { return static_cast<ULONG>(static_cast<LONG>(index)); }
void OpenAdapter(int) {}
void CloseAdapter(void) {}
void WinPgInitAdapter(UCHAR*) {}
void WinPgWriteEfuse(USHORT, UCHAR) {}
// Echoes the low byte of the register number, so 0x1A3 gives 0xA3.
UCHAR WinPgReadEfuse(USHORT reg) { return static_cast<UCHAR>(reg); }
void WinPgEnableWriteEfuse(void) {}
void WinPgDisableWriteEfuse(void) {}
void WinPgWritePortUchar(ULONG, UCHAR) {}
void WinPgWritePortUshort(ULONG, USHORT) {}
void WinPgWritePortUlong(ULONG, ULONG) {}
// The three port reads leave the caller's variable untouched, so it keeps whatever it held before.
void WinPgReadPortUchar(ULONG, UCHAR*) {}
void WinPgReadPortUshort(ULONG, USHORT*) {}
void WinPgReadPortUlong(ULONG, ULONG*) {}
