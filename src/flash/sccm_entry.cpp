// The SCCM computer-entry file.
#include "flash/sccm_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/status.h"
#include "crypto/sha1.h"
#include "flash/flash_actions.h"
#include "flash/flash_config_table.h"
#include "hw/flash_sectors.h"
#include "hw/regs.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

// Builds one line of text from a host name and a node ID and replaces the entry file with it. The
// two values come either from a sector image the caller holds or from the settings sector read out
// of the flash, and both paths end in WriteSccmEntry. No state is kept between calls.
const int kUuidBytes = 16;
// The UUID is the digest of the node ID's first four bytes.
const int kUuidSourceBytes = 4;

}  // namespace

void getGUIDstr(char* string, const char* hexa, int length) {
  if (length > kUuidBytes) length = kUuidBytes;
  char* out = string;
  for (int k = 0; k < length; ++k) {
    if (k == 4 || k == 6 || k == 8 || k == 10) *out++ = '-';
    // The size 3 covers two digits and the terminator, which the next write overwrites. Without
    // the cast a byte such as 0xA5 could be sign-extended and no longer print as two digits.
    out += snprintf(out, 3, "%02X", static_cast<UCHAR>(hexa[k]));
  }
  *out = '\0';
}

// Six bytes give 12 digits, 5 colons and the terminator, 18 characters in all; length 0 leaves an
// empty string.
void getMACstr(char* string, const char* hexa, int length) {
  char* out = string;
  *out = '\0';
  for (int k = 0; k < length; ++k) {
    if (k > 0) *out++ = ':';
    out += snprintf(out, 3, "%02X", static_cast<UCHAR>(hexa[k]));
  }
}

void read_UUID(UCHAR* dashmac, UCHAR* uuid) {
  UCHAR digest[SHA1_DIGEST_LEN];
  SHA_1(dashmac, kUuidSourceBytes, digest);
  memcpy(uuid, digest, kUuidBytes);
}

int WriteSccmEntry(const UCHAR* hn, const UCHAR* dashmac) {
  UCHAR mac[NODE_ID_BYTES];
  memcpy(mac, dashmac, sizeof mac);
  UCHAR uuid[kUuidBytes];
  read_UUID(mac, uuid);
  char guid[SCCM_GUID_CHARS + 1];
  getGUIDstr(guid, reinterpret_cast<const char*>(uuid), kUuidBytes);
  char macText[SCCM_MAC_CHARS + 1];
  getMACstr(macText, reinterpret_cast<const char*>(mac), NODE_ID_BYTES);

  std::string line(reinterpret_cast<const char*>(hn), strnlen(reinterpret_cast<const char*>(hn), FLASH_HOSTNAME_BYTES));
  line += ",";
  line += guid;
  line += ",";
  line += macText;
  if (!ReplaceOutputFile(SCCM_FILE_NAME, line.data(), line.size())) {
    PlatPrintf(" Flash file sccm.csv open error! \n");
    return STATUS_FILE_NOT_OPENED;
  }
  return 0;
}

int WriteSccmEntryFromSector(const UCHAR* sector) {
  return WriteSccmEntry(sector + FLASH_OFFSET_HOSTNAME, sector + FLASH_OFFSET_NODEID);
}

// Both outputs are written only on success, and hn receives the whole field with no terminator
// added.
BOOLEAN read_sccm_computer_entry_from_fl(PMP_ADAPTER Adapter, UCHAR* hn, UCHAR* dashmac) {
  UCHAR sector[FLASH_SECTOR_BYTES];
  if (!FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, sector)) return FALSE;
  memcpy(hn, sector + FLASH_OFFSET_HOSTNAME, FLASH_HOSTNAME_BYTES);
  memcpy(dashmac, sector + FLASH_OFFSET_NODEID, NODE_ID_BYTES);
  return TRUE;
}

int write_sccm_computer_entry(PMP_ADAPTER Adapter) {
  UCHAR hn[FLASH_HOSTNAME_BYTES];
  UCHAR dashmac[NODE_ID_BYTES];
  if (!read_sccm_computer_entry_from_fl(Adapter, hn, dashmac)) {
    PlatPrintf(" Read flash failed !\n");
    return 1;
  }
  return WriteSccmEntry(hn, dashmac);
}
