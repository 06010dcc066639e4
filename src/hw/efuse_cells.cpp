// eFuse cell access through the access register, for the three protocols:
// generation 1-2 plain cells, generation 1-2 16+1 cells, generation 3.
#include "hw/efuse_cells.h"

#include <cstring>

#include "hw/host_driver.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "hw/stall.h"
#include "platform/platform.h"

namespace {

// Reads and burns single bytes of the 256-byte array by writing a command to the access register
// and polling its flag. EFuseRead picks the protocol, then refills or empties the adapter's cache;
// EFuseWrite empties the cache first and judges a burn by reading the byte back. Both share
// EfuseAccessTimedOut: after a time-out EFuseRead caches nothing more, and with EfuseOneTimeout
// set neither touches the register again. With WinPg2 set, host driver calls replace the register
// protocol. The write counter and the error flags are built on these two calls and record events
// by clearing bits.
const int kMaxPolls = 300;
// Together with kMaxPolls this limits one wait to about 30 ms (300 x 100 us), plus the time of the
// register reads.
const USHORT kPollStallUs = 100;
const USHORT kLastCell = 0xFF;

// Polls the access register while busy(value) holds; false on time-out (a
// change seen on the last poll counts as a time-out too).
template <typename Busy>
bool Poll(PMP_ADAPTER Adapter, Busy busy) {
  ULONG value = 0;
  int polls = 0;
  do {
    // The stall precedes the first read, so the flag is not sampled immediately after the command
    // is written.
    KeStallExecutionProcessor(Adapter, kPollStallUs);
    ReadPortUlong(Adapter, Adapter->EFuseAccess, &value);
    ++polls;
  } while (busy(value) && polls < kMaxPolls);
  return polls < kMaxPolls;
}

ULONG ReadAccessRegister(PMP_ADAPTER Adapter) {
  ULONG value;
  ReadPortUlong(Adapter, Adapter->EFuseAccess, &value);
  return value;
}

void WriteAccessRegister(PMP_ADAPTER Adapter, ULONG value) { WritePortUlong(Adapter, Adapter->EFuseAccess, value); }

// A flow that sets EfuseOneTimeout takes a flag that did not change once as
// dead for the rest of the run: every later access fails at once instead of
// waiting and prompting again for each of the array's cells.
bool GivenUp(PMP_ADAPTER Adapter) { return Adapter->EfuseOneTimeout && Adapter->EfuseAccessTimedOut; }

// Leaves the mark that GivenUp and EFuseRead test, then waits for a key.
void ReportTimeout(PMP_ADAPTER Adapter, const char* what) {
  Adapter->EfuseAccessTimedOut = 1;
  PlatPrintf("\n\tEFuse %s access flag not changed. Press any key to continue...", what);
  PlatGetKey();
}

// Cells are paired into words with the odd byte in the high half: from 0x1234, byte 5 is 0x12 and
// byte 4 is 0x34.
UCHAR HalfOf(ULONG word, USHORT reg) { return static_cast<UCHAR>((reg & 1) ? word >> 8 : word); }

// The word burned for one byte: the other half stays 0xFF, which changes nothing.
USHORT BurnWord(USHORT reg, UCHAR data) {
  // Data 0x12 for byte 5 gives 0x12FF, for byte 4 it gives 0xFF12.
  return (reg & 1) ? static_cast<USHORT>((data << 8) | 0xFF) : static_cast<USHORT>(0xFF00 | data);
}

// Opens a zero bit at position p and moves the bits above it up by one, giving 17 bits: 0xFFFF
// with p = 3 becomes 0x1FFF7. With p = 16 the data is unchanged and the extra bit is the top one.
ULONG InsertDummyBit(USHORT data, UCHAR p) {
  ULONG low = data & ((1u << p) - 1);
  ULONG high = static_cast<ULONG>(data) >> p;
  return low | (high << (p + 1));
}

// Undoes InsertDummyBit for the same p, whatever value the extra bit has.
USHORT RemoveDummyBit(ULONG coded, UCHAR p) {
  ULONG low = coded & ((1u << p) - 1);
  ULONG high = coded >> (p + 1);
  return static_cast<USHORT>(low | (high << p));
}

// The same test also chooses the layout of the bookkeeping bytes in EfuseMaxTblIdx and
// EfuseIoErrIdx.
bool MaskAroundAccess(PMP_ADAPTER Adapter) { return Adapter->HwSuppInternalEfuseVer >= 2; }

// Gives 0 for 0xFF, 2 for 0xFC and 8 for 0x00, so 8 means that no bit is left to clear.
UCHAR TrailingZeros(UCHAR b) {
  UCHAR n = 0;
  while (n < 8 && !(b & (1 << n))) ++n;
  return n;
}

}  // namespace

