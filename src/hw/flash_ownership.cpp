// Taking the SPI flash over from the management side and handing it back.
#include "hw/flash_ownership.h"

#include "hw/flash_trace.h"
#include "hw/mgmt_cpu.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const int kTraceLevel = 3;

}  // namespace

void FlashConfigEnable(PMP_ADAPTER Adapter) {
  dbgflash(kTraceLevel, "enter FlashConfigEnable");
  WritePortUchar(Adapter, REG_EEPROM_CMD, EEPROM_CMD_HOST_OWNS_FLASH);
  PlatDelayMs(5);
  WritePortUlong(Adapter, REG_MGMT_WINDOW_ADDR, WINDOW_ALL_LANES | MGMT_REG_CONTROL);
  PlatDelayMs(5);
  ULONG control = 0;
  ReadPortUlong(Adapter, REG_MGMT_WINDOW_DATA, &control);
  if (control & MGMT_CONTROL_DASH_ENABLED) {
    Adapter->BIOSENABLEDASH = 0;
  } else {
    Adapter->BIOSENABLEDASH = 1;
    // Written at byte 1 of the data register: the host switches the management function on.
    WritePortUlong(Adapter, REG_MGMT_WINDOW_DATA_BYTE1, MGMT_CONTROL_HOST_ENABLED >> 8);
    WritePortUlong(Adapter, REG_MGMT_WINDOW_ADDR, WINDOW_FLAG | WINDOW_ALL_LANES | MGMT_REG_CONTROL);
  }
  PlatDelayMs(5);
  dbgflash(kTraceLevel, "leave FlashConfigEnable");
}

void FlashConfigDisable(PMP_ADAPTER Adapter) {
  dbgflash(kTraceLevel, "enter FlashConfigDisable");
  if (Adapter->BIOSENABLEDASH) {
    ULONG state = 0;
    WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_ALL_LANES | OCP_MGMT_RUN_STATE);
    PlatDelayMs(1);
    ReadPortUlong(Adapter, REG_OCP_DATA, &state);
    WritePortUlong(Adapter, REG_OCP_DATA, state & ~static_cast<ULONG>(OCP_MGMT_FW_RUNNING));
    WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_FLAG | WINDOW_ALL_LANES | OCP_MGMT_RUN_STATE);
    PlatDelayMs(1);

    WritePortUchar(Adapter, REG_SPI_BITS, 0x00);

    ULONG control = 0;
    WritePortUlong(Adapter, REG_MGMT_WINDOW_ADDR, WINDOW_ALL_LANES | MGMT_REG_CONTROL);
    ReadPortUlong(Adapter, REG_MGMT_WINDOW_DATA, &control);
    control &= ~static_cast<ULONG>(MGMT_CONTROL_DASH_ENABLED | MGMT_CONTROL_CPU_RESET);
    // Restart the management CPU: reset pulsed with the system firmware's bit cleared.
    WriteMgmtControl(Adapter, control);
    WriteMgmtControl(Adapter, control | MGMT_CONTROL_CPU_RESET);
    WriteMgmtControl(Adapter, control);
  }
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
  PlatDelayMs(5);
  dbgflash(kTraceLevel, "leave FlashConfigDisable");
}
