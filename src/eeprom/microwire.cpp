// Three-wire (Microwire) EEPROM driver: the pins of the EEPROM command
// register bit-banged under the controller-timed microsecond stall.
#include "eeprom/microwire.h"

#include "eeprom/eeprom_checksum.h"
#include "hw/regs.h"
#include "hw/stall.h"
#include "platform/platform.h"

namespace {

const USHORT kBitStallUs = 5;
// With the 1 us stall per poll this waits at least 10 ms before giving up.
const int kReadyPolls = 10000;

UCHAR ReadCommand(PMP_ADAPTER Adapter) { return PlatInPortByte(Adapter->EepromCmdAddr); }
void WriteCommand(PMP_ADAPTER Adapter, UCHAR value) { PlatOutPortByte(Adapter->EepromCmdAddr, value); }

// Address bits on the wire: the 93C56 and 93C66 take the same 8-bit field.
USHORT AddressBits(PMP_ADAPTER Adapter) {
  // A 128-word part has address size 7 but is still sent 8 bits; sizes 6 and 8 go out unchanged.
  return Adapter->EepromAddressSize == 7 ? 8 : Adapter->EepromAddressSize;
}

}  // namespace

// eecd is the caller's copy of the command register. It is updated along with the pin, so the
// caller's next write keeps the other pins as they are.
void RaiseClock(PMP_ADAPTER Adapter, UCHAR* eecd) {
  *eecd |= EECMD_SK;
  WriteCommand(Adapter, *eecd);
  KeStallExecutionProcessor(Adapter, kBitStallUs);
}

void LowerClock(PMP_ADAPTER Adapter, UCHAR* eecd) {
  *eecd &= static_cast<UCHAR>(~EECMD_SK);
  WriteCommand(Adapter, *eecd);
  KeStallExecutionProcessor(Adapter, kBitStallUs);
}

// Sends the lowest count bits of data, highest first: data 6 with count 3 goes out as 1, 1, 0.
// Chip select and program mode must already be set.
void ShiftOutBits(PMP_ADAPTER Adapter, USHORT data, USHORT count) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(EECMD_DO | EECMD_DI));
  for (int bit = count - 1; bit >= 0; --bit) {
    // The data pin settles before the clock rises, because the EEPROM samples it on that edge.
    x = (data >> bit) & 1 ? (x | EECMD_DI) : (x & static_cast<UCHAR>(~EECMD_DI));
    WriteCommand(Adapter, x);
    KeStallExecutionProcessor(Adapter, kBitStallUs);
    RaiseClock(Adapter, &x);
    LowerClock(Adapter, &x);
  }
  x &= static_cast<UCHAR>(~EECMD_DI);
  WriteCommand(Adapter, x);
}

// Collects one 16-bit word, highest bit first, directly after the address has been shifted out.
USHORT ShiftInBits(PMP_ADAPTER Adapter) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(EECMD_DO | EECMD_DI));
  USHORT data = 0;
  for (int i = 0; i < 16; ++i) {
    data = static_cast<USHORT>(data << 1);
    RaiseClock(Adapter, &x);
    // The register is read again while the clock is high to get the current data bit; the fresh
    // copy then serves to lower the clock.
    x = ReadCommand(Adapter) & static_cast<UCHAR>(~EECMD_DI);
    if (x & EECMD_DO) data |= 1;
    LowerClock(Adapter, &x);
  }
  return data;
}

// Dropping chip select ends the command just sent, and raising it again lets the next one start or
// the busy state show on the data output.
void StandBy(PMP_ADAPTER Adapter) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(EECMD_SK | EECMD_CS));
  WriteCommand(Adapter, x);
  KeStallExecutionProcessor(Adapter, kBitStallUs);
  x |= EECMD_CS;
  WriteCommand(Adapter, x);
}

void EEpromCleanup(PMP_ADAPTER Adapter) {
  UCHAR x = ReadCommand(Adapter) & static_cast<UCHAR>(~(EECMD_DI | EECMD_CS));
  WriteCommand(Adapter, x);
  RaiseClock(Adapter, &x);
  LowerClock(Adapter, &x);
}

// The EEPROM holds its data output low while it erases or writes and raises it when done. Returns
// 0 if it is still low after the last poll.
USHORT WaitEEPROMCmdDone(PMP_ADAPTER Adapter) {
  StandBy(Adapter);
  for (int i = 0; i < kReadyPolls; ++i) {
    if (ReadCommand(Adapter) & EECMD_DO) {
      KeStallExecutionProcessor(Adapter, 30);
      return 1;
    }
    KeStallExecutionProcessor(Adapter, 1);
  }
  return 0;
}

