// The indirect register windows. Each command is followed by at most five
// polls, 1 ms apart, of the command register's flag (bit 31).
#include "hw/register_windows.h"

#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const int kMaxPolls = 5;

// Polls until bit 31 reads `done`; returns whether it did within the limit.
bool PollFlag(PMP_ADAPTER Adapter, ULONG reg, bool done) {
  ULONG value = 0;
  for (int polls = 0; polls < kMaxPolls; ++polls) {
    PlatDelayMs(1);
    ReadPortUlong(Adapter, reg, &value);
    if (((value & WINDOW_FLAG) != 0) == done) return true;
  }
  return false;
}

void WritePhyWindow(PMP_ADAPTER Adapter, ULONG reg, UCHAR RegAddr, USHORT RegData) {
  WritePortUlong(Adapter, reg, WINDOW_FLAG | (static_cast<ULONG>(RegAddr) << PHY_ACCESS_REG_SHIFT) | RegData);
  PollFlag(Adapter, reg, false);
  PlatDelayMs(1);
}

USHORT ReadPhyWindow(PMP_ADAPTER Adapter, ULONG reg, UCHAR RegAddr) {
  WritePortUlong(Adapter, reg, static_cast<ULONG>(RegAddr) << PHY_ACCESS_REG_SHIFT);
  PollFlag(Adapter, reg, true);
  PlatDelayMs(1);
  ULONG value;
  ReadPortUlong(Adapter, reg, &value);
  return static_cast<USHORT>(value);
}

// Byte-lane masks of the word and byte operations by lane position.
const ULONG kWordMask[4] = {0x3, 0x6, 0xC, 0x8};
const ULONG kByteMask[4] = {0x1, 0x2, 0x4, 0x8};

ULONG OcpCommand(bool write, ULONG mask, USHORT ExtRegAddr) {
  return (write ? WINDOW_FLAG : 0) | (mask << WINDOW_LANES_SHIFT) | (ExtRegAddr & WINDOW_ADDRESS_MASK);
}

void OcpWrite(PMP_ADAPTER Adapter, ULONG data, ULONG command) {
  WritePortUlong(Adapter, REG_OCP_DATA, data);
  WritePortUlong(Adapter, REG_OCP_CMD, command);
  WritePortUlong(Adapter, REG_OCP_KICK, 0);
  PollFlag(Adapter, REG_OCP_CMD, false);
}

// Returns false on time-out; the data register is then not read.
bool OcpRead(PMP_ADAPTER Adapter, ULONG command, ULONG* data) {
  WritePortUlong(Adapter, REG_OCP_CMD, command);
  WritePortUlong(Adapter, REG_OCP_KICK, 0);
  if (!PollFlag(Adapter, REG_OCP_CMD, true)) return false;
  ReadPortUlong(Adapter, REG_OCP_DATA, data);
  return true;
}

bool ExtGmacRead(PMP_ADAPTER Adapter, ULONG command, ULONG* data) {
  WritePortUlong(Adapter, REG_EXT_GMAC_CMD, command);
  bool done = PollFlag(Adapter, REG_EXT_GMAC_CMD, true);
  if (done) ReadPortUlong(Adapter, REG_EXT_GMAC_DATA, data);
  PlatDelayMs(1);
  return done;
}

}  // namespace

void MP_WritePhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr, USHORT RegData) {
  WritePhyWindow(Adapter, REG_GPHY_ACCESS, RegAddr, RegData);
}

USHORT MP_ReadPhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr) { return ReadPhyWindow(Adapter, REG_GPHY_ACCESS, RegAddr); }

void MP_WritePciEPhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr, USHORT RegData) {
  WritePhyWindow(Adapter, REG_EPHY_ACCESS, RegAddr, RegData);
}

USHORT MP_ReadPciEPhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr) {
  return ReadPhyWindow(Adapter, REG_EPHY_ACCESS, RegAddr);
}

void MP_WriteOcpRegDword(PMP_ADAPTER Adapter, USHORT ExtRegAddr, ULONG RegData) {
  WritePortUlong(Adapter, REG_OCP_DATA, RegData);
  WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_FLAG | WINDOW_ALL_LANES | ExtRegAddr);
  WritePortUlong(Adapter, REG_OCP_KICK, 0);
  PollFlag(Adapter, REG_OCP_CMD, false);
}

ULONG MP_ReadOcpRegDword(PMP_ADAPTER Adapter, USHORT ExtRegAddr) {
  ULONG data;
  if (!OcpRead(Adapter, WINDOW_ALL_LANES | ExtRegAddr, &data)) return 0xFFFFFFFF;
  return data;
}

void MP_WriteOcpRegWord(PMP_ADAPTER Adapter, USHORT ExtRegAddr, USHORT RegData) {
  // At lane position 3 only the low byte of the word fits the addressed
  // double word; the high byte goes to lane 0 of the next one.
  unsigned p = ExtRegAddr & 3;
  if (p == 3) {
    MP_WriteOcpRegByte(Adapter, ExtRegAddr, static_cast<UCHAR>(RegData));
    MP_WriteOcpRegByte(Adapter, static_cast<USHORT>(ExtRegAddr + 1), static_cast<UCHAR>(RegData >> 8));
    return;
  }
  OcpWrite(Adapter, static_cast<ULONG>(RegData) << (8 * p), OcpCommand(true, kWordMask[p], ExtRegAddr));
}

USHORT MP_ReadOcpRegWord(PMP_ADAPTER Adapter, USHORT ExtRegAddr) {
  unsigned p = ExtRegAddr & 3;
  if (p == 3) {
    UCHAR low = MP_ReadOcpRegByte(Adapter, ExtRegAddr);
    UCHAR high = MP_ReadOcpRegByte(Adapter, static_cast<USHORT>(ExtRegAddr + 1));
    return static_cast<USHORT>(low | (high << 8));
  }
  ULONG data;
  if (!OcpRead(Adapter, OcpCommand(false, kWordMask[p], ExtRegAddr), &data)) return 0xFFFF;
  return static_cast<USHORT>(data >> (8 * p));
}

void MP_WriteOcpRegByte(PMP_ADAPTER Adapter, USHORT ExtRegAddr, UCHAR RegData) {
  unsigned p = ExtRegAddr & 3;
  OcpWrite(Adapter, static_cast<ULONG>(RegData) << (8 * p), OcpCommand(true, kByteMask[p], ExtRegAddr));
}

UCHAR MP_ReadOcpRegByte(PMP_ADAPTER Adapter, USHORT ExtRegAddr) {
  unsigned p = ExtRegAddr & 3;
  ULONG data;
  if (!OcpRead(Adapter, OcpCommand(false, kByteMask[p], ExtRegAddr), &data)) return 0xFF;
  return static_cast<UCHAR>(data >> (8 * p));
}

ULONG MP_ReadExtGMACRegDword(PMP_ADAPTER Adapter, USHORT ExtRegAddr) {
  ULONG data;
  if (!ExtGmacRead(Adapter, WINDOW_ALL_LANES | ExtRegAddr, &data)) return 0xFFFFFFFF;
  return data;
}

USHORT MP_ReadExtGMACRegWord(PMP_ADAPTER Adapter, USHORT ExtRegAddr) {
  // Lane position 3 returns the one byte of the word that lies in the
  // addressed double word.
  unsigned p = ExtRegAddr & 3;
  ULONG data;
  if (!ExtGmacRead(Adapter, OcpCommand(false, kWordMask[p], ExtRegAddr), &data)) return 0xFFFF;
  return static_cast<USHORT>(data >> (8 * p));
}