static UCHAR EFuseReadUncached(PMP_ADAPTER Adapter, USHORT reg);

// Position of the first counter byte; the second lies one below it. The older layout uses 255 and
// 254.
USHORT EfuseMaxTblIdx(PMP_ADAPTER Adapter) {
  return MaskAroundAccess(Adapter) ? static_cast<USHORT>(Adapter->EfuseWrByteLimit + 3) : 255;
}

USHORT EfuseIoErrIdx(PMP_ADAPTER Adapter) {
  return MaskAroundAccess(Adapter) ? static_cast<USHORT>(Adapter->EfuseWrByteLimit - 2) : 253;
}

// The register is read and rewritten with one bit changed, so the mask bit in the same register
// keeps its state. Adapters without the lock return at once, without the delay.
void EnableEFuseWrite(PMP_ADAPTER Adapter) {
  if (!Adapter->HwSuppEfuseLock) return;
  UCHAR value;
  ReadPortUchar(Adapter, Adapter->EfuseSwitch, &value);
  WritePortUchar(Adapter, Adapter->EfuseSwitch, value | EFUSE_SWITCH_WRITE_ENABLE);
  PlatDelayMs(5);
}

void DisableEFuseWrite(PMP_ADAPTER Adapter) {
  if (!Adapter->HwSuppEfuseLock) return;
  UCHAR value;
  ReadPortUchar(Adapter, Adapter->EfuseSwitch, &value);
  WritePortUchar(Adapter, Adapter->EfuseSwitch, value & static_cast<UCHAR>(~EFUSE_SWITCH_WRITE_ENABLE));
}

void EnableEFuseMask(PMP_ADAPTER Adapter) {
  if (!Adapter->HwSuppEfuseMask) return;
  UCHAR value;
  ReadPortUchar(Adapter, Adapter->EfuseSwitch, &value);
  WritePortUchar(Adapter, Adapter->EfuseSwitch, value | EFUSE_SWITCH_MASK);
}

void DisableEFuseMask(PMP_ADAPTER Adapter) {
  if (!Adapter->HwSuppEfuseMask) return;
  UCHAR value;
  ReadPortUchar(Adapter, Adapter->EfuseSwitch, &value);
  WritePortUchar(Adapter, Adapter->EfuseSwitch, value & static_cast<UCHAR>(~EFUSE_SWITCH_MASK));
}

// The position climbs with the word address and then falls back: word 3 gives 3, word 0x10 gives
// 16 and word 0x13 gives 13. Encoder and decoder must both use this, or data bits shift.
UCHAR CalcEfuseDummyBitPos(USHORT reg) {
  UCHAR low5 = reg & 0x1F;
  return (low5 & 0x10) ? static_cast<UCHAR>(16 - (low5 & 0x0F)) : static_cast<UCHAR>(low5 & 0x0F);
}

ULONG Encode16Plus1EfuseCmd(PMP_ADAPTER Adapter, USHORT reg, USHORT Data) {
  ULONG coded = InsertDummyBit(Data, CalcEfuseDummyBitPos(reg));
  if (Adapter->HwSuppEfuseVer == 3) {
    // The address fills bits 16 to 22 here, so the 17th coded bit cannot follow the other sixteen
    // and goes to bit 23. In the other format the address starts at bit 17 and the coded bits stay
    // together.
    return EFUSE_ACCESS_BURN_V3 | (static_cast<ULONG>(reg & 0x7F) << 16) | (coded & 0xFFFF) | (((coded >> 16) & 1) << 23);
  }
  return EFUSE_ACCESS_FLAG | (static_cast<ULONG>(reg & 0x7F) << 17) | (coded & 0x1FFFF);
}

// The word address comes from the register value itself, as the position of the extra bit depends
// on it.
ULONG Decode16Plus1EfuseCmd(PMP_ADAPTER Adapter, ULONG DwCmd) {
  USHORT reg;
  ULONG coded;
  if (Adapter->HwSuppEfuseVer == 3) {
    reg = (DwCmd >> 16) & 0x7F;
    coded = (DwCmd & 0xFFFF) | (((DwCmd >> 23) & 1) << 16);
  } else {
    reg = (DwCmd >> 17) & 0x7F;
    coded = DwCmd & 0x1FFFF;
  }
  return RemoveDummyBit(coded, CalcEfuseDummyBitPos(reg));
}

