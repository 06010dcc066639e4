// The serial EEPROM as a source of eFuse items, and the comparison of the
// array's items with the EEPROM.
#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "eeprom/eeprom_checksum.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/microwire.h"
#include "eeprom/two_wire.h"
#include "efuse/efuse_item_list.h"
#include "platform/platform.h"

namespace {

const int kColorRed = 4;
const int kColorYellow = 14;
const int kColorWhite = 15;

// Image positions that do not depend on the model.
const USHORT kPosConfig0 = 20;
const USHORT kPosConfig1 = 21;
const USHORT kPosConfigX = 12;
const USHORT kPosConfig3 = 13;
const USHORT kPosConfig4 = 24;
const USHORT kPosConfig5 = 25;
const USHORT kPosPmc = 22;
const USHORT kPosRomBar = 44;
// The highest single-byte position, so an image of fewer than 64 bytes gives 0xFF for ROMCONF.
const USHORT kPosRomConf = 63;
const USHORT kPosLedCfg = 92;

// Room for the 16 places EfuseEepromPlaces lists now. It drops what does not fit without an error,
// so raise this when the list outgrows it.
const unsigned kMaxPlaces = 20;

// Bytes beyond the image read as blank.
UCHAR ImageByte(const UCHAR* image, USHORT size, unsigned pos) { return pos < size ? image[pos] : 0xFF; }

// Low byte first: bytes 0x34, 0x12 at positions 2 and 3 make word 1 equal 0x1234. A word wholly
// past the end is 0xFFFF.
USHORT ImageWord(const UCHAR* image, USHORT size, unsigned word) {
  return static_cast<USHORT>(ImageByte(image, size, 2 * word) | (ImageByte(image, size, 2 * word + 1) << 8));
}

// Works in place and is its own inverse, so a second call undoes the first. With an odd size the
// last byte stays where it is.
void SwapWords(UCHAR* image, USHORT size) {
  for (unsigned b = 0; b + 1 < size; b += 2) {
    UCHAR t = image[b];
    image[b] = image[b + 1];
    image[b + 1] = t;
  }
}

// The size in bytes, capped at EEPROM_TABLE_BYTES. Both the allocated image and the walk over
// Adapter->EepromTable are bounded by this result.
USHORT ImageSize(PMP_ADAPTER Adapter) {
  return Adapter->EepromTableSize <= EEPROM_TABLE_BYTES ? Adapter->EepromTableSize : EEPROM_TABLE_BYTES;
}

// The checksum over an image already in its logical byte order (a swapped
// two-wire EEPROM, read and swapped back): the same word range as the drivers'.
USHORT ChecksumOfImage(PMP_ADAPTER Adapter, const UCHAR* image, USHORT size, USHORT checksumWord) {
  return EepromChecksum(Adapter, checksumWord, [image, size](USHORT w) { return ImageWord(image, size, w); });
}

void ReadEepromImage(PMP_ADAPTER Adapter, UCHAR* image, USHORT size) {
  if (Adapter->EEPROMType == EepromTypeTwi) {
    TwiReadPage(Adapter, 0, image, size);
  } else {
    // Stops before a half word: with size 5 only words 0 and 1 are read, and byte 4 keeps what the
    // caller filled in.
    for (USHORT w = 0; 2u * w + 1 < size; ++w) {
      USHORT word = ReadEEpromSC(Adapter, w);
      image[2 * w] = static_cast<UCHAR>(word);
      image[2 * w + 1] = static_cast<UCHAR>(word >> 8);
    }
  }
  if (Adapter->RequireSwitchTwiEepromContent) SwapWords(image, size);
}

// EepRegChecksum is a byte position, halved here to a word index. The stored word is taken from
// the image in logical order, so for a swapped two-wire EEPROM the sum must run over that same
// image; the other two cases leave the computing to their driver.
bool ChecksumMatches(PMP_ADAPTER Adapter, const UCHAR* image, USHORT size) {
  USHORT w = static_cast<USHORT>(Adapter->EepRegChecksum / 2);
  USHORT computed;
  if (Adapter->EEPROMType != EepromTypeTwi) {
    computed = GetChecksumFromEEPROM(Adapter, w);
  } else if (Adapter->RequireSwitchTwiEepromContent) {
    computed = ChecksumOfImage(Adapter, image, size, w);
  } else {
    computed = GetChecksumFromTwiEEPROM(Adapter, w);
  }
  return computed == ImageWord(image, size, w);
}

bool ItemMatches(const EFUSE_KEY_TABLE* nic, const EfuseEepromPlace& place, const UCHAR* image, USHORT size) {
  for (unsigned k = 0; k < place.count; ++k) {
    int item = place.item;
    unsigned byte = k;
    // A place lists the serial number as one run of eight bytes, while the item table holds it as
    // two items of four: k = 5 is byte 1 of SNHIGH.
    if (place.item == EFUSE_ITEM_SN && k >= 4) {
      item = EFUSE_ITEM_SNHIGH;
      byte = k - 4;
    }
    // An item missing from the array counts as a mismatch, even where the EEPROM bytes are blank.
    if (!nic[item].bItemInTable || nic[item].data[byte] != ImageByte(image, size, place.positions[k])) return false;
  }
  return true;
}

// Display order of an item's bytes: IDs most significant first.
unsigned ShownByte(const EfuseEepromPlace& place, unsigned k) { return place.count == 2 ? 1 - k : k; }

UCHAR NicByte(const EFUSE_KEY_TABLE* nic, const EfuseEepromPlace& place, unsigned k) {
  if (place.item == EFUSE_ITEM_SN && k >= 4) return nic[EFUSE_ITEM_SNHIGH].data[k - 4];
  return nic[place.item].data[k];
}

}  // namespace

