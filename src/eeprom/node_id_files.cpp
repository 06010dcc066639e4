// Serial production bookkeeping (the next node ID and serial number in the
// configuration file), the EEPROM dump and load files, and the node-ID
// input files of the command line.
#include "eeprom/node_id_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/status.h"
#include "eeprom/config_lines.h"
#include "eeprom/config_reader.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

const int kMaxBlanks = 80;

bool EfuseMode(PMP_ADAPTER Adapter) { return (Adapter->PgMode & PG_MODE_EFUSE) != 0; }

bool UseEfuseNodeId(PMP_ADAPTER Adapter) {
  return Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].bItemInTable || Adapter->PgAction == ActionWriteNODEID;
}

}  // namespace

// Node ID: bytes 5 and 4 wrap after 0xFF and carry; byte 3 wraps after 0xFF
// and carries no further. Bytes 0-2 never change.
void AdvanceNodeId(UCHAR* id) {
  for (int k = 5; k >= 4; --k) {
    if (id[k] != 0xFF) {
      ++id[k];
      return;
    }
    id[k] = 0;
  }
  id[3] = static_cast<UCHAR>(id[3] + 1);
}

// Serial number: bytes 4-7 are a counter, byte 7 least significant.
void AdvanceSerial(UCHAR* sn) {
  for (int k = 7; k >= 4; --k) {
    if (sn[k] != 0xFF) {
      ++sn[k];
      return;
    }
    sn[k] = 0;
  }
}

// The device part (bytes 3-5) of a node ID at its last value marks a used-up
// range: the advance never wraps into addresses already handed out.
bool NodeIdRangeUsedUp(const UCHAR* id) { return id[3] == 0xFF && id[4] == 0xFF && id[5] == 0xFF; }

namespace {

// The serial number to advance, in the order of the SN line. The image is
// put into that order in place where it holds the number otherwise.
UCHAR* SerialNumberSource(PMP_ADAPTER Adapter, UCHAR* copy) {
  const ModelRow& model = ModelFacts(Adapter);
  if (ModelHasEfuse(model) && EfuseMode(Adapter)) {
    memcpy(copy, Adapter->CfgEfuseTable[EFUSE_ITEM_SN].data, 4);
    memcpy(copy + 4, Adapter->CfgEfuseTable[EFUSE_ITEM_SNHIGH].data, 4);
    return copy;
  }
  UCHAR* sn = Adapter->EepromTable + Adapter->EepRegSn;
  if (model.imageLayout == IMAGE_LAYOUT_EXTENDED) {
    for (int k = 0; k < 8; k += 2) {
      UCHAR t = sn[k];
      sn[k] = sn[k + 1];
      sn[k + 1] = t;
    }
  } else if (model.imageLayout == IMAGE_LAYOUT_G9) {
    for (int k = 0; k < 4; ++k) {
      UCHAR t = sn[k];
      sn[k] = sn[7 - k];
      sn[7 - k] = t;
    }
  }
  return sn;
}

// The hexadecimal digits of a value.
void HexDigits(UCHAR value, char* out) {
  static const char kHex[] = "0123456789ABCDEF";
  out[0] = kHex[value >> 4];
  out[1] = kHex[value & 0xF];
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
      char token[3] = {old[e.at], e.length == 2 ? old[e.at + 1] : '\0', '\0'};
      if (ConfigTokenValue(token) != lines[l]->Value[k]) return false;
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

std::string HexText(const UCHAR* bytes, int n) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    char digits[3] = {0, 0, 0};
    HexDigits(bytes[k], digits);
    if (k) text += ' ';
    text += digits;
  }
  return text;
}

void ReportNotAdvanced(const char* cfg, const std::string& why) {
  PlatPrintf("\n Error: the configuration file %s cannot be advanced to the next identity (%s).\n", cfg,
             why.c_str());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The EEPROM's words from word index offset/2 into the image.
void CopyEepromWords(PMP_ADAPTER Adapter, UCHAR* image, USHORT offset, unsigned words) {
  for (unsigned k = 0; k < words; ++k) {
    USHORT w = ReadEEpromUshort(Adapter, static_cast<USHORT>(offset / 2 + k));
    unsigned b = offset + 2 * k;
    if (b + 1 < EEPROM_TABLE_BYTES) {
      image[b] = static_cast<UCHAR>(w);
      image[b + 1] = static_cast<UCHAR>(w >> 8);
    }
  }
}

void ReportOpenFailure(const char* name) { PlatPrintf("\n Error: Failed to open the file, %s.\n", name); }

}  // namespace

