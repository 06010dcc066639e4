// The SPI flash through the controller's SPI bit register: the bit-level
// transfer and the SPI NOR commands.
#include "hw/spi_flash.h"

#include "hw/flash_trace.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const int kTraceLevel = 3;

// Status polls: the first ones back to back (a page program is done within
// them), then 1 ms apart. The parts we know finish a page within 5 ms, a
// 4 KB erase within 400 ms and a 64 KB erase within 3 s; a part still busy
// at twenty and five times that is dead, and the command gives up.
const int kPollsWithoutDelay = 64;
const ULONG kPageProgramLimitMs = 100;
const ULONG kSectorEraseLimitMs = 2000;
const ULONG kBlockEraseLimitMs = 15000;
// With the data-sheet timing the polls run back to back for the whole
// limit before the 1 ms steps begin: a poll is over forty port accesses,
// 20 us at the least, so fifty of them take a millisecond or more.
const ULONG kBackToBackPollsPerMs = 50;

void Trace(const char* line) { dbgflash(kTraceLevel, line); }

bool Datasheet(PMP_ADAPTER Adapter) { return Adapter->FlashTiming == FlashTimingDatasheet; }

// Standard: clock low with the bit, high, low again. Data sheet: the
// clock's falling edge carries the new bit (the part has sampled the
// previous one on the rising edge), then the rising edge; the clock stays
// high until the next bit or the release of chip select.
void ShiftOutBit(PMP_ADAPTER Adapter, UCHAR d) {
  UCHAR bit = static_cast<UCHAR>(d << 4);
  WritePortUchar(Adapter, REG_SPI_BITS, static_cast<UCHAR>(SPI_BITS_ALWAYS | bit));
  WritePortUchar(Adapter, REG_SPI_BITS, static_cast<UCHAR>(SPI_BITS_ALWAYS | SPI_BITS_SCK | bit));
  if (!Datasheet(Adapter)) WritePortUchar(Adapter, REG_SPI_BITS, static_cast<UCHAR>(SPI_BITS_ALWAYS | bit));
}

// Standard: low, high, read, low. Data sheet: the falling edge that makes
// the part drive this bit is the previous bit's last write folded into this
// one's first, so each bit is low, high, read.
UCHAR ShiftInBit(PMP_ADAPTER Adapter) {
  UCHAR v = 0;
  WritePortUchar(Adapter, REG_SPI_BITS, SPI_BITS_ALWAYS);
  WritePortUchar(Adapter, REG_SPI_BITS, SPI_BITS_ALWAYS | SPI_BITS_SCK);
  ReadPortUchar(Adapter, REG_SPI_BITS, &v);
  if (!Datasheet(Adapter)) WritePortUchar(Adapter, REG_SPI_BITS, SPI_BITS_ALWAYS);
  return (v & SPI_BITS_MISO) ? 1 : 0;
}

void ShiftOutByte(PMP_ADAPTER Adapter, UCHAR byte) {
  for (int i = 7; i >= 0; --i) ShiftOutBit(Adapter, static_cast<UCHAR>((byte >> i) & 1));
}

ULONG AddressOf(ULONG sectorNo, ULONG pageNo) { return sectorNo * FLASH_SECTOR_BYTES + pageNo * FLASH_PAGE_BYTES; }

// A command with a 24-bit address and nothing after it.
void AddressCommand(PMP_ADAPTER Adapter, UCHAR cmd, ULONG address) {
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, cmd);
  FlashSetAddress(Adapter, address);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
}

// Reads the status register until the part is ready (at least once);
// FALSE when it is still busy after limitMs.
BOOLEAN WaitWhileBusy(PMP_ADAPTER Adapter, ULONG limitMs) {
  const ULONG backToBack = Datasheet(Adapter) ? limitMs * kBackToBackPollsPerMs : kPollsWithoutDelay;
  ULONG waitedMs = 0;
  for (ULONG polls = 1;; ++polls) {
    UCHAR status = 0;
    FlashReadStatus(Adapter, &status);
    if (!(status & SPI_STATUS_BUSY)) return TRUE;
    if (polls < backToBack) continue;
    if (waitedMs >= limitMs) return FALSE;
    PlatDelayMs(1);
    ++waitedMs;
  }
}

}  // namespace

