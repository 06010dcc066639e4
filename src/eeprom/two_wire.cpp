// Two-wire EEPROM driver (placeholder until the drivers land).
#include "eeprom/two_wire.h"

UCHAR TwiReadByte(PMP_ADAPTER, USHORT) { return 0xFF; }
void TwiReadPage(PMP_ADAPTER, USHORT, UCHAR* pBuffer, USHORT BufferCnt) {
  for (USHORT i = 0; i < BufferCnt; ++i) pBuffer[i] = 0xFF;
}
void TwiWriteByte(PMP_ADAPTER, USHORT, UCHAR) {}
void TwiWritePage(PMP_ADAPTER, USHORT, const UCHAR*, USHORT) {}
USHORT GetChecksumFromTwiEEPROM(PMP_ADAPTER, USHORT) { return 0; }
