// The DASH-setting action: single management settings of a board that
// already carries its firmware, from the command line, without rewriting the
// image; with /cert also a new key pair and certificate.
//
// Order of the steps: every item is set and every file of /cert is made
// before the flash is written, so that a refusal or a file that cannot be
// created leaves the flash as it was; the settings then go to the board in
// one sector write (all of them or none), the key record after them.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/status.h"
#include "crypto/certificate.h"
#include "crypto/certificate_template.h"
#include "crypto/generated_key_record.h"
#include "crypto/mbed_tls.h"
#include "crypto/rsa_key_pair.h"
#include "crypto/seed_file.h"
#include "flash/flash_actions.h"
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "flash/flash_layout.h"
#include "flash/sccm_entry.h"
#include "flash/settings_sector.h"
#include "hw/regs.h"
#include "hw/settings_journal.h"
#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

const char* const kCertFileName = "xx.cer";
const char* const kRecordFileName = "xx.tmp";
const int kPrimeBits = 512;  // two primes: a 1024-bit modulus
const int kAddressBytes = 4;

// Outcome of one step: go on, or end the action with status (the step has
// already handed the flash back where its exit asks for it).
struct Step {
  bool done;
  SHORT status;
};
const Step kGoOn = {false, STATUS_OK};
Step EndWith(SHORT status) { return {true, status}; }
Step HandBackWith(PMP_ADAPTER Adapter, SHORT status) { return {true, FlashHandBack(Adapter, status)}; }

FLASH_CONFIG_TABLE& Item(int index) { return _flashTableFromCfg[index]; }

void SetItem(int index, const UCHAR* data, UCHAR length) {
  FLASH_CONFIG_TABLE& item = Item(index);
  memset(item.data, 0, sizeof item.data);
  memcpy(item.data, data, length);
  item.dataLength = length;
  item.bItemNeedChg = 1;
}

void SetByteItem(int index, UCHAR value) { SetItem(index, &value, 1); }

bool SuffixOn() { return Item(FLASH_ITEM_HN_SUFFIX).data[0] == 1; }

// The host name item: the name's characters (at most 16), the field length
// that leaves room for the suffix when it is on.
void SetHostNameItem(const char* name) {
  FLASH_CONFIG_TABLE& item = Item(FLASH_ITEM_HOSTNAME);
  memset(item.data, 0, sizeof item.data);
  memcpy(item.data, name, strnlen(name, FLASH_HOSTNAME_BYTES));
  item.dataLength = SuffixOn() ? FLASH_HOSTNAME_WITH_SUFFIX_MAX : FLASH_HOSTNAME_BYTES;
  item.bItemNeedChg = 1;
}

// The board's node ID: revision F's is the management processor's own.
void BoardNodeId(PMP_ADAPTER Adapter, const UCHAR* settings, UCHAR* id) {
  if (Adapter->GigChipType == VXG7revF) {
    ReadManagementNodeId(Adapter, id);
    return;
  }
  memcpy(id, settings + FLASH_OFFSET_NODEID, NODE_ID_BYTES);
}

// /hostname. Only the suffix switch is taken from the configuration file:
// its other lines (a NODEID, the credentials) are the next board's, not
// this one's.
Step HostNameStep(PMP_ADAPTER Adapter, const UCHAR* settings) {
  if (SetFlashConfigItemFromCfg(Adapter, FLASH_ITEM_HN_SUFFIX) != 0) return EndWith(STATUS_FAILED);
  if (!FlashImagePresent(Adapter, FALSE)) return HandBackWith(Adapter, STATUS_FLASH_EMPTY);
  SetHostNameItem(Adapter->HostName);
  if (SuffixOn()) {
    UCHAR id[NODE_ID_BYTES];
    BoardNodeId(Adapter, settings, id);
    memcpy(Item(FLASH_ITEM_NODEID).data + 3, id + 3, 3);  // for the suffix; the node ID itself stays
  }
  return kGoOn;
}

// The board's host name without the suffix of its present node ID, when it
// ends with one, as the base of the name with the new node ID's suffix.
void BoardHostNameBase(const UCHAR* settings, char* name) {
  const char* stored = reinterpret_cast<const char*>(settings + FLASH_OFFSET_HOSTNAME);
  size_t length = strnlen(stored, FLASH_HOSTNAME_BYTES);
  char suffix[FLASH_HOSTNAME_SUFFIX_CHARS + 1];
  NodeIdSuffix(settings + FLASH_OFFSET_NODEID, suffix);
  if (length >= FLASH_HOSTNAME_SUFFIX_CHARS &&
      memcmp(stored + length - FLASH_HOSTNAME_SUFFIX_CHARS, suffix, FLASH_HOSTNAME_SUFFIX_CHARS) == 0) {
    length -= FLASH_HOSTNAME_SUFFIX_CHARS;
  }
  if (length > FLASH_HOSTNAME_WITH_SUFFIX_MAX) length = FLASH_HOSTNAME_WITH_SUFFIX_MAX;
  memset(name, 0, FLASH_HOSTNAME_BYTES);
  memcpy(name, stored, length);
}

