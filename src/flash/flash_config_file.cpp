// Reading the flash configuration file and advancing its node ID.
#include "flash/flash_config_file.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "eeprom/config_lines.h"
#include "eeprom/config_reader.h"
#include "flash/flash_config_table.h"
#include "hw/regs.h"
#include "identity/cfg_file_source.h"
#include "platform/platform.h"

namespace {

// The line being read: its text and place in the file, for the messages
// and for the offsets of the values the advance rewrites.
typedef ConfigLineFile LineAt;

// Called for each keyword line of the file with its keyword and value text;
// false stops the reading.
typedef bool (*KeywordLine)(char* keyword, char* values, const LineAt& at, void* context);

// Reads the file line by line with the line rules; 1 when it cannot be
// opened, FLASH_CFG_REFUSED when a line is too long or the file cannot be
// read to its end (after the message), else 0.
int ForEachKeywordLine(const char* name, bool forUpdate, KeywordLine visit, void* context) {
  ConfigLineFile in;
  if (!OpenConfigFile(&in, name, CFG_LINE_LIMIT, forUpdate)) return 1;
  bool stopped = false;
  while (!stopped && NextConfigLine(&in)) {
    if (!PrepareConfigLine(in.text)) continue;
    char* values;
    char* keyword = SplitConfigLine(in.text, &values);
    stopped = !visit(keyword, values, in, context);
  }
  const bool failed = in.failed;
  CloseConfigFile(&in);
  return failed ? FLASH_CFG_REFUSED : 0;
}

struct ItemScan;
// Called for each keyword line with its item and value text; false stops.
typedef bool (*ItemLine)(int item, char* values, ItemScan& scan);

struct ItemScan {
  PMP_ADAPTER adapter;
  ItemLine visit;
  void* context;
  const LineAt* at;
  bool unknown;
  bool refused;  // the identity lines do not allow a write (ENDID)
};

bool LookUpItem(char* keyword, char* values, const LineAt& at, void* context) {
  ItemScan& scan = *static_cast<ItemScan*>(context);
  int item = flash_hit_keyword(scan.adapter, keyword);
  if (item < 0 || item >= FLASH_ITEM_COUNT) {
    PlatPrintf("\n Unknown keyword %s\n", eat_white(keyword));
    ReportConfigLine(at);
    scan.unknown = true;
    return false;
  }
  scan.at = &at;
  return scan.visit(item, values, scan);
}

// The file's lines by item; 0 at its end or when visit stopped, 1 when it
// cannot be opened, FLASH_CFG_UNKNOWN_KEYWORD, or FLASH_CFG_REFUSED when a
// line is refused (too long, the identity lines).
int ScanFlashConfig(PMP_ADAPTER Adapter, bool forUpdate, ItemLine visit, void* context) {
  ItemScan scan = {Adapter, visit, context, nullptr, false, false};
  int read = ForEachKeywordLine(FlashCfgName(Adapter), forUpdate, LookUpItem, &scan);
  if (read != 0) return read;
  if (scan.refused) return FLASH_CFG_REFUSED;
  return scan.unknown ? FLASH_CFG_UNKNOWN_KEYWORD : 0;
}

// n two-digit hexadecimal values; a malformed or missing one stores 0xFF.
void StoreHexBytes(FLASH_CONFIG_TABLE& item, char* values, unsigned n) {
  memset(item.data, 0xFF, n);
  ReadConfigValues(&values, item.data, n);
  item.dataLength = static_cast<UCHAR>(n);
  item.bItemNeedChg = 1;
}

// A text value: its first 16 characters, zero-padded.
void StoreText16(FLASH_CONFIG_TABLE& item, char* values) {
  memset(item.data, 0, FLASH_ITEM_DATA_BYTES);
  char* token = NextConfigToken(&values);
  if (token) memcpy(item.data, token, strnlen(token, FLASH_ITEM_DATA_BYTES));
  item.dataLength = FLASH_ITEM_DATA_BYTES;
  item.bItemNeedChg = 1;
}

// 1 for ON, 0 for OFF (by their first two or three letters), -1 otherwise.
int OnOffWord(char* values) {
  char* token = NextConfigToken(&values);
  if (!token) return -1;
  if (strncasecmp(token, "ON", 2) == 0) return 1;
  if (strncasecmp(token, "OFF", 3) == 0) return 0;
  return -1;
}

void StoreOnOff(FLASH_CONFIG_TABLE& item, char* values, bool mark) {
  int word = OnOffWord(values);
  if (word < 0) return;
  item.data[0] = static_cast<UCHAR>(word);
  item.dataLength = 1;
  if (mark) item.bItemNeedChg = 1;
}

void StoreAddress(FLASH_CONFIG_TABLE& item, char* values) {
  char* token = NextConfigToken(&values);
  if (IPAddrStrToByteArray(token ? token : "", item.data) != 0) return;
  item.dataLength = 4;
  item.bItemNeedChg = 1;
}

// Vendor words are stored but not marked: they reach the flash through the
// command-line options only.
void StoreVendorWord(FLASH_CONFIG_TABLE& item, char* values, CHAR (*check)(const char*)) {
  char* token = NextConfigToken(&values);
  if (!token) return;
  UpperCaseConfigText(token);
  CHAR code = check(token);
  if (code < 0) return;
  item.data[0] = static_cast<UCHAR>(code);
  item.dataLength = 1;
}

// The node ID, with the place of its values noted for the advance; false
// when the line breaks the value rules of every configuration file.
bool StoreNodeId(FLASH_CONFIG_TABLE& item, char* values, ItemScan& scan) {
  UCHAR id[NODE_ID_BYTES];
  if (!ReadNodeIdLine(&values, *scan.at, id, &scan.adapter->CfgNodeIdLine)) return false;
  memcpy(item.data, id, NODE_ID_BYTES);
  item.dataLength = NODE_ID_BYTES;
  item.bItemNeedChg = 1;
  return true;
}

bool StoreItem(int index, char* values, ItemScan& scan) {
  FLASH_CONFIG_TABLE& item = _flashTableFromCfg[index];
  switch (index) {
    case FLASH_ITEM_NODEID:
      if (!StoreNodeId(item, values, scan)) {
        scan.refused = true;
        return false;
      }
      break;
    case FLASH_ITEM_ENDID:
      // As in the other configuration files: a NODEID past its range's end
      // is never handed out.
      if (CheckEndIdLine(_flashTableFromCfg[FLASH_ITEM_NODEID].data, &values, scan.adapter) != ENDID_OK) {
        scan.refused = true;
        return false;
      }
      break;
    case FLASH_ITEM_USERNAME:
    case FLASH_ITEM_HOSTNAME:
      StoreText16(item, values);
      break;
    case FLASH_ITEM_PASSWORD:
      StoreHexBytes(item, values, FLASH_ITEM_DATA_BYTES);
      break;
    case FLASH_ITEM_ROLE:
      StoreHexBytes(item, values, 1);
      break;
    case FLASH_ITEM_IP:
    case FLASH_ITEM_SUBNET:
    case FLASH_ITEM_GATEWAY:
    case FLASH_ITEM_DNS:
    case FLASH_ITEM_ASFIP:
      StoreAddress(item, values);
      break;
    case FLASH_ITEM_ASFON:
    case FLASH_ITEM_DHCPIPV4:
      StoreOnOff(item, values, true);
      break;
    case FLASH_ITEM_HN_SUFFIX:
      StoreOnOff(item, values, false);
      break;
    case FLASH_ITEM_BIOSVENDOR:
      StoreVendorWord(item, values, chkbiosvendor);
      break;
    case FLASH_ITEM_BIOSTYPE:
      StoreVendorWord(item, values, chkbiostype);
      break;
    case FLASH_ITEM_MBVENDOR:
      StoreVendorWord(item, values, chkmbvendor);
      break;
    default:  // AESKEY is read by getConfigFromCfg; PLDMTYPE is ignored
      break;
  }
  return true;
}

bool StoreOneItem(int index, char* values, ItemScan& scan) {
  if (index == *static_cast<int*>(scan.context) && index != FLASH_ITEM_ENDID) StoreItem(index, values, scan);
  return true;
}

struct ValueQuery {
  int type;
  char* str;
  int result;
};

bool QueryItem(int index, char* values, ItemScan& scan) {
  ValueQuery& q = *static_cast<ValueQuery*>(scan.context);
  if (q.type == FLASH_CFG_QUERY_HOSTNAME && index == FLASH_ITEM_HOSTNAME) {
    memset(q.str, 0, FLASH_HOSTNAME_BYTES);
    char* token = NextConfigToken(&values);
    if (token) memcpy(q.str, token, strnlen(token, FLASH_HOSTNAME_BYTES));
  } else if (q.type == FLASH_CFG_QUERY_HOSTNAME && index == FLASH_ITEM_HN_SUFFIX) {
    FLASH_CONFIG_TABLE& item = _flashTableFromCfg[FLASH_ITEM_HN_SUFFIX];
    StoreOnOff(item, values, false);
    if (item.dataLength) q.result = item.data[0] ? 1 : 0;
  } else if (q.type == FLASH_CFG_QUERY_AESKEY && index == FLASH_ITEM_AESKEY) {
    char* token = NextConfigToken(&values);
    if (!token) {
      PlatPrintf("key = NULL\n");
      q.result = 0;
      return false;
    }
    size_t n = strnlen(token, FLASH_AESKEY_MAX);
    memcpy(q.str, token, n);
    q.str[n] = '\0';
    PlatPrintf("key != NULL\n");
    q.result = 1;
    return false;
  }
  return true;
}

// The first HN_SUFFIX line decides; other lines do not matter here.
bool FirstSuffixLine(char* keyword, char* values, const LineAt&, void* context) {
  if (strncasecmp(eat_white(keyword), "HN_SUFFIX", 9) != 0) return true;
  *static_cast<int*>(context) = OnOffWord(values) == 1 ? 1 : 0;
  return false;
}

}  // namespace

