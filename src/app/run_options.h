// The operator's options of a run at the station: the verdict line on
// standard error (--quiet, --color), the refusal of a board that already
// carries an identity of the line (--fresh-only), and how serial numbers
// count (--sn-counter). Given before or among the program's own options,
// like the platform options.
#pragma once

#include "core/adapter.h"

enum VerdictColor {
  VERDICT_COLOR_AUTO = 0,  // coloured when standard error is a terminal
  VERDICT_COLOR_ALWAYS = 1,
  VERDICT_COLOR_NEVER = 2,
};

struct RunOptions {
  bool quiet = false;        // --quiet: no verdict line
  VerdictColor color = VERDICT_COLOR_AUTO;
  bool freshOnly = false;    // --fresh-only
  UCHAR snCounter = 0;       // --sn-counter: a SerialCounter
};

// Takes these options off the argument list (argv[0] stays). False, with a
// message on standard error, when one is malformed or given twice.
bool RunTakeOptions(int* argc, char** argv, RunOptions* options);
// The options of this run (the defaults until RunTakeOptions).
const RunOptions& RunOptionsInForce(void);
// The lines of the platform help page for these options.
const char* RunOptionsHelpText(void);
// The request fields they set in the adapter context.
void RunOptionsApply(PMP_ADAPTER Adapter);
