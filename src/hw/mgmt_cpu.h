// The management processor: its registers through the OCP window, its
// reset through the management register window, and the host's system state
// for its firmware.
#pragma once

#include "core/adapter.h"

// mask: bit k enables byte k. The read returns the data register after at
// most 20 polls of 10 ms, whether or not the ready flag came.
ULONG OCP_read(PMP_ADAPTER Adapter, UCHAR mask, ULONG Reg);
void OCP_write(PMP_ADAPTER Adapter, UCHAR mask, ULONG Reg, ULONG data);

// Writes the management control register (all bytes) and waits 1 ms.
void WriteMgmtControl(PMP_ADAPTER Adapter, ULONG value);
// Pulses the management CPU's reset (0, reset, 0).
void ResetOOBCPU(PMP_ADAPTER Adapter);
// Waits (at most 101 polls, 6 ms each) for the management firmware to run,
// then tells it the host's system state 0. TRUE.
BOOLEAN WriteOOBSystemState(PMP_ADAPTER Adapter);