// Here the flag is written as set and clears when the data is ready, the reverse of the older
// read. A direct call passes by the mask, the give-up test and the cache, which EFuseRead handles.
UCHAR EFuseReadV3(PMP_ADAPTER Adapter, USHORT reg) {
  WriteAccessRegister(Adapter, EFUSE_ACCESS_FLAG | (static_cast<ULONG>((reg / 2) & 0x3FF) << 16));
  if (!Poll(Adapter, [](ULONG v) { return (v & EFUSE_ACCESS_FLAG) != 0; })) {
    ReportTimeout(Adapter, "read");
    return 0x00;
  }
  return HalfOf(Decode16Plus1EfuseCmd(Adapter, ReadAccessRegister(Adapter)), reg);
}

void EFuseDropCache(PMP_ADAPTER Adapter) {
  for (unsigned pos = 0; pos < EFUSE_BYTES; ++pos) Adapter->EfuseCache.valid[pos] = 0;
}

static void CacheByte(PMP_ADAPTER Adapter, USHORT reg, UCHAR value) {
  EFUSE_READ_CACHE& cache = Adapter->EfuseCache;
  if (reg > kLastCell) return;
  // The cached bytes belong to one I/O base; when another adapter is selected they are dropped
  // before the new base is recorded.
  if (cache.ioaddr != Adapter->ioaddr) {
    EFuseDropCache(Adapter);
    cache.ioaddr = Adapter->ioaddr;
  }
  cache.bytes[reg] = value;
  cache.valid[reg] = 1;
}

UCHAR EFuseReadCached(PMP_ADAPTER Adapter, USHORT reg) {
  const EFUSE_READ_CACHE& cache = Adapter->EfuseCache;
  if (reg <= kLastCell && cache.ioaddr == Adapter->ioaddr && cache.valid[reg]) return cache.bytes[reg];
  return EFuseRead(Adapter, reg);
}

void EFuseReadAllCached(PMP_ADAPTER Adapter, UCHAR* bytes) {
  EFUSE_READ_CACHE& cache = Adapter->EfuseCache;
  // Cells in memory are all read at once, as EFuseRead would read each.
  if (Adapter->EfuseCells && !Adapter->EfuseAccessTimedOut) {
    if (cache.ioaddr != Adapter->ioaddr) {
      EFuseDropCache(Adapter);
      cache.ioaddr = Adapter->ioaddr;
    }
    for (unsigned pos = 0; pos < EFUSE_BYTES; ++pos) {
      if (cache.valid[pos]) continue;
      cache.bytes[pos] = Adapter->EfuseCells->cells[pos];
      cache.valid[pos] = 1;
    }
  }
  // The dump and the reports read the whole array again and again between
  // burns: once all of it is cached, one copy.
  if (cache.ioaddr == Adapter->ioaddr && !memchr(cache.valid, 0, sizeof cache.valid)) {
    memcpy(bytes, cache.bytes, sizeof cache.bytes);
    return;
  }
  for (USHORT pos = 0; pos <= kLastCell; ++pos) bytes[pos] = EFuseReadCached(Adapter, pos);
}

// The buffer must hold 256 bytes. The counter is wider than a byte so that it can pass 0xFF and
// end the loop.
void EFuseReadAll(PMP_ADAPTER Adapter, UCHAR* bytes) {
  for (USHORT pos = 0; pos <= kLastCell; ++pos) bytes[pos] = EFuseRead(Adapter, pos);
}

UCHAR EFuseRead(PMP_ADAPTER Adapter, USHORT reg) {
  UCHAR value = EFuseReadUncached(Adapter, reg);
  // Once an access has timed out, no byte read is taken as the array's.
  if (Adapter->EfuseAccessTimedOut) {
    EFuseDropCache(Adapter);
  } else {
    CacheByte(Adapter, reg, value);
  }
  return value;
}

void EfuseUseCellArray(PMP_ADAPTER Adapter, EFUSE_CELL_ARRAY* array) {
  Adapter->EfuseCells = array;
  EFuseDropCache(Adapter);
}

