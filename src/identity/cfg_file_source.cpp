// The configuration file's advance: prepare, commit, abandon, put back, and
// the rewrite that keeps every byte but the identity's digits.
#include "identity/cfg_file_source.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/hex_text.h"
#include "identity/identity_advance.h"
#include "identity/identity_lock.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/platform.h"
#include "platform/run_file_cache.h"

namespace {

// The file as the prepared advance found it and as the commit wrote it, to
// put it back when the identity never reached the board. One write at a
// time holds an identity, so one copy serves the run.
struct CommittedFile {
  std::string path;
  std::string before;
  std::string after;
};
CommittedFile g_committed;

const char* Text(const char* s) { return s ? s : ""; }

// The file of this write; a write that did not begin through the identity
// layer (a direct update of the EEPROM image) has the EEPROM's file and backup.
const char* CfgName(PMP_ADAPTER Adapter) {
  return Text(Adapter->Identity.Source ? Adapter->Identity.File : Adapter->CfgFileName);
}
const char* BackupName(PMP_ADAPTER Adapter) {
  return Adapter->Identity.Source ? Adapter->Identity.Backup : Adapter->BackupCfgFileName;
}
bool KeepFile(PMP_ADAPTER Adapter) {
  return Adapter->Identity.Source ? Adapter->Identity.KeepFile : Adapter->KeepCurCfgFile;
}
bool KeepNodeId(PMP_ADAPTER Adapter) {
  return Adapter->Identity.Source ? Adapter->Identity.KeepNodeId : Adapter->KeepCurMacAddr;
}
bool KeepSn(PMP_ADAPTER Adapter) {
  return Adapter->Identity.Source ? Adapter->Identity.KeepSn : Adapter->KeepCurSn;
}

void HexDigits(UCHAR value, char* out) {
  static const char kHex[] = "0123456789ABCDEF";
  out[0] = kHex[value >> 4];
  out[1] = kHex[value & 0xF];
}

// The value a token read as: its two hexadecimal digits, 0xFF otherwise (as
// the readers take it).
UCHAR TokenValue(const char* token, UCHAR length) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (length != 2) return 0xFF;
  int high = digit(token[0]);
  int low = digit(token[1]);
  return high < 0 || low < 0 ? 0xFF : static_cast<UCHAR>(high << 4 | low);
}

struct ValueEdit {
  ULONG at;
  UCHAR length;
  UCHAR value;
};

// The file with the values of the noted lines replaced by the new ones and
// every other byte kept. False when the file no longer holds what the reader
// read there.
bool EditValues(const std::string& old, const CFG_ID_LINE* lines[], const UCHAR* values[], int count,
                std::string* out) {
  ValueEdit edits[2 * CFG_ID_MAX_VALUES];
  int n = 0;
  for (int l = 0; l < count; ++l) {
    for (unsigned k = 0; k < lines[l]->Count && k < CFG_ID_MAX_VALUES; ++k) {
      ValueEdit e = {lines[l]->ValueAt[k], lines[l]->ValueLength[k], values[l][k]};
      if (e.length < 1 || e.length > 2 || e.at + e.length > old.size()) return false;
      if (TokenValue(old.data() + e.at, e.length) != lines[l]->Value[k]) return false;
      edits[n++] = e;
    }
  }
  // In file order; two lines never share a token.
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && edits[j].at < edits[j - 1].at; --j) {
      ValueEdit t = edits[j];
      edits[j] = edits[j - 1];
      edits[j - 1] = t;
    }
  }
  out->clear();
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    if (edits[i].at < at) return false;
    out->append(old, at, edits[i].at - at);
    char digits[2];
    HexDigits(edits[i].value, digits);
    out->append(digits, 2);
    at = edits[i].at + edits[i].length;
  }
  out->append(old, at, std::string::npos);
  return true;
}

void ReportNotAdvanced(const char* cfg, const std::string& why) {
  PlatPrintf("\n Error: the configuration file %s cannot be advanced to the next identity (%s).\n", cfg,
             why.c_str());
}

}  // namespace

