// How the verdict line and the log name an adapter and its action.
#pragma once

#include <string>

#include "core/adapter.h"

// The action by mode and action: "eeprom-write", "efuse-write",
// "flash-write", "flash-update", "flash-verify", ... flashStep: the flash
// action of a /flash /efuse run (its eFuse action follows).
std::string ActionLabel(PMP_ADAPTER Adapter, bool flashStep);
// The mode alone: "eeprom", "efuse" or "flash".
const char* ModeLabel(PMP_ADAPTER Adapter, bool flashStep);
// "01:00.0": bus, device and function of adapter index.
std::string AdapterPciText(PMP_ADAPTER Adapter, int index);