// Maps each item to image positions: positions[k] is where data byte k of the item lies. The list
// is built on every call because the ID, node ID and serial number offsets come from the adapter.
// The result is the number of places stored, never more than max.
unsigned EfuseEepromPlaces(PMP_ADAPTER Adapter, EfuseEepromPlace* places, unsigned max) {
  const USHORT sn = Adapter->EepRegSn;
  const USHORT node = Adapter->EepRegNodeId;
  const EfuseEepromPlace all[] = {
      {EFUSE_ITEM_NODEID, "NODEID = \n", 6,
       {node, USHORT(node + 1), USHORT(node + 2), USHORT(node + 3), USHORT(node + 4), USHORT(node + 5)}},
      {EFUSE_ITEM_VID, "VID = \n", 2, {Adapter->EepRegVid, USHORT(Adapter->EepRegVid + 1)}},
      {EFUSE_ITEM_DID, "DID = \n", 2, {Adapter->EepRegDid, USHORT(Adapter->EepRegDid + 1)}},
      {EFUSE_ITEM_SVID, "SVID = \n", 2, {Adapter->EepRegSvid, USHORT(Adapter->EepRegSvid + 1)}},
      {EFUSE_ITEM_SMID, "SMID = \n", 2, {Adapter->EepRegSmid, USHORT(Adapter->EepRegSmid + 1)}},
      {EFUSE_ITEM_CONFIG0, "CONFIG0 = \n", 1, {kPosConfig0}},
      {EFUSE_ITEM_CONFIG1, "CONFIG1 = \n", 1, {kPosConfig1}},
      {EFUSE_ITEM_CONFIGX, "CONFIG2 = \n", 1, {kPosConfigX}},
      {EFUSE_ITEM_CONFIG3, "CONFIG3 = \n", 1, {kPosConfig3}},
      {EFUSE_ITEM_CONFIG4, "CONFIG4 = \n", 1, {kPosConfig4}},
      {EFUSE_ITEM_CONFIG5, "CONFIG5 = \n", 1, {kPosConfig5}},
      {EFUSE_ITEM_PMC, "PMC = \n", 2, {kPosPmc, kPosPmc + 1}},
      {EFUSE_ITEM_ROMBAR, "ROMBAR = \n", 1, {kPosRomBar}},
      {EFUSE_ITEM_ROMCONF, "ROMCONF = \n", 1, {kPosRomConf}},
      {EFUSE_ITEM_LEDCFG, "LEDCFG = \n", 2, {kPosLedCfg, kPosLedCfg + 1}},
      // The serial number's words are stored high byte first.
      {EFUSE_ITEM_SN, "SN = \n", 8,
       {USHORT(sn + 1), sn, USHORT(sn + 3), USHORT(sn + 2), USHORT(sn + 5), USHORT(sn + 4), USHORT(sn + 7),
        USHORT(sn + 6)}},
  };
  unsigned n = 0;
  for (const EfuseEepromPlace& p : all) {
    if (n < max) places[n++] = p;
  }
  return n;
}

// Expects an image in logical byte order whose signature and checksum the caller has already
// judged, as neither is looked at here. Positions past the end are stored as 0xFF like real
// values.
void EfuseFillCfgFromEepromImage(PMP_ADAPTER Adapter, const UCHAR* image, USHORT size) {
  EfuseEepromPlace places[kMaxPlaces];
  unsigned n = EfuseEepromPlaces(Adapter, places, kMaxPlaces);
  PEFUSE_KEY_TABLE t = Adapter->CfgEfuseTable;
  for (unsigned i = 0; i < n; ++i) {
    const EfuseEepromPlace& p = places[i];
    // Eight bytes fit the longest place, the serial number; a longer place needs a larger buffer
    // here.
    UCHAR bytes[8];
    for (unsigned k = 0; k < p.count; ++k) bytes[k] = ImageByte(image, size, p.positions[k]);
    if (p.item == EFUSE_ITEM_SN) {
      EfuseSetItem(t, EFUSE_ITEM_SN, bytes, 4);
      EfuseSetItem(t, EFUSE_ITEM_SNHIGH, bytes + 4, 4);
    } else {
      EfuseSetItem(t, p.item, bytes, p.count);
    }
  }
}

