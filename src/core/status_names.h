// A short name for each exit status, for the texts that show a status to a
// person (the line view's failures, a verdict) rather than to a script.
#pragma once

#include "core/types.h"

// The status's name ("flash verification failed"); nullptr for a number
// the program does not use.
const char* StatusName(SHORT status);
