// The 23 eFuse configuration items: the NIC table (decoded from the array)
// and the configuration table (from the file, the EEPROM or the command line).
#pragma once

#include "frame/adapter.h"

enum EfuseItemIndex {
  EFUSE_ITEM_NODEID = 0,
  EFUSE_ITEM_VID = 1,
  EFUSE_ITEM_DID = 2,
  EFUSE_ITEM_SVID = 3,
  EFUSE_ITEM_SMID = 4,
  EFUSE_ITEM_CR_SVIDSMID = 5,
  EFUSE_ITEM_CONFIG0 = 6,
  EFUSE_ITEM_CONFIG1 = 7,
  EFUSE_ITEM_CONFIGX = 8,
  EFUSE_ITEM_CONFIG3 = 9,
  EFUSE_ITEM_CONFIG4 = 10,
  EFUSE_ITEM_CONFIG5 = 11,
  EFUSE_ITEM_PMC = 12,
  EFUSE_ITEM_ROMBAR = 13,
  EFUSE_ITEM_ROMCONF = 14,
  EFUSE_ITEM_SN = 15,
  EFUSE_ITEM_SNHIGH = 16,
  EFUSE_ITEM_LEDCFG = 17,
  EFUSE_ITEM_VERSION = 18,
  EFUSE_ITEM_ENDID = 19,
  EFUSE_ITEM_EPHY = 20,
  EFUSE_ITEM_CR_SDIO = 21,
  EFUSE_ITEM_MACDBG = 22,
};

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