// /dashmac: the management node ID, and with it the host name whose suffix
// may carry it. A single-IP board takes its address from the eFuse.
Step NodeIdStep(PMP_ADAPTER Adapter, const UCHAR* settings) {
  if (Adapter->ipmode == 0) {
    PlatPrintf("Please use pg efuse to change mac address in single ip mode\n");
    return kGoOn;
  }
  // A file that cannot be read says nothing sure about the suffix: stop, as
  // the host-name option does.
  if (SetFlashConfigItemFromCfg(Adapter, FLASH_ITEM_HN_SUFFIX) != 0) return EndWith(STATUS_FAILED);
  char name[FLASH_HOSTNAME_BYTES] = {};
  int suffix = getConfigFromCfg(Adapter, FLASH_CFG_QUERY_HOSTNAME, name);
  SetItem(FLASH_ITEM_NODEID, Adapter->Dashmac, NODE_ID_BYTES);
  // The host name of the command line wins over the file's, /hostname's
  // as much as /HN's.
  if (Adapter->dashmac_hostname || (Adapter->PgOptions & PG_OPT_HOSTNAME)) {
    memcpy(name, Adapter->HostName, sizeof name);
  } else if (name[0] == '\0') {
    // Neither names a host: the board keeps its name, with the suffix of
    // its new node ID when the suffix is on, rather than losing it.
    if (suffix != 1) return kGoOn;
    BoardHostNameBase(settings, name);
  } else if (suffix == 1 && strnlen(name, sizeof name) > FLASH_HOSTNAME_WITH_SUFFIX_MAX) {
    PlatPrintf("Hostname length can't exceed 10 characters with hostname suffix ON\n");
    return HandBackWith(Adapter, STATUS_HOSTNAME_LENGTH);
  }
  SetHostNameItem(name);
  return kGoOn;
}

// Every option's item, in the order of their bits' processing.
Step SetItems(PMP_ADAPTER Adapter, const UCHAR* settings) {
  ULONG options = Adapter->PgOptions;
  if (options & PG_OPT_DASHIP) SetItem(FLASH_ITEM_IP, Adapter->Daship, kAddressBytes);
  if (options & PG_OPT_ASFIP) SetItem(FLASH_ITEM_ASFIP, Adapter->Asfip, kAddressBytes);
  if (options & PG_OPT_HOSTNAME) {
    Step step = HostNameStep(Adapter, settings);
    if (step.done) return step;
  }
  if (options & PG_OPT_DNS) SetItem(FLASH_ITEM_DNS, Adapter->Dnsip, kAddressBytes);
  if (options & PG_OPT_GATEWAY) SetItem(FLASH_ITEM_GATEWAY, Adapter->Gatewayip, kAddressBytes);
  if (options & PG_OPT_SUBNET) SetItem(FLASH_ITEM_SUBNET, Adapter->Subnetip, kAddressBytes);
  if (options & PG_OPT_DASHMAC) {
    Step step = NodeIdStep(Adapter, settings);
    if (step.done) return step;
  }
  if (options & PG_OPT_DHCPV4) SetByteItem(FLASH_ITEM_DHCPIPV4, Adapter->Dhcpipv4 ? 1 : 0);
  if (options & PG_OPT_ASF) SetByteItem(FLASH_ITEM_ASFON, Adapter->Asfon ? 1 : 0);
  if (options & PG_OPT_BIOSVENDOR) SetByteItem(FLASH_ITEM_BIOSVENDOR, Adapter->biosvendor);
  if (options & PG_OPT_BIOSTYPE) {
    SetByteItem(FLASH_ITEM_BIOSTYPE, Adapter->biostype);
    PlatPrintf("CMDOPT_BIOSTYPE\n");
  }
  if (options & PG_OPT_MBVENDOR) SetByteItem(FLASH_ITEM_MBVENDOR, Adapter->mbvendor);
  return kGoOn;
}

