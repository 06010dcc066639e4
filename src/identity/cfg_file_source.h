// Identities from a configuration file (the EEPROM's F3.cfg, the eFuse's
// G8EF.cfg, the flash's G7SPI.cfg): the file names the identity (NODEID,
// SN) the next board gets, and serial production moves it on by one.
//
// One rule for every flow: a cut at any point leaves either a board without
// a valid identity or a file already past it; when in doubt an identity is
// skipped, never reused. So the advanced file (and its backup) is prepared
// before the board is touched, and committed right before the first step
// after which the board may hold the identity. An identity the flow can
// show never reached the board is given back: the file as it was.
#pragma once

#include "core/adapter.h"

enum CfgAdvanceResult : SHORT {
  CFG_ADVANCE_OK = 0,
  CFG_ADVANCE_FILE_ERROR = 1,     // the file cannot be advanced; message printed
  CFG_ADVANCE_RANGE_USED_UP = 3,  // the file names the end of its NODEID block
};
// Checks the identity lines the reader noted (CfgNodeIdLine, CfgSnLine) and
// writes the advanced file and the backup (when the record names one) under
// temporary names beside them. Call before the board is touched; nothing
// changes on a failure.
SHORT PrepareCfgAdvance(PMP_ADAPTER Adapter);
// FALSE, with the message printed, when the file is one file under several
// names (hard links): the advance replaces it by a rename, so only the name
// it went through would move on and the others would hand the same
// identity out again. A symbolic link is followed and is fine.
BOOLEAN CfgFileHasOneName(const char* name);
// The same for a file known to have that many names.
BOOLEAN CfgFileHasOneName(const char* name, unsigned long names);
// Renames both into place and syncs their folders; TRUE when the file names
// the next identity (or the operator keeps the file). On FALSE a message was
// printed and CfgAdvance.Failed is set. Once the file is advanced, the
// run's lock on it (CfgLock) is released.
BOOLEAN CommitCfgAdvance(PMP_ADAPTER Adapter);
// Removes what a prepared advance left; harmless when nothing is pending.
void AbandonCfgAdvance(PMP_ADAPTER Adapter);
// After a commit: puts the file back as it was, so that the next board gets
// this identity, provided the file still holds what the commit wrote (taken
// under the lock again). TRUE when the file names the identity again (put
// back, or never moved on); FALSE, with a message, when the identity stays
// skipped.
BOOLEAN RestoreCfgAdvance(PMP_ADAPTER Adapter);
