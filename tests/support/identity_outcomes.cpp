#include "support/identity_outcomes.h"

#include "identity/identity.h"

namespace testsupport {

const WriteEndCase kWriteEnds[4] = {
    {WriteEnd::StoppedBeforeCommit, "stopped before commit", IDENTITY_STATE_RETURNED},
    {WriteEnd::FailedAfterCommitNothingWritten, "failed after commit, nothing written", IDENTITY_STATE_RETURNED},
    {WriteEnd::FailedAfterAWrite, "failed after a write", IDENTITY_STATE_SKIPPED},
    {WriteEnd::Verified, "verified", IDENTITY_STATE_USED},
};

void EndWrite(PMP_ADAPTER Adapter, WriteEnd end) {
  switch (end) {
    case WriteEnd::StoppedBeforeCommit: break;
    case WriteEnd::FailedAfterCommitNothingWritten:
      IdentityCommit(Adapter);
      IdentityReturned(Adapter);
      break;
    case WriteEnd::FailedAfterAWrite: IdentityCommit(Adapter); break;
    case WriteEnd::Verified:
      IdentityCommit(Adapter);
      IdentityUsed(Adapter);
      break;
  }
  IdentityEnd(Adapter);
}

}  // namespace testsupport
