// The flash trace log.
#include "hw/flash_trace.h"

#include <cstdio>

#include "platform/platform.h"

// Keeps one append-mode log file behind a global handle, and every function returns early while
// the level is -1. Lines are written only between a successful open and the close; outside that
// span dbgflash does nothing.
int DBGLEVELFLASH = 0;
const char* dbgflashfilename = "dbgflash.txt";

namespace {

const int kTraceOff = -1;
FILE* g_traceFile = nullptr;

}  // namespace

int dbgflashopen(const char* name) {
  if (DBGLEVELFLASH == kTraceOff) return 0;
  // A second open keeps the current file, even when it names another one.
  if (g_traceFile) return 0;  // already open
  g_traceFile = fopen(name ? name : dbgflashfilename, "a+");
  if (!g_traceFile) {
    PlatPrintf(" File open error! \n");
    return 5;
  }
  fputs("\n\n", g_traceFile);
  return 0;
}

int dbgflash(int dbglevel, const char* str) {
  if (DBGLEVELFLASH == kTraceOff) return -1;
  // Nothing to write to before the log is opened.
  if (DBGLEVELFLASH > dbglevel || !g_traceFile) return 0;
  fputs(str, g_traceFile);
  fputc('\n', g_traceFile);
  return 0;
}

int dbgflashclose(void) {
  if (DBGLEVELFLASH == kTraceOff) return 0;
  if (g_traceFile) fclose(g_traceFile);
  // Clearing the handle lets the log be reopened and makes a repeated close harmless.
  g_traceFile = nullptr;
  return 0;
}
