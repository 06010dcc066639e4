// --capture DIR: a clone of a real board for dry runs. The selected
// controller's identity and parts are read through the program's own read
// paths and written as a machine file (DIR/board.json) with the images
// beside it, so that the same command line with --programmer
// sim:DIR/board.json meets the same board.
#pragma once

#include "core/adapter.h"

// argv holds the program's own arguments (the platform options taken off):
// nothing, or /# n. Returns the exit code: 0 when the clone is complete, 3
// when other arguments were given (nothing touched).
int RunBoardCapture(int argc, char** argv, ULONG editionBits, const char* dir);
