// Serial production bookkeeping (the next node ID and serial number in the
// configuration file) and the EEPROM dump and load files.
#include "eeprom/node_id_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "eeprom/config_lines.h"
#include "eeprom/config_reader.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

const ULONG kEepromCommand = 0x50;
const UCHAR kConfigUnlock = 0xC0;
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

// The device part at its last value ends the range: the advance never wraps
// into addresses already handed out.
bool NodeIdRangeUsedUp(const UCHAR* id) { return id[3] == 0xFF && id[4] == 0xFF && id[5] == 0xFF; }

namespace {

// The serial number to advance, in the order of the SN line. The image is
// put into that order in place where it holds the number otherwise.
UCHAR* SerialNumberSource(PMP_ADAPTER Adapter, UCHAR* copy) {
  GNIC_CHIP_TYPE m = Adapter->GigChipType;
  bool efuseItems = (m >= VXF6revA && m <= VXF9revC) || (m >= VXG6revA && m <= VXG8revB) || m >= VXG9revA;
  if (efuseItems && EfuseMode(Adapter)) {
    memcpy(copy, Adapter->CfgEfuseTable[EFUSE_ITEM_SN].data, 4);
    memcpy(copy + 4, Adapter->CfgEfuseTable[EFUSE_ITEM_SNHIGH].data, 4);
    return copy;
  }
  UCHAR* sn = Adapter->EepromTable + Adapter->EepRegSn;
  if ((m >= VXF6revA && m <= VXF9revC) || (m >= VXG4revB && m <= VXG8revB)) {
    for (int k = 0; k < 8; k += 2) {
      UCHAR t = sn[k];
      sn[k] = sn[k + 1];
      sn[k + 1] = t;
    }
  } else if (m >= VXG9revA) {
    for (int k = 0; k < 4; ++k) {
      UCHAR t = sn[k];
      sn[k] = sn[7 - k];
      sn[7 - k] = t;
    }
  }
  return sn;
}

// The configuration file with its NODEID and SN lines rewritten.
std::string RewriteLines(PMP_ADAPTER Adapter, const std::string& old, const UCHAR* nodeId, const UCHAR* sn) {
  std::string result;
  size_t at = 0;
  while (at < old.size()) {
    // Pieces of at most the reader's line limit, through a line feed.
    size_t end = old.find('\n', at);
    end = end == std::string::npos ? old.size() : end + 1;
    if (end - at > CFG_LINE_LIMIT) end = at + CFG_LINE_LIMIT;
    char line[CFG_LINE_LIMIT + 64];
    size_t n = end - at;
    memcpy(line, old.data() + at, n);
    line[n] = '\0';
    at = end;
    if (strncmp(line, "NODEID", 6) == 0 && !Adapter->KeepCurMacAddr) {
      inc_node(line, nodeId);
    } else if (strncmp(line, "SN ", 3) == 0 && !Adapter->KeepCurSn) {
      inc_node(line, sn);
    }
    result += line;
  }
  return result;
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

  WritePortUchar(Adapter, kEepromCommand, kConfigUnlock);
  ULONG low;
  ReadPortUlong(Adapter, 0x00, &low);
  if (source) low = source[0] | (source[1] << 8) | (source[2] << 16) | (static_cast<ULONG>(source[3]) << 24);
  WritePortUlong(Adapter, 0x00, low);

  WritePortUchar(Adapter, kEepromCommand, 0);
  WritePortUchar(Adapter, kEepromCommand, kConfigUnlock);
  ULONG high;
  ReadPortUlong(Adapter, 0x04, &high);
  if (source) high = source[4] | (source[5] << 8);
  WritePortUlong(Adapter, 0x04, high);
  WritePortUchar(Adapter, kEepromCommand, 0);

  if (Adapter->HwSuppOob && EfuseMode(Adapter) && UseEfuseNodeId(Adapter)) {
    const UCHAR* id = Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].data;
    MP_WriteOcpRegDword(Adapter, 0, id[0] | (id[1] << 8) | (id[2] << 16) | (static_cast<ULONG>(id[3]) << 24));
    MP_WriteOcpRegWord(Adapter, 4, static_cast<USHORT>(id[4] | (id[5] << 8)));
  }
}

void Update_P1CFG(PMP_ADAPTER Adapter) {
  Update_MAC_NODEID(Adapter);
  if (Adapter->KeepCurCfgFile) {
    VdlPrint(Adapter, "Configure File Is Not Changed");
    return;
  }
  VdlPrint(Adapter, "Update Configure File");

  UCHAR nodeCopy[6];
  UCHAR* nodeId;
  if (EfuseMode(Adapter)) {
    memcpy(nodeCopy, Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].data, 6);
    nodeId = nodeCopy;
  } else {
    nodeId = Adapter->EepromTable + Adapter->EepRegNodeId;
  }
  AdvanceNodeId(nodeId);
  UCHAR snCopy[8];
  UCHAR* sn = SerialNumberSource(Adapter, snCopy);
  AdvanceSerial(sn);

  const char* cfg = Adapter->CfgFileName ? Adapter->CfgFileName : "";
  const char* backup = Adapter->BackupCfgFileName ? Adapter->BackupCfgFileName : "";
  // The backup is written first; the configuration file is then replaced as
  // a whole, so an interruption leaves either the old file or the new one.
  std::string old;
  if (!ReadWholeFile(cfg, &old)) {
    PlatPrintf("open file %s fail\n", cfg);
    return;
  }
  if (!ReplaceFileContent(backup, old.data(), old.size())) {
    PlatPrintf("open file %s fail\n", backup);
    return;
  }
  std::string updated = RewriteLines(Adapter, old, nodeId, sn);
  if (!ReplaceFileContent(cfg, updated.data(), updated.size())) {
    PlatPrintf("open file %s fail\n", cfg);
    return;
  }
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

void DumpEEPROM_SC(PMP_ADAPTER Adapter, const char* name) {
  std::string text;
  for (unsigned k = 0; k < Adapter->EepromTableSize / 2u; ++k) {
    if (k != 0 && k % 8 == 0) text += "\n";
    USHORT w = ReadEEpromUshort(Adapter, static_cast<USHORT>(k));
    char pair[8];
    snprintf(pair, sizeof pair, "%2.2X %2.2X ", w & 0xFF, w >> 8);
    text += pair;
  }
  if (!ReplaceFileContent(name, text.data(), text.size())) ReportOpenFailure(name);
}

void DumpBinEEPROM_SC(PMP_ADAPTER Adapter, const char* name) {
  std::string bytes;
  for (unsigned k = 0; k < Adapter->EepromTableSize / 2u; ++k) {
    USHORT w = ReadEEpromUshort(Adapter, static_cast<USHORT>(k));
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  }
  if (!ReplaceFileContent(name, bytes.data(), bytes.size())) ReportOpenFailure(name);
}

void LoadEEPROM_SC(PMP_ADAPTER Adapter, const char* name) {
  PlatPrintf("\n");
  FILE* file = fopen(name, "r");
  if (!file) {
    ReportOpenFailure(name);
    return;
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
      return;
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
  Verify_EEPROM_SC(Adapter, 0);
}