// ---- Bit level

void FlashChipSelect(PMP_ADAPTER Adapter, UCHAR state) {
  WritePortUchar(Adapter, REG_SPI_BITS, static_cast<UCHAR>(SPI_BITS_ALWAYS + state));
}

void FlashSetCommand(PMP_ADAPTER Adapter, UCHAR cmd) { ShiftOutByte(Adapter, cmd); }

void FlashSetAddress(PMP_ADAPTER Adapter, ULONG address) {
  for (int i = 23; i >= 0; --i) ShiftOutBit(Adapter, static_cast<UCHAR>((address >> i) & 1));
}

void FlashSetData(PMP_ADAPTER Adapter, UCHAR* data, USHORT len) {
  for (USHORT n = 0; n < len; ++n) ShiftOutByte(Adapter, data[n]);
  Trace("leave FlashSetData");
}

void FlashGetData(PMP_ADAPTER Adapter, UCHAR* data, USHORT len) {
  for (USHORT n = 0; n < len; ++n) {
    UCHAR byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<UCHAR>((byte << 1) | ShiftInBit(Adapter));
    data[n] = byte;
  }
}

// ---- Commands

BOOLEAN FlashReadStatus(PMP_ADAPTER Adapter, UCHAR* status) {
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_READ_STATUS);
  FlashGetData(Adapter, status, 1);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  return TRUE;
}

BOOLEAN FlashWriteEnable(PMP_ADAPTER Adapter) {
  Trace("enter FlashWriteEnable");
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_WRITE_ENABLE);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  // The latch is set when chip select rises: the data sheets ask for no
  // wait, the status poll after the program or erase is what waits.
  if (!Datasheet(Adapter)) PlatDelayMs(5);
  Trace("leave FlashWriteEnable");
  return TRUE;
}

BOOLEAN FlashWriteDisable(PMP_ADAPTER Adapter) {
  Trace("enter FlashWriteDisable");
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_WRITE_DISABLE);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  Trace("leave FlashWriteDisable");
  return TRUE;
}

BOOLEAN FlashReadDID(PMP_ADAPTER Adapter, UCHAR* buffer, ULONG* length) {
  Trace("enter FlashReadDID");
  *length = 3;
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_READ_JEDEC_ID);
  FlashGetData(Adapter, buffer, 1);
  FlashGetData(Adapter, buffer + 1, 2);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  Trace("leave FlashReadDID");
  return TRUE;
}

BOOLEAN FlashReadPage(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* buffer, ULONG* bufLen) {
  Trace("enter FlashReadPage");
  *bufLen = FLASH_PAGE_BYTES;
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_READ);
  FlashSetAddress(Adapter, AddressOf(sectorNo, pageNo));
  FlashGetData(Adapter, buffer, FLASH_PAGE_BYTES);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  Trace("leave FlashReadPage");
  return TRUE;
}

BOOLEAN FlashReadSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufLen) {
  Trace("enter FlashReadSector");
  *bufLen = FLASH_SECTOR_BYTES;
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_READ);
  FlashSetAddress(Adapter, AddressOf(sectorNo, 0));
  FlashGetData(Adapter, buffer, FLASH_SECTOR_BYTES);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  Trace("leave FlashReadSector");
  return TRUE;
}

BOOLEAN FlashWritePage(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* buffer, ULONG* bufLen) {
  PlatWriteStep step;
  if (!step.begun()) return FALSE;
  Trace("enter FlashWritePage");
  USHORT len = static_cast<USHORT>(*bufLen <= FLASH_PAGE_BYTES ? *bufLen : FLASH_PAGE_BYTES);
  FlashWriteEnable(Adapter);
  FlashChipSelect(Adapter, 0);
  FlashSetCommand(Adapter, SPI_CMD_PAGE_PROGRAM);
  FlashSetAddress(Adapter, AddressOf(sectorNo, pageNo));
  FlashSetData(Adapter, buffer, len);
  FlashChipSelect(Adapter, SPI_BITS_CS_RELEASE);
  *bufLen = len;
  BOOLEAN done = WaitWhileBusy(Adapter, kPageProgramLimitMs);
  Trace("leave FlashWritePage");
  return done;
}

