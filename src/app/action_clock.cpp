#include "app/action_clock.h"

#include <chrono>

#include "platform/platform.h"

namespace {

std::chrono::steady_clock::time_point g_wallStart = std::chrono::steady_clock::now();
bool g_virtualKnown = false;
unsigned long long g_virtualStartUs = 0;

}  // namespace

void ActionClockStart(void) {
  g_wallStart = std::chrono::steady_clock::now();
  g_virtualKnown = PlatVirtualTimeUs(&g_virtualStartUs);
}

bool ActionClockVirtualUs(unsigned long long* us) {
  unsigned long long now = 0;
  if (!g_virtualKnown || !PlatVirtualTimeUs(&now)) return false;
  *us = now - g_virtualStartUs;
  return true;
}

long long ActionClockWallUs(void) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_wallStart)
      .count();
}

double ActionClockSeconds(void) {
  unsigned long long us = 0;
  if (ActionClockVirtualUs(&us)) return static_cast<double>(us) / 1e6;
  return static_cast<double>(ActionClockWallUs()) / 1e6;
}