void Update_MAC_NODEID(PMP_ADAPTER Adapter) {
  VdlPrint(Adapter, "Update_MAC_NODEID");
  const UCHAR* source = nullptr;
  if (EfuseMode(Adapter)) {
    if (UseEfuseNodeId(Adapter)) source = Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].data;
  } else {
    source = Adapter->EepromTable + Adapter->EepRegNodeId;
  }

  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_CONFIG_WRITE);
  ULONG low;
  ReadPortUlong(Adapter, REG_IDR0, &low);
  if (source) low = source[0] | (source[1] << 8) | (source[2] << 16) | (static_cast<ULONG>(source[3]) << 24);
  WritePortUlong(Adapter, REG_IDR0, low);

  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_CONFIG_WRITE);
  ULONG high;
  ReadPortUlong(Adapter, REG_IDR4, &high);
  if (source) high = source[4] | (source[5] << 8);
  WritePortUlong(Adapter, REG_IDR4, high);
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);

  if (Adapter->HwSuppOob && EfuseMode(Adapter) && UseEfuseNodeId(Adapter)) {
    const UCHAR* id = Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].data;
    MP_WriteOcpRegDword(Adapter, OCP_MGMT_NODE_ID_LOW, id[0] | (id[1] << 8) | (id[2] << 16) | (static_cast<ULONG>(id[3]) << 24));
    MP_WriteOcpRegWord(Adapter, OCP_MGMT_NODE_ID_HIGH, static_cast<USHORT>(id[4] | (id[5] << 8)));
  }
}

SHORT PrepareCfgAdvance(PMP_ADAPTER Adapter) {
  AbandonCfgAdvance(Adapter);
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  adv = CFG_ADVANCE{};
  const char* cfg = Adapter->CfgFileName ? Adapter->CfgFileName : "";
  const CFG_ID_LINE none = {};
  const CFG_ID_LINE& node = Adapter->KeepCurMacAddr ? none : Adapter->CfgNodeIdLine;
  const CFG_ID_LINE& sn = Adapter->KeepCurSn ? none : Adapter->CfgSnLine;
  if (node.Found) {
    memcpy(adv.NodeId, node.Value, 6);
    if (node.Count >= 6 && NodeIdRangeUsedUp(node.Value)) {
      PlatPrintf("\n Error: the NODEID range is used up: %s names %s, the end of its block;", cfg,
                 HexText(node.Value, 6).c_str());
      PlatPrintf(" no identity is left to hand out.\n");
      return CFG_ADVANCE_RANGE_USED_UP;
    }
  }
  if (Adapter->KeepCurCfgFile) return CFG_ADVANCE_OK;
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

  std::string why;
  std::string old;
  if (!ReadWholeFile(cfg, &old)) {
    ReportNotAdvanced(cfg, "it cannot be read");
    return CFG_ADVANCE_FILE_ERROR;
  }
  if (!FileIsWritable(cfg, &why)) {
    ReportNotAdvanced(cfg, why);
    return CFG_ADVANCE_FILE_ERROR;
  }
  UCHAR nextNode[6];
  memcpy(nextNode, node.Value, 6);
  AdvanceNodeId(nextNode);
  UCHAR nextSn[8];
  memcpy(nextSn, sn.Value, 8);
  AdvanceSerial(nextSn);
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
  const char* backup = Adapter->BackupCfgFileName ? Adapter->BackupCfgFileName : "";
  if (!PrepareFileReplace(backup, old.data(), old.size(), &adv.Backup, &why) ||
      !PrepareFileReplace(cfg, updated.data(), updated.size(), &adv.Config, &why)) {
    AbandonCfgAdvance(Adapter);
    ReportNotAdvanced(cfg, why);
    return CFG_ADVANCE_FILE_ERROR;
  }
  adv.Prepared = 1;
  return CFG_ADVANCE_OK;
}