SHORT PrepareCfgAdvance(PMP_ADAPTER Adapter) {
  AbandonCfgAdvance(Adapter);
  g_committed = CommittedFile{};
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  adv = CFG_ADVANCE{};
  const char* cfg = CfgName(Adapter);
  const CFG_ID_LINE none = {};
  const CFG_ID_LINE& node = KeepNodeId(Adapter) ? none : Adapter->CfgNodeIdLine;
  const CFG_ID_LINE& sn = KeepSn(Adapter) ? none : Adapter->CfgSnLine;
  if (node.Found) {
    memcpy(adv.NodeId, node.Value, 6);
    if (node.Count >= 6 && NodeIdRangeUsedUp(node.Value)) {
      ReportNodeIdBlockUsedUp(cfg, node.Value);
      return CFG_ADVANCE_RANGE_USED_UP;
    }
  }
  if (KeepFile(Adapter)) return CFG_ADVANCE_OK;
  // The counters run in the last bytes of each line: a line without them
  // cannot say which identity comes next.
  if (node.Found && node.Count < 6) {
    ReportNotAdvanced(cfg, "its NODEID line holds fewer than 6 values");
    return CFG_ADVANCE_FILE_ERROR;
  }
  if (sn.Found && sn.Count < 8) {
    ReportNotAdvanced(cfg, "its SN line holds fewer than 8 values");
    return CFG_ADVANCE_FILE_ERROR;
  }
  const SerialCounter counter = static_cast<SerialCounter>(Adapter->SnCounter);
  if (sn.Found && counter == SERIAL_COUNTER_DECIMAL) {
    if (SerialDecimalDigits(sn.Value) == 0) {
      ReportNotAdvanced(cfg, "its SN does not end in the decimal digits that --sn-counter decimal counts");
      return CFG_ADVANCE_FILE_ERROR;
    }
    if (SerialRangeUsedUp(sn.Value, counter)) {
      ReportSerialRangeUsedUp(cfg, sn.Value);
      return CFG_ADVANCE_RANGE_USED_UP;
    }
  }

  std::string why;
  // The file as it is now, under the lock (the run's read of it while it
  // stays the same file). What it shows of itself also says how many names
  // it has and whether it may be written.
  struct stat seen;
  std::shared_ptr<const RunFileContent> now = ReadRunFile(cfg, &seen);
  RunFileContent large;
  if (!now && errno == EFBIG && ReadRegularFileNow(cfg, &large, SIZE_MAX, &seen)) {
    now = std::make_shared<const RunFileContent>(std::move(large));
  }
  const bool read = now && !now->readError;
  if (!CfgFileHasOneName(cfg, read ? static_cast<unsigned long>(seen.st_nlink) : FileLinkCount(cfg))) {
    return CFG_ADVANCE_FILE_ERROR;
  }
  if (!read) {
    ReportNotAdvanced(cfg, "it cannot be read");
    return CFG_ADVANCE_FILE_ERROR;
  }
  if (!FileIsWritable(cfg, seen, &why)) {
    ReportNotAdvanced(cfg, why);
    return CFG_ADVANCE_FILE_ERROR;
  }
  const std::string& old = now->bytes;
  UCHAR nextNode[6];
  memcpy(nextNode, node.Value, 6);
  AdvanceNodeId(nextNode);
  UCHAR nextSn[8];
  memcpy(nextSn, sn.Value, 8);
  AdvanceSerial(nextSn, counter);
  const CFG_ID_LINE* lines[2];
  const UCHAR* values[2];
  int count = 0;
  if (node.Found) {
    lines[count] = &node;
    values[count++] = nextNode;
  }
  if (sn.Found) {
    lines[count] = &sn;
    values[count++] = nextSn;
  }
  std::string updated;
  if (!EditValues(old, lines, values, count, &updated)) {
    ReportNotAdvanced(cfg, "it changed while it was read");
    return CFG_ADVANCE_FILE_ERROR;
  }
  const char* backup = BackupName(Adapter);
  if ((backup && !PrepareFileReplace(backup, old.data(), old.size(), &adv.Backup, &why)) ||
      !PrepareFileReplace(cfg, updated.data(), updated.size(), &adv.Config, &why)) {
    AbandonCfgAdvance(Adapter);
    ReportNotAdvanced(cfg, why);
    return CFG_ADVANCE_FILE_ERROR;
  }
  g_committed = CommittedFile{cfg, old, updated};
  adv.Prepared = 1;
  return CFG_ADVANCE_OK;
}

