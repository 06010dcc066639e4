// The ledger's operator commands, and a pool made from a configuration file
// exactly as serial production would hand its identities out.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ledger_commands.h"
#include "app/run_options.h"
#include "core/hex_text.h"
#include "core/status.h"
#include "eeprom/config_lines.h"
#include "eeprom/config_reader.h"
#include "identity/identity_advance.h"
#include "platform/platform.h"

namespace {

// The identity lines of a configuration file.
struct PoolLine {
  const char* keyword;
  unsigned values;
  bool found;
  UCHAR data[8];
};

enum { LINE_NODEID, LINE_SN, LINE_ENDID, LINE_COUNT };

// The values of one identity line: the reader's value rule (the first two
// characters of a token count), but a value that is not hexadecimal, or a
// line short of values, is refused rather than read as FF.
bool ReadLineValues(const ConfigLineFile& in, PoolLine& line, char* values) {
  const char* file = in.name;
  if (line.found) {
    PlatPrintf("\n Error: %s has two %s lines; a pool is made from a file with one.\n", file, line.keyword);
    return false;
  }
  line.found = true;
  char* cursor = values;
  // The node ID by the rule every configuration file's NODEID line follows.
  if (line.values == 6 && strcmp(line.keyword, "NODEID") == 0) {
    CFG_ID_LINE noted;
    return ReadNodeIdLine(&cursor, in, line.data, &noted);
  }
  for (unsigned k = 0; k < line.values; ++k) {
    char* token = NextConfigToken(&cursor);
    if (!token) {
      PlatPrintf("\n Error: the %s line of %s holds fewer than %u values.\n", line.keyword, file, line.values);
      return false;
    }
    SHORT v = atoii(token);
    if (v < 0) {
      PlatPrintf("\n Error: value %s of the %s line of %s is not two hexadecimal digits.\n", token, line.keyword,
                 file);
      return false;
    }
    line.data[k] = static_cast<UCHAR>(v);
  }
  return true;
}

// NODEID, SN and ENDID of a configuration file, by the readers' line and
// keyword rules (leading blanks skipped, any case, a keyword matched by its
// beginning); every other line is left to the write that uses the file.
bool ReadPoolLines(const char* file, PoolLine* lines) {
  ConfigLineFile in;
  if (!OpenConfigFile(&in, file, CFG_LINE_LIMIT)) {
    PlatPrintf("\n");
    return false;
  }
  bool ok = true;
  while (ok && NextConfigLine(&in)) {
    if (!PrepareConfigLine(in.text)) continue;
    char* values;
    char* keyword = eat_white(SplitConfigLine(in.text, &values));
    UpperCaseConfigText(keyword);
    for (int k = 0; k < LINE_COUNT; ++k) {
      if (strncmp(keyword, lines[k].keyword, strlen(lines[k].keyword)) == 0) {
        ok = ReadLineValues(in, lines[k], values);
        break;
      }
    }
  }
  if (in.failed) ok = false;
  CloseConfigFile(&in);
  return ok;
}

// The identities of the file in the order serial production hands them out:
// from NODEID and SN, each board the next by the same advance, up to and
// including ENDID, and never into the used-up end of the node-ID range.
bool BuildPool(const char* file, std::vector<LEDGER_IDENTITY>* pool, bool* rangeEnd) {
  PoolLine lines[LINE_COUNT] = {{"NODEID", 6, false, {}}, {"SN", 8, false, {}}, {"ENDID", 6, false, {}}};
  if (!ReadPoolLines(file, lines)) return false;
  if (!lines[LINE_NODEID].found) {
    PlatPrintf("\n Error: %s has no NODEID line.\n", file);
    return false;
  }
  if (!lines[LINE_ENDID].found) {
    PlatPrintf("\n Error: %s has no ENDID line: a pool ends at the ENDID of its file.\n", file);
    return false;
  }
  LEDGER_IDENTITY id = {};
  memcpy(id.NodeId, lines[LINE_NODEID].data, 6);
  id.HasSn = lines[LINE_SN].found;
  memcpy(id.Sn, lines[LINE_SN].data, 8);
  if (NodeIdValue(id.NodeId) == 0) {
    PlatPrintf("\n Error: the NODEID of %s is empty.\n", file);
    return false;
  }
  // Serial numbers count as the stations would count them (--sn-counter).
  const SerialCounter counter = static_cast<SerialCounter>(RunOptionsInForce().snCounter);
  if (id.HasSn && counter == SERIAL_COUNTER_DECIMAL && SerialDecimalDigits(id.Sn) == 0) {
    PlatPrintf("\n Error: the SN of %s does not end in the decimal digits that --sn-counter decimal counts.\n", file);
    return false;
  }
  const unsigned long long end = NodeIdValue(lines[LINE_ENDID].data);
  while (NodeIdValue(id.NodeId) <= end && !NodeIdRangeUsedUp(id.NodeId) &&
         !(id.HasSn && SerialRangeUsedUp(id.Sn, counter))) {
    pool->push_back(id);
    AdvanceNodeId(id.NodeId);
    if (id.HasSn) AdvanceSerial(id.Sn, counter);
  }
  const bool serialsEnd = id.HasSn && SerialRangeUsedUp(id.Sn, counter);
  *rangeEnd = (NodeIdRangeUsedUp(id.NodeId) || serialsEnd) && NodeIdValue(id.NodeId) <= end;
  if (pool->empty()) {
    if (serialsEnd && !NodeIdRangeUsedUp(id.NodeId) && NodeIdValue(id.NodeId) <= end) {
      ReportSerialRangeUsedUp(file, id.Sn);
    } else if (NodeIdRangeUsedUp(id.NodeId)) {
      PlatPrintf("\n Error: the NODEID of %s, %s, is the end of its range: no identity is left in it.\n", file,
                 HexPairs(id.NodeId, sizeof id.NodeId, ' ').c_str());
    } else {
      ReportEndIdPassed();
      PlatPrintf("\n Error: the NODEID of %s lies beyond its ENDID: no identity is left in it.\n", file);
    }
    return false;
  }
  return true;
}

int AddPool(LedgerConnection* ledger, const LedgerOptions& o) {
  if (!LedgerPoolNameValid(o.poolName)) {
    PlatPrintf("\n Error: a pool name is 1 to 63 letters, digits, '.', '_' or '-'.\n");
    return STATUS_FAILED;
  }
  std::vector<LEDGER_IDENTITY> pool;
  bool rangeEnd = false;
  if (!BuildPool(o.poolFile.c_str(), &pool, &rangeEnd)) return STATUS_FAILED;
  if (LedgerAddPool(ledger, o.poolName, o.poolFile, pool, rangeEnd) != LEDGER_OK) return STATUS_FAILED;
  PlatPrintf("\n Ledger: pool %s holds %zu identities, NODEID %s to %s, from %s.\n", o.poolName.c_str(),
             pool.size(), LedgerMacText(pool.front().NodeId).c_str(), LedgerMacText(pool.back().NodeId).c_str(),
             o.poolFile.c_str());
  return STATUS_OK;
}

int ListStale(LedgerConnection* ledger) {
  std::vector<std::string> lines;
  if (LedgerListStale(ledger, &lines) != LEDGER_OK) return STATUS_FAILED;
  if (lines.empty()) PlatPrintf("no stale reservations\n");
  for (const std::string& line : lines) PlatPrintf("%s\n", line.c_str());
  return STATUS_OK;
}

// "LINE3 free=65530 reserved=1 used=5 range=02:C0:DE:30:00:01..02:C0:DE:30:FF:FE", a line per pool.
int ShowStatus(LedgerConnection* ledger) {
  std::vector<LedgerPoolCount> pools;
  if (LedgerPoolCounts(ledger, &pools) != LEDGER_OK) return STATUS_FAILED;
  if (pools.empty()) PlatPrintf("no pools\n");
  for (const LedgerPoolCount& p : pools) {
    PlatPrintf("%s free=%lld reserved=%lld used=%lld range=%s..%s\n", p.name.c_str(), p.free, p.reserved, p.used,
               p.first.c_str(), p.last.c_str());
  }
  return STATUS_OK;
}

int ReleaseStale(LedgerConnection* ledger, const std::string& text) {
  UCHAR mac[6];
  if (!LedgerParseMac(text.c_str(), mac)) {
    PlatPrintf("\n Error: %s is not a MAC address (six hexadecimal pairs, as 02:C0:DE:10:00:01).\n", text.c_str());
    return STATUS_FAILED;
  }
  std::string pool;
  if (LedgerReleaseStale(ledger, mac, &pool) != LEDGER_OK) return STATUS_FAILED;
  PlatPrintf("\n Ledger: %s is free again in pool %s; the next board gets it.\n", LedgerMacText(mac).c_str(),
             pool.c_str());
  return STATUS_OK;
}

}  // namespace

int RunLedgerCommand(const LedgerOptions& options, int argc) {
  if (argc > 1) {
    PlatPrintf("\n Error: a ledger command runs on its own, without the program's options.\n");
    return STATUS_FAILED;
  }
  LedgerConnection* ledger = nullptr;
  if (LedgerConnect(options.conninfo, options.command != LEDGER_CMD_INIT, &ledger) != LEDGER_OK) return STATUS_FAILED;
  int code = STATUS_FAILED;
  switch (options.command) {
    case LEDGER_CMD_INIT:
      code = LedgerInitSchema(ledger) == LEDGER_OK ? STATUS_OK : STATUS_FAILED;
      if (code == STATUS_OK) PlatPrintf("\n Ledger: the identity ledger is ready.\n");
      break;
    case LEDGER_CMD_ADD_POOL: code = AddPool(ledger, options); break;
    case LEDGER_CMD_STATUS: code = ShowStatus(ledger); break;
    case LEDGER_CMD_STALE: code = ListStale(ledger); break;
    case LEDGER_CMD_RELEASE: code = ReleaseStale(ledger, options.mac); break;
    case LEDGER_CMD_NONE: break;
  }
  LedgerClose(ledger);
  return code;
}
