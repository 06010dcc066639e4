// SIGINT, SIGTERM and SIGHUP during a run only note that a stop was asked:
// the write drivers look at the note before each whole hardware step, so a
// word write, an eFuse record or a page program is never cut in two. The
// handler is installed without SA_RESTART, so that a key wait ends at once
// (as Esc) with the terminal restored.
#include <signal.h>

#include <initializer_list>

#include "platform/platform.h"

namespace {

volatile sig_atomic_t g_stopSignal = 0;
unsigned long g_refusedSteps = 0;
unsigned g_stepDepth = 0;

void NoteStop(int signo) {
  if (g_stopSignal == 0) g_stopSignal = signo;
}

}  // namespace

void PlatformInstallStopSignals(void) {
  struct sigaction sa = {};
  sa.sa_handler = NoteStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &sa, nullptr);
}

void PlatformResetStop(void) {
  g_stopSignal = 0;
  g_refusedSteps = 0;
  g_stepDepth = 0;
}

bool PlatBeginWriteStep(void) {
  if (g_stopSignal != 0 && g_stepDepth == 0) {
    ++g_refusedSteps;
    return false;
  }
  ++g_stepDepth;
  return true;
}

void PlatEndWriteStep(void) {
  if (g_stepDepth > 0) --g_stepDepth;
}

int PlatStopSignal(void) { return g_stopSignal; }
unsigned long PlatRefusedWriteSteps(void) { return g_refusedSteps; }