// /cert: a new key pair, its certificate in "xx.cer" and its record in
// "xx.tmp" (removed again once the record is written), read back into the
// sector image that goes to sector 15. A key
// that fails its self-test, a seed file that cannot be kept, a stop signal
// during the prime search or a file that cannot be made stops the action
// before anything is written.
Step MakeKeyRecord(PMP_ADAPTER Adapter, UCHAR* record) {
  FBRSAPublicKey pub;
  FBRSAPrivateKey pri;
  SHORT generated = KeyGen(&pub, &pri, kPrimeBits);
  PlatPrintf(generated == 0 ? "\nCredential generation succeeds!\n" : "\nCredential generation fails!\n");
  Step step = kGoOn;
  UCHAR cert[CERT_TEMPLATE_LEN];
  ULONG certLength = sizeof cert;
  std::string why;
  std::string content;
  if (generated != KEYGEN_OK) {
    if (generated == KEYGEN_SEED_NOT_KEPT) {
      PlatPrintf(" The key generator's state cannot be kept in %s (or no fresh random bytes could be had): no key"
                 " was made. Nothing was written to the flash.\n",
                 SEED_FILE_NAME);
    } else if (generated == KEYGEN_STOPPED) {
      PlatPrintf(" The key generation was stopped. Nothing was written to the flash.\n");
    }
    step = HandBackWith(Adapter, STATUS_FLASH_SETTINGS);
  } else if (GenerateCertificate(&pri, cert, &certLength) != STATUS_WORD_SUCCESS) {
    PlatPrintf(" Cannot make the certificate! \n");
    step = HandBackWith(Adapter, STATUS_FLASH_SETTINGS);
  } else if (!ReplaceOutputFile(kCertFileName, cert, certLength, &why)) {
    PlatPrintf(" Cannot create %s: %s. Nothing was written to the flash.\n", kCertFileName, why.c_str());
    step = HandBackWith(Adapter, STATUS_FLASH_SETTINGS);
  } else if (OutCertBinFile(&pri, cert, kRecordFileName) != STATUS_WORD_SUCCESS) {
    PlatPrintf(" Cannot create %s. Nothing was written to the flash.\n", kRecordFileName);
    step = HandBackWith(Adapter, STATUS_FLASH_SETTINGS);
  } else if (!ReadWholeFile(kRecordFileName, &content) || content.size() > FLASH_SECTOR_BYTES) {
    PlatPrintf(" Cannot read %s back. Nothing was written to the flash.\n", kRecordFileName);
    step = HandBackWith(Adapter, STATUS_FLASH_SETTINGS);
  } else {
    memset(record, 0, FLASH_SECTOR_BYTES);
    memcpy(record, content.data(), content.size());
  }
  mbedtls_platform_zeroize(&pri, sizeof pri);
  if (!content.empty()) mbedtls_platform_zeroize(&content[0], content.size());
  return step;
}

SHORT CannotSet(PMP_ADAPTER Adapter) {
  PlatPrintf(" Cannot set configuration! \n");
  return FlashHandBack(Adapter, STATUS_FLASH_SETTINGS);
}

}  // namespace

SHORT FlashActionSetDash(PMP_ADAPTER Adapter) {
  // The board's own IP mode, from its settings sector: a run of this action
  // alone has no image to take it from.
  UCHAR settings[FLASH_SECTOR_BYTES];
  if (!FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, settings)) {
    if (Adapter->PgOptions & PG_OPT_HOSTNAME) {
      PlatPrintf(" Read flash failed !\n");
      return FlashHandBack(Adapter, STATUS_FLASH_READ);
    }
    return CannotSet(Adapter);
  }
  Adapter->ipmode = settings[FLASH_OFFSET_IPMODE] ? 1 : 0;

  Step step = SetItems(Adapter, settings);
  if (step.done) return step.status;

  bool cert = (Adapter->PgOptions & PG_OPT_CERT) != 0;
  UCHAR record[FLASH_SECTOR_BYTES];
  if (cert) {
    step = MakeKeyRecord(Adapter, record);
    if (step.done) return step.status;
  }

  bool written = true;
  bool entryWritten = true;
  if (FlashSystemProfileFromCfg(Adapter, settings)) {
    written = FlashRewriteSettingsSector(Adapter, settings);
    if (written) entryWritten = write_sccm_computer_entry(Adapter) == 0;
  }
  // The record holds the private key: it is cleared on every way out.
  if (cert) {
    if (written) written = FlashWriteWholeSector(Adapter, FLASH_KEY_RECORD_SECTOR, record);
    mbedtls_platform_zeroize(record, sizeof record);
    // The record file holds the private key under the public default pass
    // phrase: once the record is in sector 15 (or on no board at all) it
    // goes; the certificate file, public, stays.
    remove(kRecordFileName);
  }
  if (!written) return CannotSet(Adapter);
  if (!entryWritten) {
    PlatPrintf(" The settings are written, but %s was not written!\n", SCCM_FILE_NAME);
    return FlashDoneWith(Adapter, STATUS_FILE_NOT_OPENED);
  }
  return STATUS_OK;
}
