// Reading the node ID that /mapmac and /fmac name.
#include "eeprom/node_id_input_files.h"

#include <cstdio>
#include <cstring>

#include "core/status.h"
#include "platform/platform.h"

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