// Reg is a word index. Program mode hands the pins to software for the transfer, and the last
// write leaves just the EECMD_KEPT bits set.
USHORT ReadEEpromSC(PMP_ADAPTER Adapter, USHORT Reg) {
  USHORT n = AddressBits(Adapter);
  UCHAR x = static_cast<UCHAR>((ReadCommand(Adapter) & (EECMD_KEPT | EECMD_CS)) | EECMD_MODE_PROGRAM | EECMD_CS);
  WriteCommand(Adapter, x);
  ShiftOutBits(Adapter, MW_READ, MW_OPCODE_BITS);
  ShiftOutBits(Adapter, Reg, n);
  USHORT data = ShiftInBits(Adapter);
  EEpromCleanup(Adapter);
  WriteCommand(Adapter, x & EECMD_KEPT);
  return data;
}

void WriteEEpromSC(PMP_ADAPTER Adapter, USHORT reg, USHORT data) {
  PlatWriteStep step;  // erase and write of one word, never one without the other
  if (!step.begun()) return;
  USHORT n = AddressBits(Adapter);
  USHORT dontCare = Adapter->EepromAddressSize == 7 ? 6 : 4;
  UCHAR x = static_cast<UCHAR>((ReadCommand(Adapter) & (EECMD_KEPT | EECMD_CS)) | EECMD_MODE_PROGRAM | EECMD_CS);
  WriteCommand(Adapter, x);
  // Erase/write enable, erase, write, erase/write disable.
  ShiftOutBits(Adapter, MW_EWEN, MW_EXT_OPCODE_BITS);
  ShiftOutBits(Adapter, reg, dontCare);
  StandBy(Adapter);
  ShiftOutBits(Adapter, MW_ERASE, MW_OPCODE_BITS);
  ShiftOutBits(Adapter, reg, n);
  // The erase has to finish before the EEPROM accepts the write command.
  WaitEEPROMCmdDone(Adapter);
  StandBy(Adapter);
  ShiftOutBits(Adapter, MW_WRITE, MW_OPCODE_BITS);
  ShiftOutBits(Adapter, reg, n);
  ShiftOutBits(Adapter, data, 16);
  // Likewise, writing is disabled again only after the wait for the data to be stored.
  WaitEEPROMCmdDone(Adapter);
  StandBy(Adapter);
  ShiftOutBits(Adapter, MW_EWDS, MW_EXT_OPCODE_BITS);
  ShiftOutBits(Adapter, reg, dontCare);
  EEpromCleanup(Adapter);
  WriteCommand(Adapter, x & EECMD_KEPT);
}

// Finds the word count by sending a read with zero address bits until the EEPROM pulls its data
// output low, which it does after the last address bit it expects. The size doubles per bit: six
// bits give 64, eight give 256.
USHORT GetEEpromSize(PMP_ADAPTER Adapter) {
  UCHAR x = static_cast<UCHAR>((ReadCommand(Adapter) & ~(EECMD_DO | EECMD_DI | EECMD_SK)) | EECMD_MODE_PROGRAM | EECMD_CS);
  WriteCommand(Adapter, x);
  ShiftOutBits(Adapter, MW_READ, MW_OPCODE_BITS);
  USHORT size = 1;
  UCHAR last;
  do {
    size = static_cast<USHORT>(size * 2);
    x = static_cast<UCHAR>((x | EECMD_DO) & ~EECMD_DI);
    WriteCommand(Adapter, x);
    KeStallExecutionProcessor(Adapter, kBitStallUs);
    RaiseClock(Adapter, &x);
    LowerClock(Adapter, &x);
    last = ReadCommand(Adapter);
    // A ninth bit makes the size 512: nothing answered, and the result is 0.
    if (size > 256) {
      size = 0;
      break;
    }
  } while (last & EECMD_DO);
  EEpromCleanup(Adapter);
  WriteCommand(Adapter, last & EECMD_KEPT);
  return size;
}

// Other sizes give 0, including the 0 of a failed probe.
USHORT GetEEpromAddressSize(USHORT Size) {
  switch (Size) {
    case 64: return 6;
    case 128: return 7;
    case 256: return 8;
    default: return 0;
  }
}

// Sums the words read from the device itself, not the image in memory.
USHORT GetChecksumFromEEPROM(PMP_ADAPTER Adapter, USHORT CheckSumAddr) {
  return EepromChecksum(Adapter, CheckSumAddr, [Adapter](USHORT k) { return ReadEEpromSC(Adapter, k); });
}