const char* FlashCfgName(PMP_ADAPTER Adapter) {
  return Adapter->FlashCfgFileName ? Adapter->FlashCfgFileName : FLASH_CFG_DEFAULT_NAME;
}

int SetFlashConfigFromCfg(PMP_ADAPTER Adapter) {
  if (!(Adapter->PgMode & PG_MODE_FLASH)) {
    PlatPrintf("Write CFG to flash failed!!!");
    return 1;
  }
  // Opened for updating as well: the node ID is advanced in this file after
  // a write, and a file that cannot be written is refused before anything is.
  // A run whose identity is given from outside does not advance it.
  Adapter->CfgNodeIdLine = CFG_ID_LINE{};
  Adapter->CfgSnLine = CFG_ID_LINE{};  // the flash file holds no serial number
  return ScanFlashConfig(Adapter, !Adapter->GivenIdentity.Active, StoreItem, nullptr);
}

int SetFlashConfigItemFromCfg(PMP_ADAPTER Adapter, int item) {
  return ScanFlashConfig(Adapter, false, StoreOneItem, &item);
}

int getConfigFromCfg(PMP_ADAPTER Adapter, int type, char* str) {
  if (type == FLASH_CFG_QUERY_AESKEY) str[0] = '\0';
  ValueQuery query = {type, str, 0};
  if (ScanFlashConfig(Adapter, false, QueryItem, &query) != 0) {
    if (type == FLASH_CFG_QUERY_AESKEY) str[0] = '\0';
    return 1;
  }
  return query.result;
}

int is_hostname_suffix(PMP_ADAPTER Adapter) {
  int result = 0;
  if (ForEachKeywordLine(FlashCfgName(Adapter), false, FirstSuffixLine, &result) != 0) return 1;
  return result;
}

int UpdateOOBNodeID(PMP_ADAPTER Adapter) {
  // The one advance of every configuration file, on the NODEID line the
  // reader took; the flash file keeps no backup.
  IDENTITY_RECORD& record = Adapter->Identity;
  record = IDENTITY_RECORD{};
  record.Source = IDENTITY_SOURCE_FILE;
  record.File = FlashCfgName(Adapter);
  if (PrepareCfgAdvance(Adapter) != CFG_ADVANCE_OK) return 1;
  return CommitCfgAdvance(Adapter) ? 0 : 1;
}
