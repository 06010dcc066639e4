// eFuse cell access: one byte read or burned through the access register,
// the write-enable and mask bits, the 16+1 coding, and the two bookkeeping
// bytes (write counter and error flags).
#pragma once

#include "core/adapter.h"

// Error flags gathered in EfuseIoStatus and stored, active low, in the array.
#define EFUSE_IO_ERR_PRE_READ 0x1
#define EFUSE_IO_ERR_RECOVERY 0x2
#define EFUSE_IO_ERR_DIFF_VOLT_COMP 0x4
#define EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED 0x8

// The cells are reached through the controller's access register, or, with
// an array given, in memory: the backend of the fuzz targets and of the tests
// of the layers above where the register protocol is not what is tested.
// The array behaves as the cells do: a burn only clears bits (the new byte is
// old AND data) and always completes, addresses wrap at the 256 cells as the
// access register's do, and nothing else (write enable, mask, timing) exists.
typedef struct _EFUSE_CELL_ARRAY {
  UCHAR cells[EFUSE_BYTES];
  ULONG burns;  // burns issued, whatever they changed
} EFUSE_CELL_ARRAY;
// From now on the adapter's cells are `array` (null: the access register).
void EfuseUseCellArray(PMP_ADAPTER Adapter, EFUSE_CELL_ARRAY* array);

UCHAR EFuseRead(PMP_ADAPTER Adapter, USHORT reg);
// The byte at pos; positions beyond the 256 cells read blank (0xFF), so that
// a length or position taken from the array never reads outside it.
UCHAR EfuseReadAt(PMP_ADAPTER Adapter, unsigned pos);
// The byte as last read since the last burn, or read now: for walking the
// record stream. A burn's read-back and the closing comparison use EFuseRead.
UCHAR EFuseReadCached(PMP_ADAPTER Adapter, USHORT reg);
// The same, beyond the 256 cells reading blank as EfuseReadAt does.
UCHAR EfuseReadCachedAt(PMP_ADAPTER Adapter, unsigned pos);
void EFuseDropCache(PMP_ADAPTER Adapter);
// All 256 bytes as EFuseReadCached gives them, byte by byte.
void EFuseReadAllCached(PMP_ADAPTER Adapter, UCHAR* bytes);
// All 256 bytes read from the cells now.
void EFuseReadAll(PMP_ADAPTER Adapter, UCHAR* bytes);
// Returns 0 when the byte reads back as burned, 1 otherwise.
BOOLEAN EFuseWrite(PMP_ADAPTER Adapter, USHORT reg, UCHAR data);
UCHAR EFuseReadV3(PMP_ADAPTER Adapter, USHORT reg);
BOOLEAN EFuseWriteV3(PMP_ADAPTER Adapter, USHORT reg, UCHAR data);

void EnableEFuseWrite(PMP_ADAPTER Adapter);
void DisableEFuseWrite(PMP_ADAPTER Adapter);
void EnableEFuseMask(PMP_ADAPTER Adapter);
void DisableEFuseMask(PMP_ADAPTER Adapter);

// reg is a word address here.
UCHAR CalcEfuseDummyBitPos(USHORT reg);
ULONG Encode16Plus1EfuseCmd(PMP_ADAPTER Adapter, USHORT reg, USHORT Data);
ULONG Decode16Plus1EfuseCmd(PMP_ADAPTER Adapter, ULONG DwCmd);

BOOLEAN EfuseWriteInvalidCmd(PMP_ADAPTER Adapter, USHORT reg);
BOOLEAN CountEfuseWritingNum(PMP_ADAPTER Adapter);
void SetHwIoErr(PMP_ADAPTER Adapter, ULONG EfuseIoErrReason);
BOOLEAN WrEfuseIoErrToNic(PMP_ADAPTER Adapter);
void DispEfuseWrCnt(PMP_ADAPTER Adapter);
void DispEfuseWrErrStatus(PMP_ADAPTER Adapter);

// Positions of the bookkeeping bytes for the adapter's layout.
USHORT EfuseMaxTblIdx(PMP_ADAPTER Adapter);
USHORT EfuseIoErrIdx(PMP_ADAPTER Adapter);
