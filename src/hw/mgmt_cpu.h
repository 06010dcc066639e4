// The management processor: its registers through the OCP window, its
// reset through the management register window, the host's system state
// for its firmware, and the eFuse configuration version kept in the flash.
#pragma once

#include "core/adapter.h"

// The eFuse configuration version of this program, and where the flash
// keeps it: 16 bits, little-endian, in the settings sector.
#define EFUSE_CONFIG_VERSION 1004
#define EFUSE_VERSION_SECTOR 1
#define EFUSE_VERSION_OFFSET 118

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
// Takes the flash, stores the version in the settings sector, hands it back.
void WriteEfuseVersionToFlash(PMP_ADAPTER Adapter, USHORT efusever);
// The stored version as a signed 16-bit number (erased: -1). The caller
// owns the flash.
int ReadEfuseVersionFromFlash(PMP_ADAPTER Adapter);
