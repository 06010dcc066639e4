// /info and /scd: the settings sector shown on the console or written into
// the report file for inventory and deployment tools.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "crypto/credential_block.h"
#include "flash/flash_actions.h"
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "core/status.h"
#include "flash/flash_layout.h"
#include "flash/settings_sector.h"
#include "hw/flash_efuse_version.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

const char* const kScdFileName = "ETHBURN.SCD";

// The /info items in printing order; SCD items are those with scd set.
struct ReportItem {
  // Serves both as index into _flashTableFromCfg and as the case in ItemValue, so a new row here
  // also needs a case there.
  int item;
  bool scd;
};

// PASSWORD and AESKEY are left out on purpose of the output: ReadSettings decrypts the credential
// block, and whatever is listed here is shown in clear text.
const ReportItem kReportItems[] = {
    {.item = FLASH_ITEM_NODEID, .scd = true},         {.item = FLASH_ITEM_USERNAME, .scd = true},
    {.item = FLASH_ITEM_ROLE, .scd = true},           {.item = FLASH_ITEM_IP, .scd = true},
    {.item = FLASH_ITEM_SUBNET, .scd = true},         {.item = FLASH_ITEM_GATEWAY, .scd = true},
    {.item = FLASH_ITEM_DNS, .scd = true},            {.item = FLASH_ITEM_ASFIP, .scd = true},
    {.item = FLASH_ITEM_ASFON, .scd = true},          {.item = FLASH_ITEM_DHCPIPV4, .scd = true},
    {.item = FLASH_ITEM_HOSTNAME, .scd = false},      {.item = FLASH_ITEM_BIOSVENDOR, .scd = false},
    {.item = FLASH_ITEM_BIOSTYPE, .scd = false},      {.item = FLASH_ITEM_MBVENDOR, .scd = false},
    {.item = FLASH_ITEM_FW_VERSION, .scd = true},     {.item = FLASH_ITEM_FW_BUILD_DATE, .scd = true},
    {.item = FLASH_ITEM_EFUSE_VERSION, .scd = true},
};

// Each byte is widened to ULONG before the shift, so a high top byte is not shifted into the sign
// of an int. Reading byte by byte also works at any alignment; 00 01 00 00 gives 256.
long Le32At(const UCHAR* p) {
  return static_cast<LONG>(static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) |
                           (static_cast<ULONG>(p[2]) << 16) | (static_cast<ULONG>(p[3]) << 24));
}

// The attribute lets the compiler check the arguments against the format string.
void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* out, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, not what it stored: a 200-character result adds the
  // 127 characters that fit. A negative result adds nothing.
  if (n > 0) out->append(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

// The node ID as /info shows it: on revision F in single IP mode the
// management processor's own address.
void NodeIdForInfo(PMP_ADAPTER Adapter, const UCHAR* s, std::string* out) {
  // s is the start of the settings sector here, not the item's own position, because the IP mode
  // byte is needed too.
  if (FlashRevision(Adapter->GigChipType).infoShowsMgmtMac && s[FLASH_OFFSET_IPMODE] == 0) {
    UCHAR mac[NODE_ID_BYTES];
    ReadManagementNodeId(Adapter, mac);
    Append(out, "%02x %02x %02x %02x %02x %02x\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return;
  }
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) Append(out, "%02x ", s[FLASH_OFFSET_NODEID + k]);
  out->append("\n");
}

// The value text of one item after its line start; scd selects the
// report file's forms.
void ItemValue(PMP_ADAPTER Adapter, int item, const UCHAR* s, bool scd, std::string* out) {
  const FLASH_CONFIG_TABLE& entry = _flashTableFromCfg[item];
  // The offset comes from the table, so InitFlashTable must have run, and s must already be
  // decrypted for the user name at offset 0 to be readable.
  const UCHAR* at = s + entry.offset;
  switch (item) {
    case FLASH_ITEM_NODEID:
      if (scd) {
        for (ULONG k = 0; k < NODE_ID_BYTES; ++k) Append(out, "%02x ", at[k]);
        out->append("\n");
      } else {
        NodeIdForInfo(Adapter, s, out);
      }
      break;
    // The precision stops after 16 bytes, as a name that fills its field has no terminator.
    case FLASH_ITEM_USERNAME: Append(out, scd ? "%.16s\n" : "%.16s \n", reinterpret_cast<const char*>(at)); break;
    case FLASH_ITEM_ROLE: Append(out, "%d \n", at[0]); break;
    case FLASH_ITEM_IP:
    case FLASH_ITEM_SUBNET:
    case FLASH_ITEM_GATEWAY:
    case FLASH_ITEM_DNS:
    case FLASH_ITEM_ASFIP: Append(out, "%d.%d.%d.%d\n", at[0], at[1], at[2], at[3]); break;
    case FLASH_ITEM_ASFON:
    case FLASH_ITEM_DHCPIPV4: {
      // The switches are single bits: a byte of 0x05 reads as on for either item, 0x01 is on for
      // ASFON but off for DHCPIPV4.
      bool on = item == FLASH_ITEM_ASFON ? (at[0] & 0x01) : (at[0] & 0x04);
      out->append(scd ? (on ? "ON\n" : "OFF\n") : (on ? " ON \n" : " OFF \n"));
      break;
    }
    case FLASH_ITEM_HOSTNAME:
      // strnlen keeps a host name that uses all 16 bytes from running into the fields behind it.
      out->append(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), FLASH_HOSTNAME_BYTES));
      out->append("\n");
      break;
    case FLASH_ITEM_BIOSVENDOR:
    case FLASH_ITEM_BIOSTYPE:
    case FLASH_ITEM_MBVENDOR: {
      FLASH_WORD_LIST list = FlashItemWords(item);
      // The stored byte is checked before it is used as an index; an erased 0xFF lies beyond the
      // lists and adds no word.
      if (at[0] < list.count) Append(out, "%s \n", list.words[at[0]]);
      break;
    }
    case FLASH_ITEM_FW_VERSION:
      // Stored numbers 1, 2, 3 and 45 print as "1.2.3 Build 45".
      Append(out, "%ld.%ld.%ld Build %ld \n", Le32At(at), Le32At(at + 4), Le32At(at + 8), Le32At(at + 12));
      break;
    case FLASH_ITEM_FW_BUILD_DATE: Append(out, "%ld \n", Le32At(at)); break;
    case FLASH_ITEM_EFUSE_VERSION:
      // The cast to SHORT makes the erased bytes FF FF show as -1 rather than 65535.
      Append(out, scd ? "%2d\n" : "%2d \n", static_cast<SHORT>(at[0] | (at[1] << 8)));
      break;
    default: break;
  }
}

