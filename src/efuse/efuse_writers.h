// The eFuse record writers: each appends one autoload record behind the last
// one, burning and checking it byte by byte, and repairs the stream when a
// byte does not take (voiding or completing the damaged bytes, then writing
// the record again). A run-wide fail counter bounds the retries.
#pragma once

#include "core/adapter.h"

// More failure events than this in one run and every writer gives up.
#define EFUSE_MAX_FAIL_COUNT 10

// All writers return TRUE when the record is in the array and the byte behind
// it reads blank. Intrbl selects the internal block (bytes 192-255) on
// models that have one; elsewhere the record area is used as without it.
BOOLEAN EfuseWriteGPhyReg(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue, UCHAR Intrbl);
BOOLEAN EfuseWriteEPhyReg(PMP_ADAPTER Adapter, USHORT nOffset, USHORT nValue, UCHAR Intrbl);
BOOLEAN EfuseWriteGMacIOReg(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue, USHORT nDataCnt, UCHAR Intrbl);
BOOLEAN EfuseWriteEmacCfgReg(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue, USHORT nDataCnt, UCHAR Intrbl);
// Config0-Config5 (I/O registers 0x51-0x56) from nCfgFrom on; generation 3
// writes them as I/O records.
BOOLEAN EfuseWriteGmacCfg(PMP_ADAPTER Adapter, ULONG nCfgFrom, USHORT nDataCnt, const UCHAR* pByteValue,
                          UCHAR Intrbl);
// MAC address bytes k whose bit k of byteEnb is 0; pByteValue holds them in
// ascending order and nDataCnt counts them.
BOOLEAN EfuseWriteGmacIdr(PMP_ADAPTER Adapter, UCHAR byteEnb, USHORT nDataCnt, const UCHAR* pByteValue,
                          UCHAR Intrbl);
// Card-reader register write through the indirect pair 0x70/0x74 (models
// with a card reader only).
BOOLEAN EfuseWriteCardReaderMacIo(PMP_ADAPTER Adapter, ULONG nOffset, ULONG nValue);
// The management controller's copy of the configured MAC address, through
// the indirect pair 0xB0/0xB4, and its live registers.
BOOLEAN EfuseWriteOobNodeId(PMP_ADAPTER Adapter);

// Makes the byte at dataPos, whose burn read back as failedHeader, harmless
// to the autoload. The caller continues at dataPos + 1 + *pWriteByteCnt.
BOOLEAN EFuseHeaderFailRecovery(PMP_ADAPTER Adapter, UCHAR failedHeader, USHORT dataPos, USHORT* pWriteByteCnt);

// Whether `bytes` more bytes of records fit behind the end of the stream in
// the record area; otherwise prints "\n EFuse is Full". A write of several
// records asks first, so that it never stops with only its first ones burned.
BOOLEAN EfuseRoomFor(PMP_ADAPTER Adapter, USHORT bytes);

// 0: no GPHY or EPHY record in the stream; 1: the last one is GPHY; 2: EPHY.
USHORT IsGphyAfterEphy(PMP_ADAPTER Adapter);

// ---- Recovery shapes shared by the writers ----------------------------------
// No burn goes beyond endLoc, the end of the area the writer works in.

// Burns 0x00 into the bytes from s up to the failed byte p, padded so that
// the run is a multiple of three bytes long, highest byte first. FALSE when
// p equals s, a byte does not read 0x00, or the run would pass endLoc.
// *next is the position behind the run.
BOOLEAN EfusePaddedVoiding(PMP_ADAPTER Adapter, USHORT s, USHORT p, USHORT endLoc, USHORT* next);
// The same recovery with an explicit end of the area (the writers pass
// theirs; the public form uses the record area's limit).
BOOLEAN EfuseHeaderFailRecoveryIn(PMP_ADAPTER Adapter, UCHAR failedHeader, USHORT dataPos, USHORT* pWriteByteCnt,
                                  USHORT endLoc);
