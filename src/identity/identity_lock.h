// Serial production on a line: stations that share a folder of identity
// files (configuration files that name the next NODEID and SN, the flash
// configuration file's node ID) take turns on each of them. A flow locks
// the file before it reads the identity and keeps the lock until the file
// has been advanced or the run has failed, so that a second station waits
// and then reads the next identity.
#pragma once

#include "core/adapter.h"

// Locks the identity file for this run, waiting as long as --lock-wait
// allows. TRUE when the flow may go on: locked, or the file cannot be
// opened for writing at all (the reader and the advance refuse such a file
// before any part is touched). FALSE, with the message printed, when
// another station held it past the wait, the file system cannot lock it,
// or a stop signal ended the wait; the flow then ends with its status of a
// configuration file that cannot be opened.
BOOLEAN LockIdentityFile(PMP_ADAPTER Adapter, const char* name);
// Releases the lock; harmless when none is held. The process's end
// releases it too, however the process ends.
void UnlockIdentityFile(PMP_ADAPTER Adapter);
