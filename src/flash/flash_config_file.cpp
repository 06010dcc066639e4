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
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {


void ReportNotOpened(const char* name) { PlatPrintf("\n\n\t Can't open %s !!", name); }

void ReportNotAdvanced(const char* name, const std::string& why) {
  PlatPrintf("\n Error: the configuration file %s could not be advanced (%s).\n", name, why.c_str());
}

// Called for each keyword line of the file with its keyword and value text;
// false stops the reading.
typedef bool (*KeywordLine)(char* keyword, char* values, void* context);

// Reads the file line by line with the line rules; 1 when it cannot be
// opened (after the message), else 0.
int ForEachKeywordLine(const char* name, const char* mode, KeywordLine visit, void* context) {
  FILE* file = fopen(name, mode);
  if (!file) {
    ReportNotOpened(name);
    return 1;
  }
  char line[CFG_LINE_LIMIT + 1];
  while (ReadConfigLine(file, line, CFG_LINE_LIMIT)) {
    if (!PrepareConfigLine(line)) continue;
    char* values;
    char* keyword = SplitConfigLine(line, &values);
    if (!visit(keyword, values, context)) break;
  }
  fclose(file);
  return 0;
}

// Called for each keyword line with its item and value text; false stops.
typedef bool (*ItemLine)(int item, char* values, void* context);

struct ItemScan {
  PMP_ADAPTER adapter;
  ItemLine visit;
  void* context;
  bool unknown;
};

bool LookUpItem(char* keyword, char* values, void* context) {
  ItemScan& scan = *static_cast<ItemScan*>(context);
  int item = flash_hit_keyword(scan.adapter, keyword);
  if (item < 0 || item >= FLASH_ITEM_COUNT) {
    PlatPrintf("\n Unknown keyword %s\n", eat_white(keyword));
    scan.unknown = true;
    return false;
  }
  return scan.visit(item, values, scan.context);
}

// The file's lines by item; 0 at its end or when visit stopped, 1 when it
// cannot be opened or a keyword is unknown.
int ScanFlashConfig(PMP_ADAPTER Adapter, const char* mode, ItemLine visit, void* context) {
  ItemScan scan = {Adapter, visit, context, false};
  if (ForEachKeywordLine(FlashCfgName(Adapter), mode, LookUpItem, &scan) != 0) return 1;
  return scan.unknown ? 1 : 0;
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
  for (char* p = token; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  CHAR code = check(token);
  if (code < 0) return;
  item.data[0] = static_cast<UCHAR>(code);
  item.dataLength = 1;
}

bool StoreItem(int index, char* values, void*) {
  FLASH_CONFIG_TABLE& item = _flashTableFromCfg[index];
  switch (index) {
    case FLASH_ITEM_NODEID:
      StoreHexBytes(item, values, NODE_ID_BYTES);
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

bool StoreOneItem(int index, char* values, void* context) {
  if (index == *static_cast<int*>(context)) StoreItem(index, values, nullptr);
  return true;
}

struct ValueQuery {
  int type;
  char* str;
  int result;
};

bool QueryItem(int index, char* values, void* context) {
  ValueQuery& q = *static_cast<ValueQuery*>(context);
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
bool FirstSuffixLine(char* keyword, char* values, void* context) {
  if (strncasecmp(eat_white(keyword), "HN_SUFFIX", 9) != 0) return true;
  *static_cast<int*>(context) = OnOffWord(values) == 1 ? 1 : 0;
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The NODEID line with the node ID written over its first six values; the
// text around them (blanks, a comment) is kept. A value shorter than two
// characters is widened and missing values are added, so that the line
// always holds the whole node ID.
std::string RewriteNodeIdLine(const std::string& line, size_t valuesFrom, size_t valuesTo, const UCHAR* id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = line.substr(0, valuesFrom);
  size_t p = valuesFrom;
  ULONG written = 0;
  while (written < NODE_ID_BYTES) {
    while (p < valuesTo && IsBlank(line[p])) out += line[p++];
    if (p >= valuesTo) break;
    size_t end = p;
    while (end < valuesTo && !IsBlank(line[end])) ++end;
    out += kHex[id[written] >> 4];
    out += kHex[id[written] & 0xF];
    if (end - p > 2) out.append(line, p + 2, end - p - 2);
    p = end;
    ++written;
  }
  for (; written < NODE_ID_BYTES; ++written) {
    if (!out.empty() && !IsBlank(out.back())) out += ' ';
    out += kHex[id[written] >> 4];
    out += kHex[id[written] & 0xF];
  }
  out.append(line, p, std::string::npos);
  return out;
}

void AdvanceNodeId(UCHAR* id) {
  for (int k = NODE_ID_BYTES - 1; k >= 0; --k) {
    if (++id[k] != 0) break;
  }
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
  return ScanFlashConfig(Adapter, Adapter->GivenIdentity.Active ? "r" : "r+", StoreItem, nullptr);
}

int SetFlashConfigItemFromCfg(PMP_ADAPTER Adapter, int item) {
  return ScanFlashConfig(Adapter, "r", StoreOneItem, &item);
}

int getConfigFromCfg(PMP_ADAPTER Adapter, int type, char* str) {
  if (type == FLASH_CFG_QUERY_AESKEY) str[0] = '\0';
  ValueQuery query = {type, str, 0};
  if (ScanFlashConfig(Adapter, "r", QueryItem, &query) != 0) {
    if (type == FLASH_CFG_QUERY_AESKEY) str[0] = '\0';
    return 1;
  }
  return query.result;
}

int is_hostname_suffix(PMP_ADAPTER Adapter) {
  int result = 0;
  if (ForEachKeywordLine(FlashCfgName(Adapter), "r", FirstSuffixLine, &result) != 0) return 1;
  return result;
}

int PrepareOOBNodeIDAdvance(PMP_ADAPTER Adapter, PFLASH_CFG_ADVANCE advance) {
  advance->pending = FALSE;
  advance->file.temp[0] = '\0';
  const char* name = FlashCfgName(Adapter);
  std::string old;
  if (!ReadWholeFile(name, &old)) {
    ReportNotOpened(name);
    return 1;
  }
  UCHAR* id = _flashTableFromCfg[FLASH_ITEM_NODEID].data;
  std::string updated;
  bool changed = false;
  size_t start = 0;
  while (start < old.size()) {
    size_t stop = old.find('\n', start);
    size_t next = stop == std::string::npos ? old.size() : stop + 1;
    std::string line = old.substr(start, next - start);
    start = next;

    // The line rules decide on the first CFG_LINE_LIMIT characters, as the
    // reader sees them.
    char probe[CFG_LINE_LIMIT + 1];
    snprintf(probe, sizeof probe, "%s", line.c_str());
    bool isNodeId = false;
    size_t valuesFrom = 0;
    size_t valuesTo = 0;
    if (PrepareConfigLine(probe)) {
      size_t effective = strlen(probe);
      bool hasValues = strchr(probe, '=') != nullptr;
      char* values;
      char* keyword = SplitConfigLine(probe, &values);
      if (hasValues && flash_hit_keyword(Adapter, keyword) == FLASH_ITEM_NODEID) {
        isNodeId = true;
        valuesFrom = static_cast<size_t>(values - probe);
        valuesTo = effective;
      }
    }
    if (!isNodeId) {
      updated += line;
      continue;
    }
    AdvanceNodeId(id);
    updated += RewriteNodeIdLine(line, valuesFrom, valuesTo, id);
    changed = true;
  }
  if (!changed) return 0;
  std::string why;
  if (!FileIsWritable(name, &why) ||
      !PrepareFileReplace(name, updated.data(), updated.size(), &advance->file, &why)) {
    ReportNotAdvanced(name, why);
    return 1;
  }
  advance->pending = TRUE;
  return 0;
}

int CommitOOBNodeIDAdvance(PMP_ADAPTER Adapter, PFLASH_CFG_ADVANCE advance) {
  if (!advance->pending) return 0;
  advance->pending = FALSE;
  std::string why;
  if (!CommitFileReplace(&advance->file, &why)) {
    AbandonFileReplace(&advance->file);
    ReportNotAdvanced(FlashCfgName(Adapter), why);
    return 1;
  }
  return 0;
}

void AbandonOOBNodeIDAdvance(PFLASH_CFG_ADVANCE advance) {
  if (advance->pending) AbandonFileReplace(&advance->file);
  advance->pending = FALSE;
}

int UpdateOOBNodeID(PMP_ADAPTER Adapter) {
  FLASH_CFG_ADVANCE advance;
  if (PrepareOOBNodeIDAdvance(Adapter, &advance) != 0) return 1;
  return CommitOOBNodeIDAdvance(Adapter, &advance);
}
