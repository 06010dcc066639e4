// The actions of the flash flow and the sector helpers they share. Each
// action runs with the flash taken over and identified; on success the flow
// hands it back, on failure the action has done what its exit asks.
#pragma once

#include "core/adapter.h"

// Hands the flash back (nothing else) and returns status.
SHORT FlashHandBack(PMP_ADAPTER Adapter, SHORT status);
// For the log, before the flash is handed back: the node ID its settings
// sector holds now (none when it holds no settings).
void FlashNoteBoardAfter(PMP_ADAPTER Adapter);
// The node ID of a board whose flash holds a valid image with settings;
// FALSE when it holds none.
BOOLEAN FlashHeldNodeId(PMP_ADAPTER Adapter, UCHAR* nodeId);

// The normal end of an action whose work on the board is done although a
// file it owes the line was not written: the flash handed back and the
// firmware resumed as after success, then status.
SHORT FlashDoneWith(PMP_ADAPTER Adapter, SHORT status);

// " %c Proceeding.....%2d.0%%\r" after sector index i of total (the dump's
// line has a blank before the carriage return).
void FlashProgressLine(ULONG i, ULONG total, BOOLEAN dump);

// A whole sector (4096 bytes) read from or written to the flash.
BOOLEAN FlashReadWholeSector(PMP_ADAPTER Adapter, ULONG sectorNo, UCHAR* data);
BOOLEAN FlashWriteWholeSector(PMP_ADAPTER Adapter, ULONG sectorNo, const UCHAR* data);

// The first offset below n where the two differ; n when none does.
ULONG FlashFirstDifference(const UCHAR* a, const UCHAR* b, ULONG n);

// Page 0 of sector 0 carries the chip's image signature (with acceptMarker
// also the write marker); otherwise prints the empty-flash message.
BOOLEAN FlashImagePresent(PMP_ADAPTER Adapter, BOOLEAN acceptMarker);

SHORT FlashActionWrite(PMP_ADAPTER Adapter);
SHORT FlashActionUpdateFirmware(PMP_ADAPTER Adapter);
SHORT FlashActionVerify(PMP_ADAPTER Adapter);
SHORT FlashActionDump(PMP_ADAPTER Adapter);
SHORT FlashActionReadSector(PMP_ADAPTER Adapter);
SHORT FlashActionEraseSector(PMP_ADAPTER Adapter);
SHORT FlashActionInfo(PMP_ADAPTER Adapter);
SHORT FlashActionOutputScd(PMP_ADAPTER Adapter);
SHORT FlashActionChangeKey(PMP_ADAPTER Adapter);
SHORT FlashActionSetDash(PMP_ADAPTER Adapter);
