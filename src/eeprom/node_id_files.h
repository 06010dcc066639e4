// Node-ID bookkeeping of serial production and the EEPROM side files.
#pragma once

#include "core/adapter.h"

void Update_MAC_NODEID(PMP_ADAPTER Adapter);
void Update_P1CFG(PMP_ADAPTER Adapter);
SHORT inc_node(char* line, const UCHAR* data);
ULONG flength(const char* name);
void DumpEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
void DumpBinEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
// A file that cannot be read changes nothing and is not a failure; the
// verification of the loaded image is.
SHORT LoadEEPROM_SC(PMP_ADAPTER Adapter, const char* name);

// The node ID of /mapmac: bytes 0x0E-0x13 of a text dump of 128 bytes.
SHORT ReadNodeIdFromMapFile(PMP_ADAPTER Adapter, const char* name);
// The node ID of /fmac: version 1 holds twelve hexadecimal digits.
SHORT ReadNodeIdFromFile(PMP_ADAPTER Adapter, ULONG version, const char* name);