static UCHAR EFuseReadUncached(PMP_ADAPTER Adapter, USHORT reg) {
  if (Adapter->EfuseCells) return Adapter->EfuseCells->cells[reg & kLastCell];
  if (Adapter->WinPg2 == 1) return WinPgReadEfuse(reg);
  if (GivenUp(Adapter)) return 0x00;  // what a timed-out read gives
  if (MaskAroundAccess(Adapter)) EnableEFuseMask(Adapter);
  UCHAR result;
  if (Adapter->HwSuppEfuseVer == 3) {
    result = EFuseReadV3(Adapter, reg);
  } else {
    ULONG command = Adapter->HwSupp16Plus1 ? static_cast<ULONG>((reg / 2) & 0x3FF) << 17
                                           : static_cast<ULONG>(reg & 0xFF) << 8;
    WriteAccessRegister(Adapter, command);
    if (!Poll(Adapter, [](ULONG v) { return (v & EFUSE_ACCESS_FLAG) == 0; })) {
      ReportTimeout(Adapter, "read");
      result = 0x00;
    } else {
      ULONG value = ReadAccessRegister(Adapter);
      result = Adapter->HwSupp16Plus1 ? HalfOf(Decode16Plus1EfuseCmd(Adapter, value), reg)
                                      : static_cast<UCHAR>(value);
    }
  }
  if (MaskAroundAccess(Adapter)) DisableEFuseMask(Adapter);
  return result;
}

// What every burn leaves in the run's bookkeeping, whatever its outcome.
static void NoteBurn(PMP_ADAPTER Adapter, USHORT reg, UCHAR data) {
  if (reg >= Adapter->EfuseEndOfAutloadPos) Adapter->EfuseEndOfAutloadPos = static_cast<USHORT>(reg + 1);
  Adapter->EfuseRecTable[reg] = data;
}

// Issues the burn command and waits for the write flag; the read-back is the
// caller's. False on time-out.
static bool Burn(PMP_ADAPTER Adapter, ULONG command, ULONG flag) {
  // Write enable surrounds just the command and its wait, and is taken back on both ways out.
  EnableEFuseWrite(Adapter);
  WriteAccessRegister(Adapter, command);
  if (!Poll(Adapter, [flag](ULONG v) { return (v & flag) != 0; })) {
    ReportTimeout(Adapter, "write");
    DisableEFuseWrite(Adapter);
    return false;
  }
  DisableEFuseWrite(Adapter);
  return true;
}

UCHAR EfuseReadAt(PMP_ADAPTER Adapter, unsigned pos) {
  // The range is tested before the cast, as 0x10005 would otherwise narrow to cell 5.
  return pos <= kLastCell ? EFuseRead(Adapter, static_cast<USHORT>(pos)) : 0xFF;
}

UCHAR EfuseReadCachedAt(PMP_ADAPTER Adapter, unsigned pos) {
  return pos <= kLastCell ? EFuseReadCached(Adapter, static_cast<USHORT>(pos)) : 0xFF;
}

BOOLEAN EFuseWriteV3(PMP_ADAPTER Adapter, USHORT reg, UCHAR data) {
  // Emptied here as well, because this function can be called without going through EFuseWrite.
  EFuseDropCache(Adapter);
  ULONG command = Encode16Plus1EfuseCmd(Adapter, reg / 2, BurnWord(reg, data));
  if (!Burn(Adapter, command, EFUSE_ACCESS_BURN_V3)) return 1;
  return EFuseRead(Adapter, reg) != data ? 1 : 0;
}

BOOLEAN EFuseWrite(PMP_ADAPTER Adapter, USHORT reg, UCHAR data) {
  // There are 256 cells; a position beyond them is never burned.
  if (reg > kLastCell) return 1;
  EFuseDropCache(Adapter);
  ++Adapter->EfuseBurnCount;
  if (Adapter->EfuseCells) {
    NoteBurn(Adapter, reg, data);
    Adapter->EfuseCells->cells[reg] &= data;
    ++Adapter->EfuseCells->burns;
    return EFuseRead(Adapter, reg) != data ? 1 : 0;
  }
  if (Adapter->WinPg2 == 1) {
    WinPgEnableWriteEfuse();
    WinPgWriteEfuse(reg, data);
    WinPgDisableWriteEfuse();
    return WinPgReadEfuse(reg) != data ? 1 : 0;
  }
  if (GivenUp(Adapter)) return 1;
  if (MaskAroundAccess(Adapter)) EnableEFuseMask(Adapter);
  NoteBurn(Adapter, reg, data);

  BOOLEAN failed;
  if (Adapter->HwSuppEfuseVer == 3) {
    failed = EFuseWriteV3(Adapter, reg, data);
  } else {
    ULONG command = Adapter->HwSupp16Plus1 ? Encode16Plus1EfuseCmd(Adapter, reg / 2, BurnWord(reg, data))
                                           : EFUSE_ACCESS_FLAG | (static_cast<ULONG>(reg) << 8) | data;
    if (Adapter->WrEfuseIncrVolt) command = (command | EFUSE_ACCESS_VOLT_UP) & ~EFUSE_ACCESS_VOLT_DOWN;
    failed = Burn(Adapter, command, EFUSE_ACCESS_FLAG) ? (EFuseRead(Adapter, reg) != data ? 1 : 0) : 1;
  }
  if (MaskAroundAccess(Adapter)) DisableEFuseMask(Adapter);
  return failed;
}

