// The flash item table: every management setting, from the flash
// configuration file or a command-line option, on its way to its place in
// the settings sector.
#pragma once

#include "core/adapter.h"
#include "hw/spi_flash.h"

#define FLASH_ITEM_COUNT 23
#define FLASH_USER_PROFILE_SECTOR 10
#define FLASH_KEY_RECORD_SECTOR 15
#define FLASH_ITEM_DATA_BYTES 16

// Item numbers, in table order (the order of keyword lookup).
enum FlashItemIndex {
  FLASH_ITEM_NODEID = 0,
  FLASH_ITEM_USERNAME = 1,
  FLASH_ITEM_PASSWORD = 2,
  FLASH_ITEM_ROLE = 3,
  FLASH_ITEM_IP = 4,
  FLASH_ITEM_SUBNET = 5,
  FLASH_ITEM_GATEWAY = 6,
  FLASH_ITEM_DNS = 7,
  FLASH_ITEM_ASFIP = 8,
  FLASH_ITEM_ASFON = 9,
  FLASH_ITEM_DHCPIPV4 = 10,
  FLASH_ITEM_HOSTNAME = 11,
  FLASH_ITEM_HN_SUFFIX = 12,
  FLASH_ITEM_AESKEY = 13,
  FLASH_ITEM_BIOSVENDOR = 14,
  FLASH_ITEM_BIOSTYPE = 15,
  FLASH_ITEM_MBVENDOR = 16,
  FLASH_ITEM_PLDMTYPE = 17,
  FLASH_ITEM_IPMODE = 18,
  FLASH_ITEM_FW_VERSION = 19,
  FLASH_ITEM_FW_BUILD_DATE = 20,
  FLASH_ITEM_EFUSE_VERSION = 21,
  // The end of the file's node-ID range, as in the EEPROM and eFuse files:
  // checked against NODEID, stored nowhere.
  FLASH_ITEM_ENDID = 22,
};

// Byte offsets in the settings sector that the program uses beyond the items.
#define FLASH_OFFSET_DHCP_CLEARED 96   // 4 bytes cleared when DHCP is switched on
#define FLASH_OFFSET_HOSTNAME 224
#define FLASH_HOSTNAME_BYTES 16
#define FLASH_OFFSET_NODEID 112

typedef struct _FLASH_CONFIG_TABLE {
  char key_word_token[32];
  ULONG key_word_length;
  UCHAR bItemNeedChg;  // 1 = write this item into its sector
  UCHAR dataLength;    // valid bytes of data
  UCHAR data[FLASH_ITEM_DATA_BYTES];
  ULONG sector;
  ULONG offset;  // byte offset inside the sector
} FLASH_CONFIG_TABLE, *PFLASH_CONFIG_TABLE;

// The table of this run (filled by InitFlashTable).
extern FLASH_CONFIG_TABLE _flashTableFromCfg[FLASH_ITEM_COUNT];

// Clears the table and fills keyword, length, sector and offset of every item.
void InitFlashTable();

// The first item, in table order, whose keyword equals the first
// key_word_length characters of keyword (leading blanks skipped, upper-cased
// in place); 255 when none does or the run is not in flash mode.
int flash_hit_keyword(PMP_ADAPTER Adapter, char* keyword);

// Dotted decimal text (at most 15 characters, at most four parts, each
// 0..255) into ip[0], ip[1], ...; parts missing at the end leave their bytes
// unchanged. 0, or -1 for a bad address (ip is then unchanged).
int IPAddrStrToByteArray(const char* ipstr, UCHAR* ip);

// Vendor words (already upper-cased) to their codes; -1 when not recognised.
CHAR chkbiosvendor(const char* text);  // AMI 0, PHOENIX 1
CHAR chkbiostype(const char* text);    // LEGACY 0, UEFI 1
CHAR chkmbvendor(const char* text);    // FSC 0, PEGATRON 1, EVERLIGHT 2, GENERIC 3, SAMSUNG 4

// The words of a vendor item (BIOSVENDOR, BIOSTYPE, MBVENDOR; any other item
// gets MBVENDOR's), word k standing for code k.
typedef struct _FLASH_WORD_LIST {
  const char* const* words;
  unsigned count;
} FLASH_WORD_LIST;
FLASH_WORD_LIST FlashItemWords(int item);
