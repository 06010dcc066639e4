// Three-wire (Microwire) EEPROM driver: the pins of the EEPROM command
// register bit-banged under the controller-timed microsecond stall.
#include "eeprom/microwire.h"

#include "eeprom/eeprom_checksum.h"
#include "hw/stall.h"
#include "platform/platform.h"

namespace {

const UCHAR kDataOut = 0x01;
const UCHAR kDataIn = 0x02;
const UCHAR kClock = 0x04;
const UCHAR kChipSelect = 0x08;
const UCHAR kKeptBits = 0x30;
const UCHAR kSoftwareOwnsPins = 0x80;

const USHORT kBitStallUs = 5;
const int kReadyPolls = 10000;

UCHAR ReadCommand(PMP_ADAPTER Adapter) { return PlatInPortByte(Adapter->EepromCmdAddr); }
void WriteCommand(PMP_ADAPTER Adapter, UCHAR value) { PlatOutPortByte(Adapter->EepromCmdAddr, value); }

// Address bits on the wire: the 93C56 and 93C66 take the same 8-bit field.
USHORT AddressBits(PMP_ADAPTER Adapter) {
  return Adapter->EepromAddressSize == 7 ? 8 : Adapter->EepromAddressSize;
}

}  // namespace

void RaiseClock(PMP_ADAPTER Adapter, UCHAR* eecd) {
  *eecd |= kClock;
  WriteCommand(Adapter, *eecd);
  KeStallExecutionProcessor(Adapter, kBitStallUs);
}

void LowerClock(PMP_ADAPTER Adapter, UCHAR* eecd) {
  *eecd &= static_cast<UCHAR>(~kClock);
  WriteCommand(Adapter, *eecd);
  KeStallExecutionProcessor(Adapter, kBitStallUs);
}

void ShiftOutBits(PMP_ADAPTER Adapter, USHORT data, USHORT count) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(kDataOut | kDataIn));
  for (int bit = count - 1; bit >= 0; --bit) {
    x = (data >> bit) & 1 ? (x | kDataIn) : (x & static_cast<UCHAR>(~kDataIn));
    WriteCommand(Adapter, x);
    KeStallExecutionProcessor(Adapter, kBitStallUs);
    RaiseClock(Adapter, &x);
    LowerClock(Adapter, &x);
  }
  x &= static_cast<UCHAR>(~kDataIn);
  WriteCommand(Adapter, x);
}

USHORT ShiftInBits(PMP_ADAPTER Adapter) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(kDataOut | kDataIn));
  USHORT data = 0;
  for (int i = 0; i < 16; ++i) {
    data = static_cast<USHORT>(data << 1);
    RaiseClock(Adapter, &x);
    x = ReadCommand(Adapter) & static_cast<UCHAR>(~kDataIn);
    if (x & kDataOut) data |= 1;
    LowerClock(Adapter, &x);
  }
  return data;
}

void StandBy(PMP_ADAPTER Adapter) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(kClock | kChipSelect));
  WriteCommand(Adapter, x);
  KeStallExecutionProcessor(Adapter, kBitStallUs);
  x |= kChipSelect;
  WriteCommand(Adapter, x);
}

void EEpromCleanup(PMP_ADAPTER Adapter) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(kDataIn | kChipSelect));
  WriteCommand(Adapter, x);
  RaiseClock(Adapter, &x);
  LowerClock(Adapter, &x);
}

USHORT WaitEEPROMCmdDone(PMP_ADAPTER Adapter) {
  StandBy(Adapter);
  for (int i = 0; i < kReadyPolls; ++i) {
    if (ReadCommand(Adapter) & kDataOut) {
      KeStallExecutionProcessor(Adapter, 30);
      return 1;
    }
    KeStallExecutionProcessor(Adapter, 1);
  }
  return 0;
}

USHORT ReadEEpromSC(PMP_ADAPTER Adapter, USHORT Reg) {
  USHORT n = AddressBits(Adapter);
  UCHAR x = static_cast<UCHAR>((ReadCommand(Adapter) & 0x38) | kSoftwareOwnsPins | kChipSelect);
  WriteCommand(Adapter, x);
  ShiftOutBits(Adapter, 0x6, 3);
  ShiftOutBits(Adapter, Reg, n);
  USHORT data = ShiftInBits(Adapter);
  EEpromCleanup(Adapter);
  WriteCommand(Adapter, x & kKeptBits);
  return data;
}

void WriteEEpromSC(PMP_ADAPTER Adapter, USHORT reg, USHORT data) {
  PlatWriteStep step;  // erase and write of one word, never one without the other
  if (!step.begun()) return;
  USHORT n = AddressBits(Adapter);
  USHORT dontCare = Adapter->EepromAddressSize == 7 ? 6 : 4;
  UCHAR x = static_cast<UCHAR>((ReadCommand(Adapter) & 0x38) | kSoftwareOwnsPins | kChipSelect);
  WriteCommand(Adapter, x);
  // Erase/write enable, erase, write, erase/write disable.
  ShiftOutBits(Adapter, 0x13, 5);
  ShiftOutBits(Adapter, reg, dontCare);
  StandBy(Adapter);
  ShiftOutBits(Adapter, 0x7, 3);
  ShiftOutBits(Adapter, reg, n);
  WaitEEPROMCmdDone(Adapter);
  StandBy(Adapter);
  ShiftOutBits(Adapter, 0x5, 3);
  ShiftOutBits(Adapter, reg, n);
  ShiftOutBits(Adapter, data, 16);
  WaitEEPROMCmdDone(Adapter);
  StandBy(Adapter);
  ShiftOutBits(Adapter, 0x10, 5);
  ShiftOutBits(Adapter, reg, dontCare);
  EEpromCleanup(Adapter);
  WriteCommand(Adapter, x & kKeptBits);
}

USHORT GetEEpromSize(PMP_ADAPTER Adapter) {
  UCHAR x = static_cast<UCHAR>((ReadCommand(Adapter) & ~0x07) | kSoftwareOwnsPins | kChipSelect);
  WriteCommand(Adapter, x);
  ShiftOutBits(Adapter, 0x6, 3);
  USHORT size = 1;
  UCHAR last;
  do {
    size = static_cast<USHORT>(size * 2);
    x = static_cast<UCHAR>((x | kDataOut) & ~kDataIn);
    WriteCommand(Adapter, x);
    KeStallExecutionProcessor(Adapter, kBitStallUs);
    RaiseClock(Adapter, &x);
    LowerClock(Adapter, &x);
    last = ReadCommand(Adapter);
    if (size > 256) {
      size = 0;
      break;
    }
  } while (last & kDataOut);
  EEpromCleanup(Adapter);
  WriteCommand(Adapter, last & kKeptBits);
  return size;
}

USHORT GetEEpromAddressSize(USHORT Size) {
  switch (Size) {
    case 64: return 6;
    case 128: return 7;
    case 256: return 8;
    default: return 0;
  }
}

USHORT GetChecksumFromEEPROM(PMP_ADAPTER Adapter, USHORT CheckSumAddr) {
  return EepromChecksum(Adapter, CheckSumAddr, [Adapter](USHORT k) { return ReadEEpromSC(Adapter, k); });
}
