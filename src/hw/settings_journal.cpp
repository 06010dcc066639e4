// The settings sector's journal file and the journaled rewrite.
#include "hw/settings_journal.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hw/flash_sectors.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "hw/spi_flash.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

// Journal file: a mark, the board's MAC address (two bytes of padding after
// it), the old sector, the new sector, and a checksum over all before it.
const char kMark[16] = "settings jrnl 1";
const size_t kMacAt = sizeof kMark;
const size_t kOldAt = kMacAt + 8;
const size_t kNewAt = kOldAt + FLASH_SECTOR_BYTES;
const size_t kSumAt = kNewAt + FLASH_SECTOR_BYTES;
const size_t kJournalBytes = kSumAt + 4;

// FNV-1a: a damaged or foreign file is told apart, no secret is involved.
ULONG Checksum(const UCHAR* p, size_t n) {
  ULONG h = 2166136261u;
  for (size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 16777619u;
  return h;
}

// The controller's MAC address, when it is one board's own.
bool BoardMac(PMP_ADAPTER Adapter, UCHAR mac[NODE_ID_BYTES]) {
  bool zeros = true;
  bool ones = true;
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) {
    ReadPortUchar(Adapter, REG_IDR0 + k, &mac[k]);
    zeros = zeros && mac[k] == 0x00;
    ones = ones && mac[k] == 0xFF;
  }
  const UCHAR kGroupBit = 0x01;
  return !zeros && !ones && (mac[0] & kGroupBit) == 0;
}

std::string NameOf(const UCHAR mac[NODE_ID_BYTES]) {
  char name[40];
  snprintf(name, sizeof name, "settings-%02X%02X%02X%02X%02X%02X.journal", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
  return name;
}

bool ReadSettings(PMP_ADAPTER Adapter, UCHAR* data) {
  ULONG length = FLASH_SECTOR_BYTES;
  return GetFlashSectorData(Adapter, FLASH_SETTINGS_SECTOR, data, &length) && length == FLASH_SECTOR_BYTES;
}

// Writes the sector and reads it back.
bool WriteSettings(PMP_ADAPTER Adapter, const UCHAR* data) {
  UCHAR buffer[FLASH_SECTOR_WRITE_BYTES] = {};
  memcpy(buffer + FLASH_SECTOR_HEADER_BYTES, data, FLASH_SECTOR_BYTES);
  ULONG length = FLASH_SECTOR_WRITE_BYTES;
  if (!SetFlashSectorData(Adapter, FLASH_SETTINGS_SECTOR, buffer, &length)) return false;
  UCHAR back[FLASH_SECTOR_BYTES];
  return ReadSettings(Adapter, back) && memcmp(back, data, FLASH_SECTOR_BYTES) == 0;
}

// Whether the sector can be what a cut of the rewrite from old to next
// left: the erase only sets bits, the programming only clears them, so
// every byte holds the bits of its old value (cut in the erase) or of its
// new one (cut in the programming).
bool CutBetween(const UCHAR* now, const UCHAR* old, const UCHAR* next) {
  for (size_t k = 0; k < FLASH_SECTOR_BYTES; ++k) {
    if ((now[k] & old[k]) != old[k] && (now[k] & next[k]) != next[k]) return false;
  }
  return true;
}

bool JournalPresent(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

// The journal's content, checked: a plain file of the right size, mark and
// checksum, for this MAC address.
bool ReadJournal(const std::string& name, const UCHAR mac[NODE_ID_BYTES], std::string* content) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadWholeFile(name.c_str(), content)) return false;
  const UCHAR* p = reinterpret_cast<const UCHAR*>(content->data());
  if (content->size() != kJournalBytes || memcmp(p, kMark, sizeof kMark) != 0 ||
      memcmp(p + kMacAt, mac, NODE_ID_BYTES) != 0)
    return false;
  ULONG sum = 0;
  for (int k = 3; k >= 0; --k) sum = (sum << 8) | p[kSumAt + k];
  return sum == Checksum(p, kSumAt);
}

}  // namespace

