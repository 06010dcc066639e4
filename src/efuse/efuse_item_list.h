// The item list behind the two eFuse item tables, and the helpers that the
// table readers (array, configuration file, EEPROM) share.
#pragma once

#include "efuse/efuse_items.h"
#include "hw/regs.h"

#define EFUSE_ITEM_BYTES 6
#define EFUSE_EPHY_REGS 16

struct EfuseItemDef {
  const char* keyword;
  UCHAR length;  // data bytes of the item; 0 for the items without data
};

extern const EfuseItemDef kEfuseItems[EFUSE_ITEM_COUNT];

// Stores n bytes (at most six) as the whole value of an item and marks it present.
void EfuseSetItem(PEFUSE_KEY_TABLE table, int index, const UCHAR* data, unsigned n);
// Stores byte k of an item, marks the byte seen and the item present.
void EfuseSetItemByte(PEFUSE_KEY_TABLE table, int index, unsigned k, UCHAR value);

// The item of a GMAC configuration register 0x51-0x56.
inline int EfuseConfigItemOfRegister(USHORT reg) { return EFUSE_ITEM_CONFIG0 + (reg - REG_CONFIG0); }

// A 16-bit item value, least significant byte first.
inline USHORT EfuseItemWord(const EFUSE_KEY_TABLE& item) {
  return static_cast<USHORT>(item.data[0] | (item.data[1] << 8));
}

// Sets RequireClrAspmPara and SkipWrGmacIoRegF4 from the SVID and SMID of a
// table (both readers apply the same model rules).
void EfuseApplyModelFlags(PMP_ADAPTER Adapter, const EFUSE_KEY_TABLE* table);

// The EEPROM image positions of the items that the EEPROM carries.
struct EfuseEepromPlace {
  int item;
  const char* label;     // comparison line, e.g. "VID = \n"
  UCHAR count;           // bytes
  USHORT positions[8];   // image byte for item byte k (SN: SN then SNHIGH)
};
// Fills `places` (room for `max` entries) for the adapter's layout, in the
// comparison order; returns the number filled.
unsigned EfuseEepromPlaces(PMP_ADAPTER Adapter, EfuseEepromPlace* places, unsigned max);

// The configuration table from an EEPROM image of `size` bytes.
void EfuseFillCfgFromEepromImage(PMP_ADAPTER Adapter, const UCHAR* image, USHORT size);
// Prints the item-by-item comparison of the NIC table with an EEPROM image
// and the verdict; TRUE when every item matched.
BOOLEAN EfusePrintEepromComparison(PMP_ADAPTER Adapter, const UCHAR* image, USHORT size);
