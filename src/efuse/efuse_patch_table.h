// The model patch groups as data: each row names the models it applies to,
// the condition under which its records are appended, and the records in
// order. PatchEfuse runs the rows in table order.
#pragma once

#include <cstdint>

#include "core/adapter.h"

enum PatchOpKind : UCHAR {
  PatchEphy,               // EPHY reg <- value
  PatchGphy,               // GPHY reg <- value
  PatchIo,                 // I/O reg <- value (count bytes)
  PatchCfg,                // configuration reg <- value (count bytes)
  PatchClearThenEphy,      // void the other values of EPHY reg, then EPHY reg <- value
  PatchReplaceEphyToGphy,  // void every EPHY record of reg
  PatchReplaceEphyValue,   // EPHY records of reg holding value get value2
  PatchBurnOver,           // burn value into count bytes from reg, in place
};

// Appended without looking for an identical record first.
#define PATCH_NO_CHECK 0x01

typedef struct _PATCH_OP {
  PatchOpKind kind;
  USHORT reg;
  ULONG value;
  ULONG value2;
  UCHAR count;
  UCHAR flags;
} PATCH_OP;

enum PatchCondition : UCHAR {
  PatchAlways,
  PatchIfDiffF864Pin,
  PatchIfLedDrvPatch,
  PatchIfCapaPatch,
  PatchIfNoCapaPatch,
  PatchIfClrAspmPara,
  PatchIfNoClrAspmPara,
  PatchIfNoSkipGmacIoF4,
  PatchIfG8AsF9,
  PatchIfG9AsG8,
  PatchIfIcVersion,         // TcrHwIcVer equals value
  PatchIfNoEphyRecord,      // the stream holds no EPHY record of reg
  PatchIfCfgSupplies,       // the stream gives configuration reg (1 byte) the value
  PatchIfIoNotSupplied,     // the stream does not give I/O reg (4 bytes) the value
  PatchIfIoPairNotSupplied, // not I/O reg = value with I/O reg2 = value2 6 bytes behind
  PatchIfBytesRead,         // the end lies beyond reg2 and bytes reg..reg2 read value
  PatchIfF9DidMissing,      // as F9, after an EEPROM write, the NIC table without DID
};

typedef struct _PATCH_GROUP_ROW {
  UCHAR group = 0;       // the patch group the row belongs to, for traces and tests
  uint64_t models = 0;   // bit m set: model value m
  PatchCondition condition = PatchAlways;
  USHORT reg = 0;        // arguments of the condition
  ULONG value = 0;
  USHORT reg2 = 0;
  ULONG value2 = 0;
  // When channelType is set, the row's records are appended only while the
  // stream holds no such indirect write (channel type, address, value).
  UCHAR channelType = 0;
  USHORT channelAddr = 0;
  ULONG channelValue = 0;
  USHORT minRoom = 0;    // bytes that must remain behind the end (0: no check)
  UCHAR intrbl = 0;      // every record and check in the internal block
  const PATCH_OP* ops = nullptr;
  UCHAR opCount = 0;
} PATCH_GROUP_ROW;

extern const PATCH_GROUP_ROW kPatchGroups[];
extern const unsigned kPatchGroupCount;