std::string SettingsJournalName(PMP_ADAPTER Adapter) {
  UCHAR mac[NODE_ID_BYTES];
  return BoardMac(Adapter, mac) ? NameOf(mac) : std::string();
}

BOOLEAN FlashRewriteSettingsSector(PMP_ADAPTER Adapter, const UCHAR* sector) {
  UCHAR mac[NODE_ID_BYTES];
  if (!BoardMac(Adapter, mac)) {
    // A name that several boards could share might restore one board's
    // settings, its node ID with them, onto another.
    PlatPrintf(" The board reports no MAC address of its own to keep its settings under: the settings sector is not "
               "rewritten.\n");
    return FALSE;
  }
  const std::string name = NameOf(mac);
  std::vector<UCHAR> journal(kJournalBytes, 0);
  memcpy(journal.data(), kMark, sizeof kMark);
  memcpy(journal.data() + kMacAt, mac, NODE_ID_BYTES);
  if (!ReadSettings(Adapter, journal.data() + kOldAt)) {
    PlatPrintf(" Read flash failed !\n");
    return FALSE;
  }
  memcpy(journal.data() + kNewAt, sector, FLASH_SECTOR_BYTES);
  ULONG sum = Checksum(journal.data(), kSumAt);
  for (int k = 0; k < 4; ++k) journal[kSumAt + k] = static_cast<UCHAR>(sum >> (8 * k));
  std::string why;
  bool kept = ReplacePrivateFileContent(name.c_str(), journal.data(), journal.size(), &why);
  memset(journal.data(), 0, journal.size());  // the credentials
  if (!kept) {
    PlatPrintf(" The settings journal %s cannot be written (%s): the settings sector is not rewritten.\n",
               name.c_str(), why.c_str());
    return FALSE;
  }
  if (!WriteSettings(Adapter, sector)) {
    PlatPrintf(" The settings sector did not take its new content; %s keeps the old one for the next run.\n",
               name.c_str());
    return FALSE;
  }
  remove(name.c_str());
  return TRUE;
}

BOOLEAN FlashRecoverSettingsSector(PMP_ADAPTER Adapter) {
  UCHAR mac[NODE_ID_BYTES];
  if (!BoardMac(Adapter, mac)) return TRUE;  // no journal is ever kept for it
  const std::string name = NameOf(mac);
  if (!JournalPresent(name)) return TRUE;
  std::string content;
  if (!ReadJournal(name, mac, &content)) {
    PlatPrintf(" The settings journal %s is damaged: it is left in place and the flash is not touched.\n",
               name.c_str());
    return FALSE;
  }
  const UCHAR* old = reinterpret_cast<const UCHAR*>(content.data()) + kOldAt;
  const UCHAR* next = reinterpret_cast<const UCHAR*>(content.data()) + kNewAt;
  // The eFuse flow reads and keeps its version here without having
  // identified the part.
  FlashLearnSectorProtection(Adapter);

  UCHAR now[FLASH_SECTOR_BYTES];
  BOOLEAN result = TRUE;
  if (!ReadSettings(Adapter, now)) {
    PlatPrintf(" Read flash failed !\n");
    result = FALSE;
  } else if (memcmp(now, old, FLASH_SECTOR_BYTES) == 0 || memcmp(now, next, FLASH_SECTOR_BYTES) == 0) {
    remove(name.c_str());  // the cut fell before the erase or after the programming
  } else if (!CutBetween(now, old, next)) {
    PlatPrintf(" The settings journal %s does not fit this board's settings sector: it is left in place and the "
               "flash is not touched.\n",
               name.c_str());
    result = FALSE;
  } else if (!WriteSettings(Adapter, old)) {
    PlatPrintf(" The settings sector could not be restored from %s.\n", name.c_str());
    result = FALSE;
  } else {
    remove(name.c_str());
    PlatPrintf(" The settings sector was restored from %s: its last rewrite had been cut short.\n", name.c_str());
  }
  memset(&content[0], 0, content.size());
  return result;
}
