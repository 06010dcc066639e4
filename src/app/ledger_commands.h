// The ledger's operator commands: --ledger-init, --ledger-add-pool,
// --ledger-stale and --ledger-release.
#pragma once

#include "ledger/ledger.h"

// Runs the command the options name. argc counts what is left of the command
// line: anything besides the program's name is refused. Returns the exit code.
int RunLedgerCommand(const LedgerOptions& options, int argc);