BOOLEAN CfgFileHasOneName(const char* name) { return CfgFileHasOneName(name, name ? FileLinkCount(name) : 0); }

BOOLEAN CfgFileHasOneName(const char* name, unsigned long names) {
  if (names <= 1) return 1;
  PlatPrintf("\n Error: %s is one file under %lu names (hard links): each advance replaces it, so the other"
             " names would hand its identity out again.\n Let the stations share one path to it, or a symbolic"
             " link, which is followed.\n",
             name, names);
  return 0;
}

BOOLEAN CommitCfgAdvance(PMP_ADAPTER Adapter) {
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  if (adv.Committed) return 1;
  // Nothing to advance: the operator keeps the file as it is.
  if (!adv.Prepared && KeepFile(Adapter)) return 1;
  // A flow that did not prepare the advance before programming does it now.
  if (!adv.Prepared && PrepareCfgAdvance(Adapter) != CFG_ADVANCE_OK) {
    adv.Failed = 1;
    return 0;
  }
  if (!adv.Prepared) return 1;  // KeepCurCfgFile
  std::string why;
  // The backup first: an interruption between the two leaves the backup
  // equal to the file, never the file without its backup.
  bool ok = (!adv.Backup.temp[0] || CommitFileReplace(&adv.Backup, &why)) && CommitFileReplace(&adv.Config, &why);
  AbandonCfgAdvance(Adapter);
  if (!ok) {
    adv.Failed = 1;
    g_committed = CommittedFile{};
    const char* cfg = CfgName(Adapter);
    if (Adapter->CfgNodeIdLine.Found && !KeepNodeId(Adapter)) {
      PlatPrintf("\n Error: the configuration file %s could not be advanced past NODEID %s (%s).\n", cfg,
                 HexPairs(adv.NodeId, 6, ' ').c_str(), why.c_str());
    } else {
      PlatPrintf("\n Error: the configuration file %s could not be advanced (%s).\n", cfg, why.c_str());
    }
    return 0;
  }
  adv.Committed = 1;
  // The file names the next identity: a station waiting for it may go on
  // while this one finishes its board.
  UnlockIdentityFile(Adapter);
  return 1;
}

void AbandonCfgAdvance(PMP_ADAPTER Adapter) {
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  AbandonFileReplace(&adv.Backup);
  AbandonFileReplace(&adv.Config);
  adv.Prepared = 0;
}

BOOLEAN RestoreCfgAdvance(PMP_ADAPTER Adapter) {
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  // A file the operator keeps was never moved on: it names the identity still.
  if (!adv.Committed) return 1;
  if (g_committed.path.empty()) return 0;
  const std::string path = g_committed.path;
  const char* cfg = path.c_str();
  const std::string mac = HexPairs(adv.NodeId, 6, ' ');
  // Another station may have read the next identity meanwhile: the file goes
  // back only while it still names that one, and under the lock.
  bool restored = false;
  std::string why = "another station has moved the file on";
  std::string now;
  if (LockIdentityFile(Adapter, cfg) && ReadWholeRegularFile(cfg, &now) && now == g_committed.after) {
    restored = ReplaceFileContent(cfg, g_committed.before.data(), g_committed.before.size(), &why);
  }
  UnlockIdentityFile(Adapter);
  g_committed = CommittedFile{};
  if (!restored) {
    PlatPrintf("\n NODEID %s is skipped: %s could not be given it back (%s).\n", mac.c_str(), cfg, why.c_str());
    return 0;
  }
  adv.Committed = 0;
  PlatPrintf("\n NODEID %s never reached the board: %s names it again for the next board.\n", mac.c_str(), cfg);
  return 1;
}
