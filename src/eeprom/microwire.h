// Three-wire (Microwire) 93C46/56/66 EEPROM driver on the EEPROM command
// register at EepromCmdAddr.
#pragma once

#include "core/adapter.h"

// Reg and reg count 16-bit words, so byte offset 0x0E is word 7.
USHORT ReadEEpromSC(PMP_ADAPTER Adapter, USHORT Reg);
void WriteEEpromSC(PMP_ADAPTER Adapter, USHORT reg, USHORT data);
// The shift and clock helpers expect the caller to have selected the chip in program mode.
void ShiftOutBits(PMP_ADAPTER Adapter, USHORT data, USHORT count);
USHORT ShiftInBits(PMP_ADAPTER Adapter);
void RaiseClock(PMP_ADAPTER Adapter, UCHAR* eecd);
void LowerClock(PMP_ADAPTER Adapter, UCHAR* eecd);
void StandBy(PMP_ADAPTER Adapter);
void EEpromCleanup(PMP_ADAPTER Adapter);
// 1 when ready, 0 after a time-out.
USHORT WaitEEPROMCmdDone(PMP_ADAPTER Adapter);
USHORT GetEEpromSize(PMP_ADAPTER Adapter);
USHORT GetEEpromAddressSize(USHORT Size);
USHORT GetChecksumFromEEPROM(PMP_ADAPTER Adapter, USHORT CheckSumAddr);
