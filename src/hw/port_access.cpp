// Port access relative to the controller's I/O base.
#include "hw/port_access.h"

#include "hw/host_driver.h"
#include "platform/platform.h"

namespace {

// Only the low 16 bits of an offset count; the sum wraps at 0x10000.
USHORT PortOf(PMP_ADAPTER Adapter, ULONG address) {
  // With ioaddr 0xE000 and address 0x10070 the offset is cut to 0x70 and the port is 0xE070.
  return static_cast<USHORT>(Adapter->ioaddr + (address & 0xFFFF));
}

}  // namespace

// Like the other five accessors, it takes the host-driver route only when WinPg2 is exactly 1.
// That route receives the bare register offset, without ioaddr added.
void WritePortUchar(PMP_ADAPTER Adapter, ULONG address, UCHAR value) {
  if (Adapter->WinPg2 == 1) {
    WinPgWritePortUchar(address, value);
    return;
  }
  PlatOutPortByte(PortOf(Adapter, address), value);
}

void ReadPortUchar(PMP_ADAPTER Adapter, ULONG address, UCHAR* pValue) {
  if (Adapter->WinPg2 == 1) {
    // On this route *pValue changes only if the host-driver function stores something, so callers
    // should initialise the variable.
    WinPgReadPortUchar(address, pValue);
    return;
  }
  *pValue = PlatInPortByte(PortOf(Adapter, address));
}

void WritePortUshort(PMP_ADAPTER Adapter, ULONG address, USHORT value) {
  if (Adapter->WinPg2 == 1) {
    WinPgWritePortUshort(address, value);
    return;
  }
  PlatOutPortWord(PortOf(Adapter, address), value);
}

void ReadPortUshort(PMP_ADAPTER Adapter, ULONG address, USHORT* pValue) {
  if (Adapter->WinPg2 == 1) {
    WinPgReadPortUshort(address, pValue);
    return;
  }
  *pValue = PlatInPortWord(PortOf(Adapter, address));
}

void WritePortUlong(PMP_ADAPTER Adapter, ULONG address, ULONG value) {
  if (Adapter->WinPg2 == 1) {
    WinPgWritePortUlong(address, value);
    return;
  }
  // Double words go through outpdw, which expects the final port number; PortOf must be applied
  // first.
  outpdw(PortOf(Adapter, address), value);
}

void ReadPortUlong(PMP_ADAPTER Adapter, ULONG address, ULONG* pValue) {
  if (Adapter->WinPg2 == 1) {
    WinPgReadPortUlong(address, pValue);
    return;
  }
  *pValue = inpdw(PortOf(Adapter, address));
}

// Takes no adapter, so neither ioaddr nor WinPg2 plays a part.
void outpdw(USHORT port, ULONG value) { PlatOutPortDword(port, value); }

ULONG inpdw(USHORT port) { return PlatInPortDword(port); }
