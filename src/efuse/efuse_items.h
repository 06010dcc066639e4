// The 23 eFuse configuration items: the NIC table (decoded from the array)
// and the configuration table (from the file, the EEPROM or the command line).
#pragma once

#include "core/adapter.h"

void InitEFuseTable(PMP_ADAPTER Adapter);
SHORT SetEFuseTableFromNic(PMP_ADAPTER Adapter);
SHORT SetEFuseTableFromCfg(PMP_ADAPTER Adapter);
SHORT SetEFuseTableFromEeprom(PMP_ADAPTER Adapter);
USHORT ChangedItemFind(PMP_ADAPTER Adapter);
SHORT CheckNICEfuseContent(PMP_ADAPTER Adapter);
void DumpEFuse(PMP_ADAPTER Adapter, BOOLEAN isPrintToScn, BOOLEAN isDumpToRecoverTable);
void ParseEFuseInfoFromNic(PMP_ADAPTER Adapter);
SHORT CompareEfuseAndEepromContent(PMP_ADAPTER Adapter);
// The programming-tool version records in the array (" PG Version =").
void DispNicPgVer(PMP_ADAPTER Adapter);
