// Two-wire (I2C) serial EEPROM driver on the EEPROM command register at
// EepromCmdAddr (ioaddr + 0xD2).
#pragma once

#include "core/adapter.h"

void TwiWriteSclOut(PMP_ADAPTER Adapter, UCHAR Value);
void TwiWriteSdaOut(PMP_ADAPTER Adapter, UCHAR Value);
void TwiRaiseSclOut(PMP_ADAPTER Adapter);
void TwiLowerSclOut(PMP_ADAPTER Adapter);
// Leaves SCL low, ready for the first bit.
void TwiStart(PMP_ADAPTER Adapter);
void TwiStop(PMP_ADAPTER Adapter);
void TwiShiftOutBitsByte(PMP_ADAPTER Adapter, UCHAR data);
UCHAR TwiShiftInBitsByte(PMP_ADAPTER Adapter);
void TwiWriteAck(PMP_ADAPTER Adapter);
// Returns nothing on a timeout, so a caller can't tell whether the EEPROM answered.
void TwiWaitAck(PMP_ADAPTER Adapter, UCHAR Ack);
void TwiSwReset(PMP_ADAPTER Adapter);
void TwiEnablePgMode(PMP_ADAPTER Adapter);
void TwiDisablePgMode(PMP_ADAPTER Adapter);
// The reads and writes from here on switch program mode on and off themselves.
UCHAR TwiReadByte(PMP_ADAPTER Adapter, USHORT Addr);
void TwiReadPage(PMP_ADAPTER Adapter, USHORT Addr, UCHAR* pBuffer, USHORT BufferCnt);
// Returns no status; only reading the byte back shows whether it was stored.
void TwiWriteByte(PMP_ADAPTER Adapter, USHORT Addr, UCHAR data);
void TwiWritePage(PMP_ADAPTER Adapter, USHORT Addr, const UCHAR* pData, USHORT DataCnt);
USHORT GetChecksumFromTwiEEPROM(PMP_ADAPTER Adapter, USHORT CheckSumAddr);
