// The node ID into the controller, and the configuration file and image
// moved on to the next identity after a verified write.
#include "eeprom/node_id_update.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/register_windows.h"
#include "hw/regs.h"
#include "identity/identity.h"
#include "identity/identity_advance.h"
#include "platform/platform.h"

namespace {

const int kMaxBlanks = 80;

bool EfuseMode(PMP_ADAPTER Adapter) { return (Adapter->PgMode & PG_MODE_EFUSE) != 0; }

bool UseEfuseNodeId(PMP_ADAPTER Adapter) {
  return Adapter->CfgEfuseTable[EFUSE_ITEM_NODEID].bItemInTable || Adapter->PgAction == ActionWriteNODEID;
}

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

void Update_P1CFG(PMP_ADAPTER Adapter) {
  Update_MAC_NODEID(Adapter);
  if (Adapter->KeepCurCfgFile) {
    VdlPrint(Adapter, "Configure File Is Not Changed");
    return;
  }
  VdlPrint(Adapter, "Update Configure File");
  // A flow that has not committed its advance yet does it here, after the
  // board was programmed.
  if (!IdentityCommit(Adapter)) return;
  // The image in memory moves on with the file.
  if (EfuseMode(Adapter)) return;
  AdvanceNodeId(Adapter->EepromTable + Adapter->EepRegNodeId);
  UCHAR snCopy[8];
  AdvanceSerial(SerialNumberSource(Adapter, snCopy), static_cast<SerialCounter>(Adapter->SnCounter));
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