BOOLEAN EfusePrintEepromComparison(PMP_ADAPTER Adapter, const UCHAR* image, USHORT size) {
  const EFUSE_KEY_TABLE* nic = Adapter->NicEfuseTable;
  EfuseEepromPlace places[kMaxPlaces];
  unsigned n = EfuseEepromPlaces(Adapter, places, kMaxPlaces);
  bool allPass = true;
  for (unsigned i = 0; i < n; ++i) {
    const EfuseEepromPlace& p = places[i];
    PlatPrintf("\n");
    PlatPrintf("%s", p.label);
    // Two-byte items are turned round for display only: data bytes 0x34, 0x12 print as 12 34. The
    // comparison below uses the stored order.
    for (unsigned k = 0; k < p.count; ++k) PlatPrintf("%2.2X ", ImageByte(image, size, p.positions[ShownByte(p, k)]));
    PlatPrintf("  EEPROM");
    PlatPrintf("\n");
    if (nic[p.item].bItemInTable) {
      for (unsigned k = 0; k < p.count; ++k) PlatPrintf("%2.2X ", NicByte(nic, p, ShownByte(p, k)));
      PlatPrintf("  EFUSE");
    }
    bool pass = ItemMatches(nic, p, image, size);
    PlatPrintf("%s", pass ? "  Pass!!!" : "  Fail!!!");
    // The loop goes on after a mismatch so that the remaining items are still printed; one failure
    // is enough to fail the whole.
    allPass = allPass && pass;
  }
  if (allPass) {
    PlatSetColor(kColorYellow);
    PlatPrintf("Content Compare Pass!!!");
  } else {
    PlatSetColor(kColorRed);
    PlatPrintf("Content Compare Fail!!!");
  }
  PlatSetColor(kColorWhite);
  PlatPrintf("\n");
  return allPass ? TRUE : FALSE;
}

// The configuration table is filled only after the type, signature and checksum checks have
// passed, so a rejected EEPROM leaves it as it was.
SHORT SetEFuseTableFromEeprom(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "SetEFuseTableFromEeprom=====>");
  if (CheckEepromType(Adapter) != 0) return STATUS_NO_EEPROM;
  USHORT size = ImageSize(Adapter);
  // malloc(0) may return null, which would be reported as lack of memory, hence at least one byte.
  UCHAR* image = static_cast<UCHAR*>(malloc(size ? size : 1));
  if (!image) {
    PlatPrintf("\n Allocate Memory Fail!!! \n");
    return STATUS_NO_MEMORY;
  }
  memset(image, 0xFF, size);
  ReadEepromImage(Adapter, image, size);

  SHORT status = 0;
  if (ImageWord(image, size, 0) != EEPROM_SIGNATURE) {
    PlatPrintf("\n Invalid EEPROM Format!!! \n");
    status = STATUS_BAD_OPERAND;
  } else if (!ChecksumMatches(Adapter, image, size)) {
    PlatPrintf("\n EEPROM Checksum Error!!! \n");
    status = STATUS_CHECKSUM;
  } else {
    EfuseFillCfgFromEepromImage(Adapter, image, size);
  }
  // The failures above only set status, so that the image is freed here on each path.
  free(image);
  if (status) return status;
  VdlPrint(Adapter, "<=====SetEFuseTableFromEeprom");
  return STATUS_OK;
}

// Signature and checksum are not checked here, so an invalid EEPROM is compared as it reads. A
// mismatch shows in the printed verdict only: STATUS_OK means the comparison ran.
SHORT CompareEfuseAndEepromContent(PMP_ADAPTER Adapter) {
  SHORT status = SetEFuseTableFromNic(Adapter);
  if (status) return status;
  if (CheckEepromType(Adapter) != 0) return STATUS_NO_EEPROM;
  status = SetEepromTableFromNic(Adapter);
  if (status) return status;
  USHORT size = ImageSize(Adapter);
  // Swaps the adapter's own table, not a copy: it stays in logical order after the return, and
  // swapping it again without a fresh read would turn it back.
  if (Adapter->RequireSwitchTwiEepromContent) SwapWords(Adapter->EepromTable, size);
  EfusePrintEepromComparison(Adapter, Adapter->EepromTable, size);
  return STATUS_OK;
}
