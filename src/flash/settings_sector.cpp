// Marked items into the settings sector image.
#include "flash/settings_sector.h"

#include <cstdio>
#include <cstring>

#include "flash/flash_config_table.h"
#include "hw/mgmt_cpu.h"
#include "hw/regs.h"

namespace {

// Applies the marked items of _flashTableFromCfg to a sector image in memory; the flash itself is
// not written here. Both profile functions run CopyMarkedItems, the settings sector with special
// rules and the user profile with plain copies. A host-name suffix depends on Adapter->ipmode and,
// when that is nonzero, on the table's node ID, so these must be set beforehand.
const UCHAR kAsfOnBit = 0x01;
const UCHAR kDhcpBit = 0x04;

void CopyItem(const FLASH_CONFIG_TABLE& item, UCHAR* image) {
  ULONG length = item.dataLength < FLASH_ITEM_DATA_BYTES ? item.dataLength : FLASH_ITEM_DATA_BYTES;
  // An item that would cross the end of the sector is dropped whole, not shortened.
  if (item.offset + length <= FLASH_SECTOR_BYTES) memcpy(image + item.offset, item.data, length);
}

void SetBit(UCHAR* byte, UCHAR bit, bool on) { *byte = on ? (*byte | bit) : (*byte & ~bit); }

// The host name of item 11 followed by its suffix, in the 16-byte field.
void WriteHostNameWithSuffix(PMP_ADAPTER Adapter, UCHAR* image) {
  const FLASH_CONFIG_TABLE& name = _flashTableFromCfg[FLASH_ITEM_HOSTNAME];
  size_t n = strnlen(reinterpret_cast<const char*>(name.data), FLASH_ITEM_DATA_BYTES);
  // A longer name would push the suffix past the field into other settings.
  if (n > FLASH_HOSTNAME_WITH_SUFFIX_MAX) n = FLASH_HOSTNAME_WITH_SUFFIX_MAX;
  char suffix[FLASH_HOSTNAME_SUFFIX_CHARS + 1];
  if (Adapter->ipmode == 0) {
    UCHAR mac[NODE_ID_BYTES];
    ReadManagementNodeId(Adapter, mac);
    // Bytes AB CD EF become "abcdef" here, while NodeIdSuffix gives "ABCDEF".
    snprintf(suffix, sizeof suffix, "%02x%02x%02x", mac[3], mac[4], mac[5]);
  } else {
    NodeIdSuffix(_flashTableFromCfg[FLASH_ITEM_NODEID].data, suffix);
  }
  UCHAR* field = image + FLASH_OFFSET_HOSTNAME;
  // Clears what the plain copy left, so "PC" with suffix "ABCDEF" ends cleanly as "PCABCDEF".
  memset(field, 0, FLASH_HOSTNAME_BYTES);
  memcpy(field, name.data, n);
  memcpy(field + n, suffix, FLASH_HOSTNAME_SUFFIX_CHARS);
}

// Plain copies of the marked items of one sector; whether any was applied.
bool CopyMarkedItems(ULONG sector, UCHAR* image, bool settingsRules, PMP_ADAPTER Adapter) {
  bool applied = false;
  for (int k = 0; k < FLASH_ITEM_COUNT; ++k) {
    const FLASH_CONFIG_TABLE& item = _flashTableFromCfg[k];
    if (!item.bItemNeedChg || item.sector != sector) continue;
    if (!settingsRules) {
      CopyItem(item, image);
      applied = true;
      continue;
    }
    switch (k) {
      case FLASH_ITEM_ASFON:
        SetBit(&image[item.offset], kAsfOnBit, item.data[0] != 0);
        break;
      case FLASH_ITEM_DHCPIPV4:
        SetBit(&image[item.offset], kDhcpBit, item.data[0] != 0);
        // Only switching DHCP on clears these four bytes; switching it off leaves them as the
        // image has them.
        if (item.data[0] != 0) memset(image + FLASH_OFFSET_DHCP_CLEARED, 0, 4);
        break;
      case FLASH_ITEM_HOSTNAME:
        CopyItem(item, image);
        if (_flashTableFromCfg[FLASH_ITEM_HN_SUFFIX].data[0] == 1) WriteHostNameWithSuffix(Adapter, image);
        break;
      case FLASH_ITEM_HN_SUFFIX:
      case FLASH_ITEM_AESKEY:
        // This skips the applied flag, so a configuration that marks only these two items yields
        // FALSE.
        continue;  // not stored in the sector
      default:
        CopyItem(item, image);
        break;
    }
    applied = true;
  }
  return applied;
}

}  // namespace

// Low word 0x44332211 gives bytes 11 22 33 44, and high word 0x6655 gives 55 66; the upper half of
// high is ignored.
void ReadManagementNodeId(PMP_ADAPTER Adapter, UCHAR id[NODE_ID_BYTES]) {
  ULONG low = OCP_read(Adapter, 0xF, OCP_MGMT_NODE_ID_LOW);
  ULONG high = OCP_read(Adapter, 0x3, OCP_MGMT_NODE_ID_HIGH);
  for (int k = 0; k < 4; ++k) id[k] = static_cast<UCHAR>(low >> (8 * k));
  id[4] = static_cast<UCHAR>(high);
  id[5] = static_cast<UCHAR>(high >> 8);
}

void NodeIdSuffix(const UCHAR* nodeId, char suffix[FLASH_HOSTNAME_SUFFIX_CHARS + 1]) {
  snprintf(suffix, FLASH_HOSTNAME_SUFFIX_CHARS + 1, "%02X%02X%02X", nodeId[3], nodeId[4], nodeId[5]);
}

BOOLEAN SettingsSectorHoldsSettings(const UCHAR* sector) {
  const UCHAR* id = sector + FLASH_OFFSET_NODEID;
  bool zeros = true;
  bool ones = true;
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) {
    zeros = zeros && id[k] == 0x00;
    ones = ones && id[k] == 0xFF;
  }
  const UCHAR kGroupBit = 0x01;  // a multicast address
  return !zeros && !ones && (id[0] & kGroupBit) == 0;
}

BOOLEAN FlashSystemProfileFromCfg(PMP_ADAPTER Adapter, UCHAR* tmpbuf) {
  return CopyMarkedItems(FLASH_SETTINGS_SECTOR, tmpbuf, true, Adapter) ? TRUE : FALSE;
}

BOOLEAN FlashUserProfileFromCfg(UCHAR* tmpbuf) {
  // The null adapter is not touched, because plain copying never reaches the host-name rule.
  return CopyMarkedItems(FLASH_USER_PROFILE_SECTOR, tmpbuf, false, nullptr) ? TRUE : FALSE;
}
