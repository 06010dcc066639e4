// The management processor's registers, its reset and system state.
#include "hw/mgmt_cpu.h"

#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const int kOcpPolls = 20;  // 10 ms apart
const int kFirmwarePolls = 101;

// The OCP command without its flag: byte enables (bit k: byte k) and register.
ULONG OcpAddress(UCHAR mask, ULONG Reg) {
  return (static_cast<ULONG>(mask & 0xF) << WINDOW_LANES_SHIFT) | (Reg & 0xFFF);
}

}  // namespace

ULONG OCP_read(PMP_ADAPTER Adapter, UCHAR mask, ULONG Reg) {
  WritePortUlong(Adapter, REG_OCP_CMD, OcpAddress(mask, Reg));
  for (int polls = 0; polls < kOcpPolls; ++polls) {
    PlatDelayMs(10);
    ULONG flag = 0;
    ReadPortUlong(Adapter, REG_OCP_CMD, &flag);
    if (flag & WINDOW_FLAG) break;
  }
  ULONG data = 0;
  ReadPortUlong(Adapter, REG_OCP_DATA, &data);
  return data;
}

void OCP_write(PMP_ADAPTER Adapter, UCHAR mask, ULONG Reg, ULONG data) {
  WritePortUlong(Adapter, REG_OCP_DATA, data);
  WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_FLAG | OcpAddress(mask, Reg));
  for (int polls = 0; polls < kOcpPolls; ++polls) {
    PlatDelayMs(10);
    ULONG flag = 0;
    ReadPortUlong(Adapter, REG_OCP_CMD, &flag);
    if (!(flag & WINDOW_FLAG)) break;
  }
}

void WriteMgmtControl(PMP_ADAPTER Adapter, ULONG value) {
  WritePortUlong(Adapter, REG_MGMT_WINDOW_DATA, value);
  WritePortUlong(Adapter, REG_MGMT_WINDOW_ADDR, WINDOW_FLAG | WINDOW_ALL_LANES | MGMT_REG_CONTROL);
  PlatDelayMs(1);
}

void ResetOOBCPU(PMP_ADAPTER Adapter) {
  WriteMgmtControl(Adapter, 0x00000000);
  WriteMgmtControl(Adapter, MGMT_CONTROL_CPU_RESET);
  WriteMgmtControl(Adapter, 0x00000000);
}

BOOLEAN WriteOOBSystemState(PMP_ADAPTER Adapter) {
  for (int reads = 0; reads < kFirmwarePolls;) {
    ULONG state = 0;
    WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_ALL_LANES | OCP_MGMT_RUN_STATE);
    PlatDelayMs(3);
    ReadPortUlong(Adapter, REG_OCP_DATA, &state);
    PlatDelayMs(3);
    ++reads;
    if (state & OCP_MGMT_FW_RUNNING) break;
  }
  // Byte 0 of the system-state register: host system state 0.
  WritePortUlong(Adapter, REG_OCP_DATA, 0x00000000);
  WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_FLAG | OcpAddress(0x1, OCP_MGMT_SYSTEM_STATE));
  PlatDelayMs(1);
  return TRUE;
}
