// Serial production from the identity ledger (--pool): the run's one
// identity is reserved before any part is touched, put on the board by the
// write flow in place of the configuration file's NODEID and SN (the file is
// then not advanced), and afterwards recorded as used or given back.
//
// The identity layer (identity.h) takes it for the write and reports the
// write's outcome. Once taken, an identity is given back only when the write
// shows it never reached the board: a write that ends in doubt leaves it
// reserved, where it is skipped, never handed out twice.
#pragma once

#include <string>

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
// The outcomes of the write that took the identity. Used: the board holds
// it (0, or the status to end with when the ledger could not record it).
// Returned: nothing of it reached the board; it is free again. Skipped: it
// may be on the board; it stays reserved for the operator to check.
SHORT LedgerRunUsed(PMP_ADAPTER Adapter);
// False when it could not be given back: it stays reserved (skipped).
bool LedgerRunReturned(void);
void LedgerRunSkipped(void);
// The pool of this run ("" without one), and its free identities now; false
// when the ledger cannot say.
std::string LedgerRunPoolName(void);
bool LedgerRunFreeCount(unsigned long long* free);
// Whether the ledger of this run records the MAC address as used by a board.
bool LedgerRunMacUsed(const UCHAR* mac);
// Renews the lease and checks that the reservation is still this run's:
// right before the board is touched, and again right before the identity
// may be on it. False, with the message printed, when the board must not
// be written: the identity went elsewhere (this run then holds none), or
// the ledger cannot say.
bool LedgerRunConfirm(void);
// Between long steps of a write that has committed its identity: the lease
// is renewed once a quarter of it has passed, so that the reservation
// never looks stale while the station works. A failure is only told: the
// board may hold the identity already, and the write goes on.
void LedgerRunRenew(void);
// End of the run: an identity no flow took goes back; the connection closes.
void LedgerEndRun(void);
