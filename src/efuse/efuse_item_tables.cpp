// The eFuse item tables (placeholder until they land).
#include "efuse/efuse_items.h"

void InitEFuseTable(PMP_ADAPTER) {}
SHORT SetEFuseTableFromNic(PMP_ADAPTER) { return 0; }
SHORT SetEFuseTableFromCfg(PMP_ADAPTER) { return 0; }
SHORT SetEFuseTableFromEeprom(PMP_ADAPTER) { return 0; }
USHORT ChangedItemFind(PMP_ADAPTER) { return 0; }
SHORT CheckNICEfuseContent(PMP_ADAPTER) { return 0; }
void DumpEFuse(PMP_ADAPTER, BOOLEAN, BOOLEAN) {}
void ParseEFuseInfoFromNic(PMP_ADAPTER) {}
SHORT CompareEfuseAndEepromContent(PMP_ADAPTER) { return 0; }
void DispNicPgVer(PMP_ADAPTER) {}
