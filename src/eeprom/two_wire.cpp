// Two-wire (I2C) serial EEPROM driver on the EEPROM command register.
#include "eeprom/two_wire.h"

#include "eeprom/eeprom_checksum.h"
#include "hw/regs.h"
#include "hw/stall.h"
#include "platform/platform.h"

namespace {

// Every level put on SCL or SDA is held this many microseconds, so this value bounds the bus
// speed.
const USHORT kLineStallUs = 5;
// With a 1 us stall per round, a poll gives up after about 1 ms plus the register reads.
const int kAckPolls = 1000;

UCHAR ReadCommand(PMP_ADAPTER Adapter) { return PlatInPortByte(Adapter->EepromCmdAddr); }
void WriteCommand(PMP_ADAPTER Adapter, UCHAR value) { PlatOutPortByte(Adapter->EepromCmdAddr, value); }

// Stops driving SDA so that TWI_SDA_IN shows the level the EEPROM puts there; the next
// TwiWriteSdaOut takes the line back.
void ReleaseSda(PMP_ADAPTER Adapter) {
  WriteCommand(Adapter, ReadCommand(Adapter) & static_cast<UCHAR>(~TWI_SDA_DRIVE));
  KeStallExecutionProcessor(Adapter, kLineStallUs);
}

// Address bits 8-10 travel in bits 1-3 of the select byte, and bits above them are dropped.
// Reading 0x1A5 gives TWI_DEVICE_SELECT | 0x03, with 0xA5 left for the word address.
UCHAR DeviceSelect(USHORT Addr, bool read) {
  return static_cast<UCHAR>(TWI_DEVICE_SELECT | (((Addr >> 8) & 7) << 1) | (read ? 1 : 0));
}

// Start, device select and word address: the common head of every transfer.
void SendAddress(PMP_ADAPTER Adapter, USHORT Addr) {
  TwiEnablePgMode(Adapter);
  TwiStart(Adapter);
  TwiShiftOutBitsByte(Adapter, DeviceSelect(Addr, false));
  TwiWaitAck(Adapter, 1);
  TwiShiftOutBitsByte(Adapter, static_cast<UCHAR>(Addr & 0xFF));
  TwiWaitAck(Adapter, 1);
}

// The word address can only be sent in a write transfer, so the read begins as one and turns round
// with a second start. A stop in between would end the transfer.
void StartRead(PMP_ADAPTER Adapter, USHORT Addr) {
  SendAddress(Adapter, Addr);
  TwiStart(Adapter);
  TwiShiftOutBitsByte(Adapter, DeviceSelect(Addr, true));
  TwiWaitAck(Adapter, 1);
}

}  // namespace

void TwiWriteSclOut(PMP_ADAPTER Adapter, UCHAR Value) {
  UCHAR x = ReadCommand(Adapter);
  x = (Value & 1) ? (x | TWI_SCL) : (x & static_cast<UCHAR>(~TWI_SCL));
  WriteCommand(Adapter, x);
  KeStallExecutionProcessor(Adapter, kLineStallUs);
}

// Drive and level change in one register write, so SDA never carries a stale level when the line
// is taken back.
void TwiWriteSdaOut(PMP_ADAPTER Adapter, UCHAR Value) {
  UCHAR x = ReadCommand(Adapter) | TWI_SDA_DRIVE;
  x = (Value & 1) ? (x | TWI_SDA_LEVEL) : (x & static_cast<UCHAR>(~TWI_SDA_LEVEL));
  WriteCommand(Adapter, x);
  KeStallExecutionProcessor(Adapter, kLineStallUs);
}

void TwiRaiseSclOut(PMP_ADAPTER Adapter) { TwiWriteSclOut(Adapter, 1); }
void TwiLowerSclOut(PMP_ADAPTER Adapter) { TwiWriteSclOut(Adapter, 0); }

// SDA falling while SCL is high is the start condition. SCL goes low first because raising SDA
// under a high clock would be a stop.
void TwiStart(PMP_ADAPTER Adapter) {
  TwiLowerSclOut(Adapter);
  TwiWriteSdaOut(Adapter, 1);
  TwiRaiseSclOut(Adapter);
  TwiWriteSdaOut(Adapter, 0);
  TwiLowerSclOut(Adapter);
}

// SDA rising while SCL is high is the stop condition, which also makes the EEPROM begin storing
// the bytes it received.
void TwiStop(PMP_ADAPTER Adapter) {
  TwiLowerSclOut(Adapter);
  TwiWriteSdaOut(Adapter, 0);
  TwiRaiseSclOut(Adapter);
  TwiWriteSdaOut(Adapter, 1);
  PlatDelayMs(5);  // the EEPROM's internal write time
}

// Highest bit first: 0xA0 goes out as 1,0,1,0,0,0,0,0. SDA changes only while SCL is low, and SCL
// stays high after the last bit until the acknowledge step lowers it.
void TwiShiftOutBitsByte(PMP_ADAPTER Adapter, UCHAR data) {
  for (UCHAR mask = 0x80; mask; mask >>= 1) {
    TwiLowerSclOut(Adapter);
    TwiWriteSdaOut(Adapter, (data & mask) ? 1 : 0);
    TwiRaiseSclOut(Adapter);
  }
}