BOOLEAN CommitCfgAdvance(PMP_ADAPTER Adapter) {
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  if (adv.Committed) return 1;
  // Nothing to advance: the operator keeps the file as it is.
  if (!adv.Prepared && Adapter->KeepCurCfgFile) return 1;
  // A flow that did not prepare the advance before programming does it now.
  if (!adv.Prepared && PrepareCfgAdvance(Adapter) != CFG_ADVANCE_OK) {
    adv.Failed = 1;
    return 0;
  }
  if (!adv.Prepared) return 1;  // KeepCurCfgFile
  std::string why;
  // The backup first: an interruption between the two leaves the backup
  // equal to the file, never the file without its backup.
  bool ok = CommitFileReplace(&adv.Backup, &why) && CommitFileReplace(&adv.Config, &why);
  AbandonCfgAdvance(Adapter);
  if (!ok) {
    adv.Failed = 1;
    const char* cfg = Adapter->CfgFileName ? Adapter->CfgFileName : "";
    if (Adapter->CfgNodeIdLine.Found && !Adapter->KeepCurMacAddr) {
      PlatPrintf("\n Error: the configuration file %s could not be advanced past NODEID %s (%s).\n", cfg,
                 HexText(adv.NodeId, 6).c_str(), why.c_str());
    } else {
      PlatPrintf("\n Error: the configuration file %s could not be advanced (%s).\n", cfg, why.c_str());
    }
    return 0;
  }
  adv.Committed = 1;
  // The file names the next identity: a station waiting for it may go on
  // while this one finishes its board.
  UnlockFile(&Adapter->CfgLock);
  return 1;
}

void AbandonCfgAdvance(PMP_ADAPTER Adapter) {
  CFG_ADVANCE& adv = Adapter->CfgAdvance;
  AbandonFileReplace(&adv.Backup);
  AbandonFileReplace(&adv.Config);
  adv.Prepared = 0;
}

void Update_P1CFG(PMP_ADAPTER Adapter) {
  Update_MAC_NODEID(Adapter);
  if (Adapter->KeepCurCfgFile) {
    VdlPrint(Adapter, "Configure File Is Not Changed");
    return;
  }
  VdlPrint(Adapter, "Update Configure File");
  // A flow that has not committed its advance yet does it here, after the
  // board was programmed.
  if (!CommitCfgAdvance(Adapter)) return;
  // The image in memory moves on with the file.
  if (EfuseMode(Adapter)) return;
  AdvanceNodeId(Adapter->EepromTable + Adapter->EepRegNodeId);
  UCHAR snCopy[8];
  AdvanceSerial(SerialNumberSource(Adapter, snCopy));
}

SHORT inc_node(char* line, const UCHAR* data) {
  size_t oldLength = strlen(line);
  int p = 0;
  while (p < kMaxBlanks && IsBlank(line[p])) ++p;
  int keywordLength = 6;
  int bytes = 6;
  if (strncmp(line + p, "SN ", 3) == 0) {
    keywordLength = 2;
    bytes = 8;
  }
  p += keywordLength;
  while (p < kMaxBlanks && IsBlank(line[p])) ++p;
  if (line[p] != '=') {
    PlatPrintf("This character should be '='\n");
    return 1;
  }
  ++p;
  while (p < kMaxBlanks && IsBlank(line[p])) ++p;
  static const char kHex[] = "0123456789ABCDEF";
  for (int k = 0; k < bytes; ++k) {
    line[p++] = kHex[data[k] >> 4];
    line[p++] = kHex[data[k] & 0xF];
    line[p++] = ' ';
  }
  line[p - 1] = '\n';
  // Text of the old line beyond the new values stays behind the line feed;
  // a line shorter than the values ends with them.
  if (static_cast<size_t>(p) >= oldLength) line[p] = '\0';
  return 0;
}

ULONG flength(const char* name) {
  FILE* file = fopen(name, "rb");
  if (!file) return 0;
  fseek(file, 0, SEEK_END);
  long length = ftell(file);
  fclose(file);
  return length < 0 ? 0 : static_cast<ULONG>(length);
}

