// Node-ID bookkeeping of serial production and the EEPROM side files.
#pragma once

#include "core/adapter.h"

void Update_MAC_NODEID(PMP_ADAPTER Adapter);
// The advance of serial production from one board to the next: the node ID
// (6 bytes, first most significant) and the serial number (8 bytes in the
// order of the SN line). Every source of identities uses these.
void AdvanceNodeId(UCHAR* id);
void AdvanceSerial(UCHAR* sn);
// A node ID whose device part (bytes 3-5) is FF FF FF ends its range: it is
// never handed out, and nothing comes after it.
bool NodeIdRangeUsedUp(const UCHAR* id);
void Update_P1CFG(PMP_ADAPTER Adapter);
SHORT inc_node(char* line, const UCHAR* data);
ULONG flength(const char* name);
void DumpEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
void DumpBinEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
void LoadEEPROM_SC(PMP_ADAPTER Adapter, const char* name);