UCHAR TwiShiftInBitsByte(PMP_ADAPTER Adapter) {
  TwiLowerSclOut(Adapter);
  ReleaseSda(Adapter);
  UCHAR result = 0;
  for (int i = 0; i < 8; ++i) {
    TwiRaiseSclOut(Adapter);
    if (ReadCommand(Adapter) & TWI_SDA_IN) result |= 1;
    // The eighth bit is neither shifted nor followed by a low clock; the acknowledge step that
    // comes next lowers SCL.
    if (i < 7) {
      result = static_cast<UCHAR>(result << 1);
      TwiLowerSclOut(Adapter);
    }
  }
  return result;
}

void TwiWriteAck(PMP_ADAPTER Adapter) {
  TwiLowerSclOut(Adapter);
  TwiWriteSdaOut(Adapter, 0);
  TwiRaiseSclOut(Adapter);
}

// Ack 1 waits for SDA low, Ack 0 for SDA high, which is how a read ends without an acknowledge.
// After the last poll it returns just the same.
void TwiWaitAck(PMP_ADAPTER Adapter, UCHAR Ack) {
  TwiLowerSclOut(Adapter);
  ReleaseSda(Adapter);
  TwiRaiseSclOut(Adapter);
  for (int i = 0; i < kAckPolls; ++i) {
    bool low = !(ReadCommand(Adapter) & TWI_SDA_IN);
    if (low == (Ack == 1)) return;
    KeStallExecutionProcessor(Adapter, 1);
  }
}

// Waits for the reset bit to clear itself, within the poll limit, then leaves SCL high.
void TwiSwReset(PMP_ADAPTER Adapter) {
  WriteCommand(Adapter, ReadCommand(Adapter) | TWI_SOFT_RESET);
  for (int i = 0; i < kAckPolls && (ReadCommand(Adapter) & TWI_SOFT_RESET); ++i) KeStallExecutionProcessor(Adapter, 1);
  TwiRaiseSclOut(Adapter);
}

void TwiEnablePgMode(PMP_ADAPTER Adapter) { WriteCommand(Adapter, ReadCommand(Adapter) | TWI_PROGRAM_MODE); }

void TwiDisablePgMode(PMP_ADAPTER Adapter) {
  WriteCommand(Adapter, ReadCommand(Adapter) & static_cast<UCHAR>(~TWI_PROGRAM_MODE));
}

UCHAR TwiReadByte(PMP_ADAPTER Adapter, USHORT Addr) {
  StartRead(Adapter, Addr);
  UCHAR value = TwiShiftInBitsByte(Adapter);
  TwiWaitAck(Adapter, 0);
  TwiStop(Adapter);
  TwiDisablePgMode(Adapter);
  return value;
}

void TwiReadPage(PMP_ADAPTER Adapter, USHORT Addr, UCHAR* pBuffer, USHORT BufferCnt) {
  // Leaves before the start, since a transfer once begun would need a byte to be clocked.
  if (BufferCnt == 0) return;
  StartRead(Adapter, Addr);
  for (USHORT i = 0; i < BufferCnt; ++i) {
    pBuffer[i] = TwiShiftInBitsByte(Adapter);
    // Every byte but the last is acknowledged; the last is not, so that the
    // EEPROM releases the bus for the stop instead of sending the next byte.
    if (i + 1 < BufferCnt) TwiWriteAck(Adapter);
  }
  TwiWaitAck(Adapter, 0);
  TwiStop(Adapter);
  TwiDisablePgMode(Adapter);
}

void TwiWriteByte(PMP_ADAPTER Adapter, USHORT Addr, UCHAR data) {
  PlatWriteStep step;
  // When the step has not begun, nothing reaches the bus. Otherwise it lasts until the function
  // returns, past the stop and its write time.
  if (!step.begun()) return;
  SendAddress(Adapter, Addr);
  TwiShiftOutBitsByte(Adapter, data);
  TwiWaitAck(Adapter, 1);
  TwiStop(Adapter);
  TwiDisablePgMode(Adapter);
}

// The bytes go out in one transfer and are not split at page boundaries. Serial EEPROMs wrap
// within their page, so the caller must keep the range inside one.
void TwiWritePage(PMP_ADAPTER Adapter, USHORT Addr, const UCHAR* pData, USHORT DataCnt) {
  PlatWriteStep step;  // a page stopped before STOP would not be written at all
  if (!step.begun()) return;
  SendAddress(Adapter, Addr);
  for (USHORT i = 0; i < DataCnt; ++i) {
    TwiShiftOutBitsByte(Adapter, pData[i]);
    TwiWaitAck(Adapter, 1);
  }
  TwiStop(Adapter);
  TwiDisablePgMode(Adapter);
}

// Word k comes from bytes 2k and 2k+1, low byte first: k = 3 reads bytes 6 and 7, and 0x34, 0x12
// give 0x1234. Each word is a transfer of its own, with the delay of TwiStop.
USHORT GetChecksumFromTwiEEPROM(PMP_ADAPTER Adapter, USHORT CheckSumAddr) {
  return EepromChecksum(Adapter, CheckSumAddr, [Adapter](USHORT k) {
    UCHAR b[2];
    TwiReadPage(Adapter, static_cast<USHORT>(2 * k), b, 2);
    return static_cast<USHORT>(b[0] | (b[1] << 8));
  });
}
