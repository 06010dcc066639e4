// The four ways a write can end, as the identity interface sees them: the
// tables of both sources (configuration file, ledger) run each of them.
#pragma once

#include "core/adapter.h"

namespace testsupport {

enum class WriteEnd {
  StoppedBeforeCommit,             // refused before the board was touched
  FailedAfterCommitNothingWritten, // committed, then stopped before any of it was written
  FailedAfterAWrite,               // committed, and part of it may be on the board
  Verified,                        // the board holds it
};

struct WriteEndCase {
  WriteEnd end;
  const char* name;
  UCHAR state;  // what the record says afterwards (IdentityState)
};

extern const WriteEndCase kWriteEnds[4];

// From the reservation (IdentityReserve done) to IdentityEnd, the calls a
// flow makes on the way to that end.
void EndWrite(PMP_ADAPTER Adapter, WriteEnd end);

}  // namespace testsupport
