// The traceability log of a factory line (--log FILE): one JSON line for
// each adapter a run works on and its action, with what the board carried
// before and what the action gave it. Several stations may append to one
// log: each line goes out whole in one append and is synced to the disk
// before the program goes on. Nothing secret goes into it (no keys, pass
// phrases or credential bytes; not the command line).
#pragma once

#include "core/adapter.h"

// Before any part is touched: opens the log for appending when --log was
// given. False, with the message on standard error, when it cannot be.
bool TraceLogOpen(ULONG editionBits);
// At the start of adapter index's turn, before anything of it is touched.
void TraceLogBeginAdapter(PMP_ADAPTER Adapter);
// Once its location and I/O base are loaded: the MAC address it answers with.
void TraceLogNoteBoard(PMP_ADAPTER Adapter);
// /flash /efuse: between the two actions, writes the flash action's line;
// the line at the end of the turn is then the eFuse action's. False as
// TraceLogEndAdapter.
bool TraceLogEndFlashStep(PMP_ADAPTER Adapter, int index, SHORT status);
// At the end of its turn: writes its line. False, with a message, when the
// line could not be written whole and synced.
bool TraceLogEndAdapter(PMP_ADAPTER Adapter, int index, SHORT status);
void TraceLogClose(void);
// Whether --log was given (and the log opened).
bool TraceLogIsOpen(void);
