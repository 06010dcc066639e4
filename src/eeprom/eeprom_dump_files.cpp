// The text dump, its reload and the binary dump of the EEPROM.
#include "eeprom/eeprom_dump_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/status.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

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
