// The EEPROM's side files: the text dump (the model's ".map" file), its
// reload, and the binary dump.
#pragma once

#include "core/adapter.h"

// The dumps: STATUS_FAILED, with the message, when the file cannot be written.
SHORT DumpEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
SHORT DumpBinEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
// A file that cannot be opened or read as a dump fails the load (nothing is
// written then), as does the verification of the loaded image.
SHORT LoadEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