SHORT DumpEEPROM_SC(PMP_ADAPTER Adapter, const char* name) {
  std::string text;
  for (unsigned k = 0; k < Adapter->EepromTableSize / 2u; ++k) {
    if (k != 0 && k % 8 == 0) text += "\n";
    USHORT w = ReadEEpromUshort(Adapter, static_cast<USHORT>(k));
    char pair[8];
    snprintf(pair, sizeof pair, "%2.2X %2.2X ", w & 0xFF, w >> 8);
    text += pair;
  }
  if (!ReplaceFileContent(name, text.data(), text.size())) {
    ReportOpenFailure(name);
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

SHORT DumpBinEEPROM_SC(PMP_ADAPTER Adapter, const char* name) {
  std::string bytes;
  for (unsigned k = 0; k < Adapter->EepromTableSize / 2u; ++k) {
    USHORT w = ReadEEpromUshort(Adapter, static_cast<USHORT>(k));
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  }
  if (!ReplaceFileContent(name, bytes.data(), bytes.size())) {
    ReportOpenFailure(name);
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

SHORT LoadEEPROM_SC(PMP_ADAPTER Adapter, const char* name) {
  PlatPrintf("\n");
  FILE* file = fopen(name, "r");
  if (!file) {
    ReportOpenFailure(name);
    return STATUS_FAILED;
  }
  // Read into a scratch image: a bad file changes nothing.
  UCHAR image[EEPROM_TABLE_BYTES];
  memcpy(image, Adapter->EepromTable, sizeof image);
  unsigned int number = 0;
  for (unsigned b = 0; b < Adapter->EepromTableSize && b < EEPROM_TABLE_BYTES; ++b) {
    if (feof(file) || fscanf(file, "%X", &number) != 1 || number > 0xFF) {
      PlatPrintf("data %x ", number & 0xFF);
      PlatPrintf("\n Error: Error file format.\n");
      fclose(file);
      return STATUS_FAILED;
    }
    image[b] = static_cast<UCHAR>(number);
  }
  if (image[0] != 0x37 || image[1] != 0x6E) {
    image[0] = 0x37;
    image[1] = 0x6E;
  }
  fclose(file);
  memcpy(Adapter->EepromTable, image, sizeof image);
  if (Adapter->KeepCurMacAddr) CopyEepromWords(Adapter, Adapter->EepromTable, Adapter->EepRegNodeId, 3);
  if (Adapter->KeepCurSn) CopyEepromWords(Adapter, Adapter->EepromTable, Adapter->EepRegSn, 4);
  USHORT checksum = GetChecksumFromTable(Adapter);
  Adapter->EepromTable[Adapter->EepRegChecksum] = static_cast<UCHAR>(checksum);
  Adapter->EepromTable[Adapter->EepRegChecksum + 1] = static_cast<UCHAR>(checksum >> 8);
  WritetoEEPROM_SC(Adapter);
  return Verify_EEPROM_SC(Adapter, 0);
}

// ---- Node-ID input files of /mapmac and /fmac ----

SHORT ReadNodeIdFromMapFile(PMP_ADAPTER Adapter, const char* name) {
  FILE* file = fopen(name, "r");
  if (!file) {
    PlatPrintf("\n Error: Failed to open the file, %s.\n", name);
    return STATUS_FILE_NOT_OPENED;
  }
  UCHAR image[128];
  unsigned int value = 0;
  for (int k = 0; k < 128; ++k) {
    if (feof(file) || fscanf(file, "%X", &value) != 1) {
      PlatPrintf("data %x ", value);
      PlatPrintf("\n Error: Error file format.\n");
      fclose(file);
      return STATUS_BAD_OPERAND;
    }
    image[k] = static_cast<UCHAR>(value);
  }
  fclose(file);
  // The node ID sits at byte offset 0x0E of the dumped image.
  memcpy(Adapter->NodeID, image + 14, 6);
  return STATUS_OK;
}

SHORT ReadNodeIdFromFile(PMP_ADAPTER Adapter, ULONG version, const char* name) {
  FILE* file = fopen(name, "r");
  if (!file) {
    PlatPrintf("\n Error: Failed to open the file, %s.\n", name);
    return STATUS_FILE_NOT_OPENED;
  }
  if (version != 1) {
    fclose(file);
    return STATUS_BAD_OPERAND;
  }
  unsigned int v[6];
  if (feof(file) || fscanf(file, "%2X%2X%2X%2X%2X%2X", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
    PlatPrintf("\n Error: Error file format.\n");
    fclose(file);
    return STATUS_BAD_OPERAND;
  }
  fclose(file);
  for (int k = 0; k < 6; ++k) Adapter->NodeID[k] = static_cast<UCHAR>(v[k]);
  return STATUS_OK;
}
