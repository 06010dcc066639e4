// Serial production from the identity ledger (--pool): the run's one
// identity is reserved before any part is touched, put on the board by the
// write flow in place of the configuration file's NODEID and SN (the file is
// then not advanced), and afterwards recorded as used or given back.
//
// A flow that writes an identity calls LedgerRunTakeIdentity while it builds
// what it writes, and LedgerRunBoardResult once it knows whether the board
// holds the identity (verified and valid) or not. Once taken, an identity is
// given back only on that report: a flow that ends in doubt leaves it
// reserved, where it is skipped, never handed out twice.
#pragma once

#include "core/adapter.h"
#include "ledger/ledger.h"

// The ledger options of this run (from the platform options).
void LedgerRunConfigure(const LedgerOptions& options);
// After the command line, before any hardware: checks the request, connects,
// and reserves the identity when --pool was given. 0, or the status to end
// the run with (the message printed).
SHORT LedgerBeginRun(PMP_ADAPTER Adapter);
// The identity for the board, or nullptr when this run takes none from the
// ledger.
const LEDGER_IDENTITY* LedgerRunTakeIdentity(void);
// Whether this run holds an identity from the ledger (its configuration
// file then gives no identity and is not advanced).
bool LedgerRunHasIdentity(void);
// The write is over: the board holds the identity, or it does not. 0, or the
// status to end with when the ledger could not record it.
SHORT LedgerRunBoardResult(PMP_ADAPTER Adapter, bool boardHoldsIdentity);
// The eFuse write (PgEfuse) with the run's ledger identity, when it has one.
SHORT PgEfuseWithLedger(PMP_ADAPTER Adapter);
// The flash flow (PgFlash) with the run's ledger identity, when it has one:
// the flash write (/wr) takes its node ID.
SHORT PgFlashWithLedger(PMP_ADAPTER Adapter);
// End of the run: an identity no flow took goes back; the connection closes.
void LedgerEndRun(void);
