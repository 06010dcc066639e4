// Who gets which identity (MAC address and serial number): one interface for
// every write that hands one out, whatever the source (a configuration file,
// or the identity ledger with --pool), used at the same points by every flow:
//
//   IdentityBegin     before the write reads its configuration: the source is
//                     chosen, a file is locked against the other stations
//   IdentityReserve   once the write has read it, before the board is
//                     touched: the guards (end of block, ENDID) and the next
//                     identity prepared; a ledger reservation checked
//                     (still this station's) and its lease renewed
//   IdentityCommit    right before the first step after which the identity
//                     may be on the board (a ledger reservation checked
//                     again)
//   IdentityRenew     between long steps after the commit: a ledger lease
//                     renewed
//   IdentityUsed      the board holds it, verified
//   IdentityReturned  the write can show nothing of it reached the board: it
//                     is handed out again (a file is put back as it was)
//   IdentitySkipped   it may have reached the board: never handed out again
//   IdentityEnd       the write is over: what is still open is settled (not
//                     committed: returned; committed: skipped); the lock goes
//
// What the write did with its identity stays in Adapter->Identity for the log.
#pragma once

#include <string>

#include "core/adapter.h"

// Where a write's identity may come from.
typedef struct _IDENTITY_REQUEST {
  const char* file;    // the configuration file the write reads
  const char* backup;  // its backup, or nullptr when the mode keeps none
  bool advances;       // serial production: the file's identity goes to this board
  bool keepFile;       // the file stays as it is
  bool keepNodeId;     // its NODEID line stays
  bool keepSn;         // its SN line stays
} IDENTITY_REQUEST;

// FALSE, with the message printed, when the file is held by another
// station past the wait (or cannot be locked), or has more than one name
// (hard links, CfgFileHasOneName); the write then ends with its
// status of a configuration file that cannot be opened. With a ledger
// identity for this run, GivenIdentity holds it from here on.
BOOLEAN IdentityBegin(PMP_ADAPTER Adapter, const IDENTITY_REQUEST& request);
// The request of serial production from the EEPROM or eFuse configuration
// file (CfgFileName): its backup, and what the operator keeps (/cfgnochg,
// /manchg, /snnchg).
IDENTITY_REQUEST CfgFileIdentityRequest(PMP_ADAPTER Adapter);

enum IdentityReserveResult : SHORT {
  IDENTITY_RESERVED = 0,
  IDENTITY_FILE_ERROR = 1,  // the file cannot be advanced (message printed)
  IDENTITY_USED_UP = 3,     // the file names the end of its block (message printed)
};
SHORT IdentityReserve(PMP_ADAPTER Adapter);
// TRUE when the write may go on; FALSE (message printed) when the next
// identity cannot be recorded, so this board must not take this one.
BOOLEAN IdentityCommit(PMP_ADAPTER Adapter);
// 0, or the status to end with: the file could not be advanced, or the
// ledger could not record the board.
SHORT IdentityUsed(PMP_ADAPTER Adapter);
void IdentityReturned(PMP_ADAPTER Adapter);
void IdentitySkipped(PMP_ADAPTER Adapter);
// Between two long steps of a write that has committed its identity: a
// ledger reservation's lease is renewed (see LedgerRunRenew).
void IdentityRenew(PMP_ADAPTER Adapter);
void IdentityEnd(PMP_ADAPTER Adapter);

// Whether the write's identity has been committed (and not yet settled).
bool IdentityCommitted(PMP_ADAPTER Adapter);

// What the write did with its identity, in a word: "used", "returned" or
// "skipped"; nullptr while it is open or when the write took none.
const char* IdentityOutcomeWord(const IDENTITY_RECORD& record);
// Where it came from: the configuration file's name, or "ledger:POOL".
std::string IdentitySourceText(PMP_ADAPTER Adapter);
// The identities its source still hands out after this write: up to the
// file's ENDID, the end of its block or the last serial number its digits
// count, whichever comes first; a ledger pool's free identities. False when
// that is not known.
bool IdentitiesLeft(PMP_ADAPTER Adapter, unsigned long long* left);

// A rework: the board already carries an identity of this line (held, its
// MAC address) when a write begins. Noted for the verdict and the log; FALSE,
// with the message, when --fresh-only refuses the board (nothing may be
// written to it then).
BOOLEAN NoteRework(PMP_ADAPTER Adapter, const UCHAR* held);
// For the EEPROM and the flash, whose image holds a MAC address whatever
// gave it: a rework when held lies in the block of next (the identity this
// write gives) below it, or the ledger records it as used.
BOOLEAN NoteReworkIfOfLine(PMP_ADAPTER Adapter, const UCHAR* held, const UCHAR* next);

// Notes an identity for the traceability log; a null part stays as it was.
void NoteRunIdentity(RUN_IDENTITY* identity, const UCHAR* nodeId, const UCHAR* sn);
