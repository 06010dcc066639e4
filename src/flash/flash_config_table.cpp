// The flash item table, its keyword lookup and the value words.
#include "flash/flash_config_table.h"

#include <cstring>

#include "eeprom/config_reader.h"
#include "flash/flash_layout.h"

// Turns configuration keywords and value words into table entries and byte codes. InitFlashTable
// must run before flash_hit_keyword, because the lookup passes over entries whose keyword length
// is zero. A hit returns the table index, which doubles as the FLASH_ITEM number, so the rows
// below must stay in enum order. Vendor words share one set of lists through FlashItemWords, for
// checking input as well as for showing stored codes.
FLASH_CONFIG_TABLE _flashTableFromCfg[FLASH_ITEM_COUNT];

namespace {

struct FlashItemRow {
  const char* keyword;
  ULONG offset;
};

// Items 12, 13 and 22 are read from the file but stored nowhere (offset 0);
// items 19 to 21 come from the image and the eFuse flow, and their lower-case
// keywords never match a line of the file.
const FlashItemRow kFlashItems[FLASH_ITEM_COUNT] = {
    {.keyword = "NODEID", .offset = FLASH_OFFSET_NODEID},
    {.keyword = "USERNAME", .offset = 0},
    {.keyword = "PASSWORD", .offset = 16},
    {.keyword = "ROLE", .offset = CREDENTIAL_ROLE_OFFSET},
    {.keyword = "IP", .offset = FLASH_OFFSET_CRED_IP},
    {.keyword = "SUBNET", .offset = 68},
    {.keyword = "GATEWAY", .offset = 72},
    {.keyword = "DNS", .offset = 76},
    {.keyword = "ASFIP", .offset = 80},
    {.keyword = "ASFON", .offset = 84},
    {.keyword = "DHCPIPV4", .offset = FLASH_OFFSET_CRED_DHCP},
    {.keyword = "HOSTNAME", .offset = FLASH_OFFSET_HOSTNAME},
    {.keyword = "HN_SUFFIX", .offset = 0},
    {.keyword = "AESKEY", .offset = 0},
    {.keyword = "BIOSVENDOR", .offset = 724},
    {.keyword = "BIOSTYPE", .offset = 725},
    {.keyword = "MBVENDOR", .offset = 726},
    {.keyword = "PLDMTYPE", .offset = 727},
    {.keyword = "IPMODE", .offset = FLASH_OFFSET_IPMODE},
    {.keyword = "Firmware Version", .offset = FLASH_OFFSET_FW_VERSION},
    {.keyword = "Firmware Build Date", .offset = FLASH_OFFSET_FW_BUILD_DATE},
    {.keyword = "EFuse Version", .offset = FLASH_OFFSET_EFUSE_VERSION},
    {.keyword = "ENDID", .offset = 0},
};

const int kMaxAddressText = 15;  // "255.255.255.255"

// In these three lists the position is the code, so reordering changes the meaning of codes
// already in flash; a new word belongs at the end.
const char* const kBiosVendors[] = {"AMI", "PHOENIX"};
const char* const kBiosTypes[] = {"LEGACY", "UEFI"};
const char* const kMbVendors[] = {"FSC", "PEGATRON", "EVERLIGHT", "GENERIC", "SAMSUNG"};

// The match is exact and case-sensitive: "UEFI" in the BIOS type list gives 1, "uefi" gives -1, as
// does a null text.
CHAR WordCode(const char* text, FLASH_WORD_LIST list) {
  if (!text) return -1;
  for (unsigned k = 0; k < list.count; ++k) {
    if (strcmp(text, list.words[k]) == 0) return static_cast<CHAR>(k);
  }
  return -1;
}

}  // namespace

void InitFlashTable() {
  // Zeroing also drops pending bItemNeedChg marks and old data, so no item is written unless it is
  // set again.
  memset(_flashTableFromCfg, 0, sizeof _flashTableFromCfg);
  for (int k = 0; k < FLASH_ITEM_COUNT; ++k) {
    FLASH_CONFIG_TABLE& item = _flashTableFromCfg[k];
    // At most 31 characters are copied; the zero left by memset ends the token.
    strncpy(item.key_word_token, kFlashItems[k].keyword, sizeof item.key_word_token - 1);
    item.key_word_length = static_cast<ULONG>(strlen(item.key_word_token));
    item.sector = FLASH_SETTINGS_SECTOR;
    item.offset = kFlashItems[k].offset;
  }
}

int flash_hit_keyword(PMP_ADAPTER Adapter, char* keyword) {
  char* text = eat_white(keyword);
  UpperCaseConfigText(text);
  if (!(Adapter->PgMode & PG_MODE_FLASH)) return 0xFF;
  for (int k = 0; k < FLASH_ITEM_COUNT; ++k) {
    const FLASH_CONFIG_TABLE& item = _flashTableFromCfg[k];
    // An item without a keyword (a table not yet filled) matches nothing.
    if (item.key_word_length && item.key_word_token[0] == text[0] &&
        strncmp(text, item.key_word_token, item.key_word_length) == 0) {
      return k;
    }
  }
  return 0xFF;
}

int IPAddrStrToByteArray(const char* ipstr, UCHAR* ip) {
  if (!ipstr || strlen(ipstr) > static_cast<size_t>(kMaxAddressText)) return -1;
  UCHAR bytes[4];
  memcpy(bytes, ip, sizeof bytes);
  int parts = 0;
  const char* p = ipstr;
  while (*p) {
    // Empty parts ("1..2") are skipped, as a split at "." skips them.
    if (*p == '.') {
      ++p;
      continue;
    }
    // This also guards the write into bytes: a fifth part fails, while a trailing dot after four
    // parts is accepted.
    if (parts == 4) return -1;
    // The leading decimal number of the part, as atoi reads it.
    const char* q = p;
    while (*q == ' ' || *q == '\t') ++q;
    bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    long value = 0;
    while (*q >= '0' && *q <= '9') {
      value = value * 10 + (*q - '0');
      // Testing after each digit keeps value at 2559 or less, so it cannot overflow.
      if (value > 255) return -1;
      ++q;
    }
    // "-0" is taken as 0, "-1" is refused.
    if (negative && value != 0) return -1;
    // A part without digits counts as 0, and characters after the number are ignored, so "12ab"
    // gives 12.
    bytes[parts++] = static_cast<UCHAR>(value);
    while (*p && *p != '.') ++p;
  }
  memcpy(ip, bytes, sizeof bytes);
  return 0;
}

FLASH_WORD_LIST FlashItemWords(int item) {
  switch (item) {
    case FLASH_ITEM_BIOSVENDOR: return {kBiosVendors, sizeof kBiosVendors / sizeof kBiosVendors[0]};
    case FLASH_ITEM_BIOSTYPE: return {kBiosTypes, sizeof kBiosTypes / sizeof kBiosTypes[0]};
    default: return {kMbVendors, sizeof kMbVendors / sizeof kMbVendors[0]};
  }
}

CHAR chkbiosvendor(const char* text) { return WordCode(text, FlashItemWords(FLASH_ITEM_BIOSVENDOR)); }

CHAR chkbiostype(const char* text) { return WordCode(text, FlashItemWords(FLASH_ITEM_BIOSTYPE)); }

CHAR chkmbvendor(const char* text) { return WordCode(text, FlashItemWords(FLASH_ITEM_MBVENDOR)); }