// The settings sector with its credential block decrypted. STATUS_OK;
// STATUS_FLASH_READ (handed back) or STATUS_FLASH_SETTINGS (not).
SHORT ReadSettings(PMP_ADAPTER Adapter, const char* aesKey, UCHAR* settings) {
  if (!FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, settings)) {
    PlatPrintf(" Read flash failed !\n");
    return FlashHandBack(Adapter, STATUS_FLASH_READ);
  }
  CREDENTIAL_CIPHER cipher;
  // Stays TRUE for a model without a credential block, whose sector is used as read.
  BOOLEAN valid = TRUE;
  if (FlashCredentialCipher(Adapter->GigChipType, aesKey, &cipher)) valid = CredentialBlockDecrypt(settings, &cipher);
  // Wiping comes before the checksum test so that the key is cleared on both outcomes.
  CredentialCipherWipe(&cipher);
  if (!valid) {
    PlatPrintf(" Username checksum error!\n");
    return STATUS_FLASH_SETTINGS;
  }
  return STATUS_OK;
}

}  // namespace

SHORT FlashActionInfo(PMP_ADAPTER Adapter) {
  // FALSE means that a sector 0 still carrying the write marker is reported as empty.
  if (!FlashImagePresent(Adapter, FALSE)) return FlashHandBack(Adapter, STATUS_FLASH_EMPTY);
  // Zero-filled, so an empty first character later tells that no AESKEY value was obtained.
  char aesKey[FLASH_AESKEY_MAX + 1] = {};
  if (FlashRevision(Adapter->GigChipType).credentialForm == CredentialFormPassPhrase)
    getConfigFromCfg(Adapter, FLASH_CFG_QUERY_AESKEY, aesKey);
  UCHAR settings[FLASH_SECTOR_BYTES];
  // A null key selects the default pass phrase.
  SHORT status = ReadSettings(Adapter, aesKey[0] ? aesKey : nullptr, settings);
  // Cleared before the status test, so a failed read does not leave the key on the stack.
  memset(aesKey, 0, sizeof aesKey);
  if (status != STATUS_OK) return status;
  for (const ReportItem& r : kReportItems) {
    std::string line = _flashTableFromCfg[r.item].key_word_token;
    line += " :";
    ItemValue(Adapter, r.item, settings, false, &line);
    // The line goes through "%s" because a user or host name may contain a percent sign.
    PlatPrintf("%s", line.c_str());
  }
  // The buffer holds decrypted credentials, including the password that is not printed.
  memset(settings, 0, sizeof settings);
  return STATUS_OK;
}

SHORT FlashActionOutputScd(PMP_ADAPTER Adapter) {
  int version = ReadEfuseVersionFromFlash(Adapter);
  if (version <= 0) {
    PlatPrintf("The efuse version unknown. \n");
    PlatPrintf("Please run ETHBURN /efuse /manchg to update the efuse setting. \n");
    return FlashHandBack(Adapter, STATUS_EFUSE_VERSION_UNKNOWN);
  }
  if (version < EFUSE_CONFIG_VERSION) {
    PlatPrintf("Warning: The pgtool version is newer than the efuse version.\n");
    return FlashHandBack(Adapter, STATUS_EFUSE_VERSION_OLD);
  }
  // The report is written whole at the end; a file that cannot be replaced
  // is refused before anything is read.
  std::string why;
  if (!FileIsWritable(kScdFileName, &why)) {
    PlatPrintf(" \n Output SCD file error.");
    return STATUS_SCD_FILE;
  }
  int index = Adapter->SelectedNicNum > 0 ? Adapter->SelectedNicNum - 1 : 0;
  std::string report = "[VandrelLANInformation]\n";
  Append(&report, "Product.%02d=\"VXG7\"\n", index);

  UCHAR settings[FLASH_SECTOR_BYTES];
  // Revision F's report always uses the default pass phrase.
  SHORT status = ReadSettings(Adapter, nullptr, settings);
  if (status != STATUS_OK) return status;
  for (const ReportItem& r : kReportItems) {
    if (!r.scd) continue;
    Append(&report, "%s.%02d=", _flashTableFromCfg[r.item].key_word_token, index);
    ItemValue(Adapter, r.item, settings, true, &report);
  }
  memset(settings, 0, sizeof settings);
  if (!ReplaceOutputFile(kScdFileName, report.data(), report.size())) {
    PlatPrintf(" \n Output SCD file error.");
    return STATUS_SCD_FILE;
  }
  PlatPrintf("The ETHBURN.SCD is output.\n");
  return STATUS_OK;
}