namespace {

// A sector or block erase, traced by its name.
BOOLEAN EraseCommand(PMP_ADAPTER Adapter, UCHAR cmd, ULONG sectorNo, ULONG limitMs, const char* enter,
                     const char* leave) {
  PlatWriteStep step;
  if (!step.begun()) return FALSE;
  Trace(enter);
  FlashWriteEnable(Adapter);
  AddressCommand(Adapter, cmd, AddressOf(sectorNo, 0));
  BOOLEAN done = WaitWhileBusy(Adapter, limitMs);
  Trace(leave);
  return done;
}

BOOLEAN AllErased(const UCHAR* data, ULONG n) {
  for (ULONG k = 0; k < n; ++k) {
    if (data[k] != 0xFF) return FALSE;
  }
  return TRUE;
}

// A page of an erased sector; with the data-sheet timing a page of 0xFF
// bytes is left as the erase left it.
BOOLEAN ProgramErasedPage(PMP_ADAPTER Adapter, ULONG sectorNo, ULONG pageNo, UCHAR* data, ULONG* len) {
  if (Datasheet(Adapter) && AllErased(data, *len)) return TRUE;
  return FlashWritePage(Adapter, sectorNo, pageNo, data, len);
}

}  // namespace

BOOLEAN FlashEraseSector(PMP_ADAPTER Adapter, ULONG sectorNo) {
  return EraseCommand(Adapter, SPI_CMD_SECTOR_ERASE, sectorNo, kSectorEraseLimitMs, "enter FlashEraseSector",
                      "leave FlashEraseSector");
}

BOOLEAN FlashEraseBlock(PMP_ADAPTER Adapter, ULONG sectorNo) {
  return EraseCommand(Adapter, SPI_CMD_BLOCK_ERASE, sectorNo, kBlockEraseLimitMs, "enter FlashEraseBlock",
                      "leave FlashEraseBlock");
}

BOOLEAN FlashProgramSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufLen) {
  PlatWriteStep step;
  if (!step.begun()) return FALSE;
  // More than a sector would run into the next one, unerased.
  if (*bufLen > FLASH_SECTOR_BYTES) return FALSE;
  ULONG pages = *bufLen / FLASH_PAGE_BYTES;
  ULONG rest = *bufLen - pages * FLASH_PAGE_BYTES;
  // The first page goes last: a write cut short leaves the sector's first
  // bytes blank, so a sector that starts with its data is whole. The
  // firmware takes sector 0 for a valid image by its first bytes.
  BOOLEAN done = TRUE;
  for (ULONG p = 1; done && p < pages; ++p) {
    ULONG pageLen = FLASH_PAGE_BYTES;
    done = ProgramErasedPage(Adapter, sectorNo, p, buffer + p * FLASH_PAGE_BYTES, &pageLen);
  }
  if (done && rest != 0) done = ProgramErasedPage(Adapter, sectorNo, pages, buffer + pages * FLASH_PAGE_BYTES, &rest);
  if (done && pages != 0) {
    ULONG pageLen = FLASH_PAGE_BYTES;
    done = ProgramErasedPage(Adapter, sectorNo, 0, buffer, &pageLen);
  }
  return done;
}

BOOLEAN FlashWriteSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* buffer, ULONG* bufLen) {
  PlatWriteStep step;  // an erased sector is always programmed again
  if (!step.begun()) return FALSE;
  Trace("enter FlashWriteSector");
  BOOLEAN done = *bufLen <= FLASH_SECTOR_BYTES && FlashEraseSector(Adapter, sectorNo) &&
                 FlashProgramSector(Adapter, sectorNo, buffer, bufLen);
  Trace("leave FlashWriteSector");
  return done;
}

void FlashUnprotectSector(PMP_ADAPTER Adapter, ULONG sectorNo) {
  Trace("enter FlashUnprotectSector");
  AddressCommand(Adapter, SPI_CMD_UNPROTECT_SECTOR, AddressOf(sectorNo, 0));
  Trace("leave FlashUnprotectSector");
}

void FlashProtectSector(PMP_ADAPTER Adapter, ULONG sectorNo) {
  Trace("enter FlashProtectSector");
  AddressCommand(Adapter, SPI_CMD_PROTECT_SECTOR, AddressOf(sectorNo, 0));
  Trace("leave FlashProtectSector");
}