// Burning 0x00 asks for every bit to be cleared, so it can be laid over whatever the byte already
// holds. Up to five burns are tried.
BOOLEAN EfuseWriteInvalidCmd(PMP_ADAPTER Adapter, USHORT reg) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A timed-out read gives 0x00, which is no proof of a voided byte.
    if (GivenUp(Adapter)) return FALSE;
    EFuseWrite(Adapter, reg, 0x00);
    if (EFuseRead(Adapter, reg) == 0x00) return TRUE;
  }
  return FALSE;
}

// Records one write by clearing the lowest bit still set: 0xF8 becomes 0xF0. When the first byte
// is used up the one below it takes over, and FALSE means that all 16 marks are spent.
BOOLEAN CountEfuseWritingNum(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "CountEfuseWritingNum");
  USHORT top = EfuseMaxTblIdx(Adapter);
  for (USHORT k = 0; k < 2; ++k) {
    USHORT pos = static_cast<USHORT>(top - k);
    UCHAR n = TrailingZeros(EFuseRead(Adapter, pos));
    if (n < 8) {
      UCHAR value = EFuseRead(Adapter, pos);
      EFuseWrite(Adapter, pos, static_cast<UCHAR>(value & ~(1u << n)));
      return TRUE;
    }
  }
  return FALSE;
}

// Only collects flags in memory; WrEfuseIoErrToNic is what burns them.
void SetHwIoErr(PMP_ADAPTER Adapter, ULONG EfuseIoErrReason) { Adapter->EfuseIoStatus |= EfuseIoErrReason & 0xF; }

BOOLEAN WrEfuseIoErrToNic(PMP_ADAPTER Adapter) {
  USHORT pos = EfuseIoErrIdx(Adapter);
  UCHAR old = EFuseRead(Adapter, pos);
  // Flags are stored active low and earlier ones are kept: status 0x5 on a blank 0xFF gives 0xFA.
  UCHAR value = static_cast<UCHAR>(old & ~(Adapter->EfuseIoStatus & 0xF));
  // With no new flag to store, no burn is spent.
  if (value == old) return TRUE;
  return EFuseWrite(Adapter, pos, value) ? FALSE : TRUE;
}

void DispEfuseWrCnt(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "DisplayEfuseWrStatus");
  USHORT top = EfuseMaxTblIdx(Adapter);
  for (USHORT k = 0; k < 2; ++k) {
    UCHAR n = TrailingZeros(EFuseRead(Adapter, static_cast<USHORT>(top - k)));
    if (n < 8) {
      // With the first byte at 0x00 and the second at 0xFC this prints 8 + 2 = 10.
      PlatPrintf("\n Efuse Write Count = %d ", 8 * k + n);
      return;
    }
  }
  PlatPrintf("\n Efuse Write Count = More than %d ", 16);
}

void DispEfuseWrErrStatus(PMP_ADAPTER Adapter) {
  static const char* const kFlags[4] = {"EFUSE_IO_ERR_PRE_READ ", "EFUSE_IO_ERR_RECOVERY ",
                                        "EFUSE_IO_ERR_DIFF_VOLT_COMP ", "EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED "};
  UCHAR flags = EFuseRead(Adapter, EfuseIoErrIdx(Adapter));
  PlatPrintf("\n Error Status = ");
  if (flags == 0xFF) PlatPrintf("Normal");
  for (int bit = 0; bit < 4; ++bit) {
    // A cleared bit is a raised flag, so 0xFA prints the names for bits 0 and 2.
    if (!(flags & (1 << bit))) PlatPrintf("%s", kFlags[bit]);
  }
}
