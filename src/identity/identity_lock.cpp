#include "identity/identity_lock.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

void ReportWaiting(const char* name) {
  PlatPrintf("\n Waiting for %s: another station holds it.", name);
  fflush(stdout);
}

}  // namespace

BOOLEAN LockIdentityFile(PMP_ADAPTER Adapter, const char* name) {
  if (!name) return 1;
  std::string why;
  const unsigned waitMs = PlatformLockWaitMs();
  switch (LockFileExclusive(name, waitMs, &Adapter->CfgLock, &why, ReportWaiting)) {
    case FILE_LOCK_TAKEN:
    case FILE_LOCK_NOT_WRITABLE: return 1;
    case FILE_LOCK_BUSY:
      PlatPrintf("\n Error: %s is held by another station; it was not free within %g s.\n", name, waitMs / 1000.0);
      return 0;
    case FILE_LOCK_UNSUPPORTED:
      PlatPrintf("\n Error: %s cannot be locked against the other stations (%s).\n", name, why.c_str());
      return 0;
    case FILE_LOCK_STOPPED:
      PlatPrintf("\n Error: the wait for %s was stopped.\n", name);
      return 0;
  }
  return 0;
}

void UnlockIdentityFile(PMP_ADAPTER Adapter) { UnlockFile(&Adapter->CfgLock); }
