// /wr: the whole image written with the configured settings, the credential
// block in the revision's form, and the configuration file advanced to the
// next node ID.
//
// Order of the steps, so that neither a refusal nor a cut leaves harm:
// everything that can refuse (the image file, its size, the settings items,
// the configuration file) is settled before the flash is touched; the
// identity is committed (the advanced configuration file put in place)
// right before the first sector is written, so the board never holds an
// identity the file still names; a write that fails before the settings
// sector gives the identity back, since nothing of it reached the flash;
// and sector 0 carries the write marker until every other sector is
// written, so the firmware finds its image only once the image is whole.
//
// With an identity given from outside (the identity ledger) the node ID is
// that identity, the configuration file is not advanced, and the settings
// sector is read back at the end: only a board that holds the identity as
// written is reported as holding it.
#include <cstdio>
#include <cstring>

#include "crypto/credential_block.h"
#include "flash/flash_actions.h"
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "core/status.h"
#include "flash/flash_image_file.h"
#include "flash/flash_layout.h"
#include "flash/sccm_entry.h"
#include "flash/settings_sector.h"
#include "hw/flash_efuse_version.h"
#include "hw/flash_sectors.h"
#include "hw/regs.h"
#include "identity/identity.h"
#include "platform/platform.h"

namespace {


void ReportVersion(int version) {
  if (version <= 0) {
    PlatPrintf("The efuse configuration version is unknown. \n");
    PlatPrintf("Please use ETHBURN /efuse command to program efuse!\n");
  } else if (version < EFUSE_CONFIG_VERSION) {
    PlatPrintf("The efuse configuration version is not the latest verison. \n");
    PlatPrintf("Please use ETHBURN /efuse command to update efuse!\n");
  }
}

// The last six characters of the host name replaced by the node ID's last
// three bytes (dual IP mode with /NODASHMAC).
void HostNameSuffixFromNodeId(UCHAR* settings) {
  char* name = reinterpret_cast<char*>(settings + FLASH_OFFSET_HOSTNAME);
  size_t length = strnlen(name, FLASH_HOSTNAME_BYTES);
  size_t at = length >= FLASH_HOSTNAME_SUFFIX_CHARS ? length - FLASH_HOSTNAME_SUFFIX_CHARS : 0;
  char suffix[FLASH_HOSTNAME_SUFFIX_CHARS + 1];
  NodeIdSuffix(settings + FLASH_OFFSET_NODEID, suffix);
  memcpy(name + at, suffix, FLASH_HOSTNAME_SUFFIX_CHARS);
  if (at + FLASH_HOSTNAME_SUFFIX_CHARS < FLASH_HOSTNAME_BYTES && length < FLASH_HOSTNAME_SUFFIX_CHARS)
    name[at + FLASH_HOSTNAME_SUFFIX_CHARS] = '\0';
}

// The credential block in the chip's form (revision A keeps it plain).
void EncryptCredentials(PMP_ADAPTER Adapter, UCHAR* settings) {
  const FLASH_REVISION& rev = FlashRevision(Adapter->GigChipType);
  if (rev.credentialForm == CredentialFormPlain) return;
  char aesKey[FLASH_AESKEY_MAX + 1] = {};
  if (rev.credentialForm == CredentialFormPassPhrase) getConfigFromCfg(Adapter, FLASH_CFG_QUERY_AESKEY, aesKey);
  CREDENTIAL_CIPHER cipher;
  CredentialCipherForForm(rev.credentialForm, aesKey[0] ? aesKey : nullptr, &cipher);
  CredentialBlockEncrypt(settings, &cipher);
  CredentialCipherWipe(&cipher);
  memset(aesKey, 0, sizeof aesKey);
}

// The image's settings sector made ready for the board. STATUS_OK, or
// STATUS_CLOSING_CHECK when the configuration marks no item.
SHORT PrepareSettings(PMP_ADAPTER Adapter, UCHAR* settings, int version) {
  Adapter->ipmode = settings[FLASH_OFFSET_IPMODE] ? 1 : 0;
  if (!FlashSystemProfileFromCfg(Adapter, settings)) return STATUS_CLOSING_CHECK;
  if (version > 0) {
    settings[FLASH_OFFSET_EFUSE_VERSION] = static_cast<UCHAR>(version);
    settings[FLASH_OFFSET_EFUSE_VERSION + 1] = static_cast<UCHAR>(version >> 8);
  }
  EncryptCredentials(Adapter, settings);
  if (Adapter->nodashmac || Adapter->nodaship) {
    UCHAR current[FLASH_SECTOR_BYTES];
    if (!FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, current)) {
      PlatPrintf(" Read flash failed !\n");
      return STATUS_FLASH_READ;
    }
    // What is kept must be the board's: an erased or foreign sector would
    // give it an all-ones or multicast node ID and a broadcast address.
    if (!SettingsSectorHoldsSettings(current)) {
      PlatPrintf(" The flash holds no settings to keep: write the board without /NODASHMAC and /NODASHIP! \n");
      return STATUS_FLASH_EMPTY;
    }
    if (Adapter->nodashmac) {
      memcpy(settings + FLASH_OFFSET_NODEID, current + FLASH_OFFSET_NODEID, NODE_ID_BYTES);
      if (_flashTableFromCfg[FLASH_ITEM_HN_SUFFIX].data[0] == 1) {
        if (Adapter->ipmode == 0) {
          PlatPrintf("single ip mode\n");
        } else {
          HostNameSuffixFromNodeId(settings);
        }
      }
    }
    if (Adapter->nodaship) {
      memcpy(settings + FLASH_OFFSET_CRED_IP, current + FLASH_OFFSET_CRED_IP, 4);
      memcpy(settings + FLASH_OFFSET_CRED_DHCP, current + FLASH_OFFSET_CRED_DHCP, 4);
    }
  }
  return STATUS_OK;
}

bool AnySettingMarked() {
  for (int i = 0; i < FLASH_ITEM_COUNT; ++i) {
    if (_flashTableFromCfg[i].bItemNeedChg && _flashTableFromCfg[i].sector == FLASH_SETTINGS_SECTOR) return true;
  }
  return false;
}

// The given identity's node ID in place of the file's (before the settings
// are applied, so that a host-name suffix follows it too). STATUS_OK, or
// STATUS_CLOSING_CHECK when the file marks no item: as without it.
SHORT TakeGivenNodeId(PMP_ADAPTER Adapter) {
  if (!AnySettingMarked()) return STATUS_CLOSING_CHECK;
  FLASH_CONFIG_TABLE& item = _flashTableFromCfg[FLASH_ITEM_NODEID];
  memcpy(item.data, Adapter->GivenIdentity.Identity.NodeId, NODE_ID_BYTES);
  item.dataLength = NODE_ID_BYTES;
  item.bItemNeedChg = 1;
  return STATUS_OK;
}

// The settings sector as the flash holds it now, against what was written.
SHORT VerifySettings(PMP_ADAPTER Adapter, const UCHAR* settings) {
  UCHAR current[FLASH_SECTOR_BYTES];
  if (!FlashReadWholeSector(Adapter, FLASH_SETTINGS_SECTOR, current)) {
    PlatPrintf(" Read flash failed !\n");
    return STATUS_FLASH_READ;
  }
  ULONG k = FlashFirstDifference(settings, current, FLASH_SECTOR_BYTES);
  if (k < FLASH_SECTOR_BYTES) {
    PlatPrintf(" Verify flash sector %ld offset %ld failed!\n", static_cast<long>(FLASH_SETTINGS_SECTOR),
               static_cast<long>(k));
    return STATUS_FLASH_VERIFY;
  }
  return STATUS_OK;
}

SHORT ProgramFailed(PMP_ADAPTER Adapter) {
  PlatPrintf(" Program flash failed !\n");
  return FlashHandBack(Adapter, STATUS_FLASH_PROGRAM);
}

}  // namespace

SHORT FlashActionWrite(PMP_ADAPTER Adapter) {
  const bool given = Adapter->GivenIdentity.Active;
  // A file it cannot open marks no item (the write ends with 55 below); a
  // line it refuses or does not know stops the write before the board is
  // touched: the items and the identity after it would be missing or wrong.
  int read = SetFlashConfigFromCfg(Adapter);
  if (read == FLASH_CFG_REFUSED || read == FLASH_CFG_UNKNOWN_KEYWORD) {
    PlatPrintf(" The board was not programmed.\n");
    return FlashHandBack(Adapter, read == FLASH_CFG_REFUSED ? STATUS_BAD_OPERAND : STATUS_UNKNOWN_KEYWORD);
  }
  // A board that already carries an identity of this line is a rework;
  // --fresh-only refuses it before anything else is read or written.
  UCHAR held[NODE_ID_BYTES];
  if (!Adapter->nodashmac && FlashHeldNodeId(Adapter, held)) {
    const UCHAR* next = given ? Adapter->GivenIdentity.Identity.NodeId : _flashTableFromCfg[FLASH_ITEM_NODEID].data;
    if (!NoteReworkIfOfLine(Adapter, held, next)) {
      NoteRunIdentity(&Adapter->IdentityAfter, held, nullptr);
      DisableFlashConfiguration(Adapter);
      return STATUS_BOARD_HAS_IDENTITY;
    }
  }
  int version = ReadEfuseVersionFromFlash(Adapter);
  ReportVersion(version);

  FLASH_IMAGE image;
  SHORT status = FlashImageRead(Adapter, &image);
  if (status != STATUS_OK) return FlashHandBack(Adapter, status);
  // Without sectors 0 and 1 there is no image to mark and no settings.
  if (image.wholeSectors <= FLASH_SETTINGS_SECTOR) {
    PlatPrintf(" Flash file %s is too short: it must hold sectors 0 and 1! \n", Adapter->FlashBinFileName);
    return FlashHandBack(Adapter, STATUS_FILE_NOT_OPENED);
  }
  // An image the firmware would not find: nothing is written or used up.
  if (!FlashImageFileSigned(Adapter, &image)) return FlashHandBack(Adapter, STATUS_FILE_NOT_OPENED);

  UCHAR first[FLASH_SECTOR_BYTES];
  UCHAR settings[FLASH_SECTOR_BYTES];
  FlashImageSector(&image, FLASH_IMAGE_SECTOR, first);
  FlashImageSector(&image, FLASH_SETTINGS_SECTOR, settings);
  status = given ? TakeGivenNodeId(Adapter) : STATUS_OK;
  if (status == STATUS_OK) status = PrepareSettings(Adapter, settings, version);
  if (status == STATUS_CLOSING_CHECK) return status;  // the flash stays with the host
  if (status != STATUS_OK) return FlashHandBack(Adapter, status);

  // With /NODASHMAC the board keeps its node ID and the file its own.
  if (!Adapter->nodashmac) {
    SHORT reserved = IdentityReserve(Adapter);
    if (reserved != IDENTITY_RESERVED) {
      PlatPrintf(" The board was not programmed.\n");
      return FlashHandBack(Adapter, reserved == IDENTITY_USED_UP ? STATUS_BAD_OPERAND : STATUS_FAILED);
    }
    // Once the file names the next node ID, a station waiting for it may go
    // on while this one writes its board.
    if (!IdentityCommit(Adapter)) return FlashHandBack(Adapter, STATUS_FAILED);
  }

  ULONG total = FlashImageSectorCount(&image);
  FlashPlanSectorWrites(Adapter, 0, total);
  UCHAR sector[FLASH_SECTOR_BYTES];
  for (ULONG i = 0; i < image.wholeSectors; ++i) {
    if (i == FLASH_IMAGE_SECTOR) {
      memcpy(sector, first, sizeof sector);
      memcpy(sector, FLASH_WRITE_MARKER, FLASH_WRITE_MARKER_BYTES);
    } else if (i == FLASH_SETTINGS_SECTOR) {
      memcpy(sector, settings, sizeof sector);
    } else {
      FlashImageSector(&image, i, sector);
      if (i == FLASH_USER_PROFILE_SECTOR) FlashUserProfileFromCfg(sector);
    }
    if (!FlashWriteWholeSector(Adapter, i, sector)) {
      // Only the settings sector carries the node ID.
      if (i < FLASH_SETTINGS_SECTOR) IdentityReturned(Adapter);
      return ProgramFailed(Adapter);
    }
    FlashProgressLine(i, total, FALSE);
    // A whole image takes long on a slow part: the reservation stays alive.
    IdentityRenew(Adapter);
  }
  if (image.remainder) {
    FlashImageSector(&image, image.wholeSectors, sector);
    if (!FlashWriteWholeSector(Adapter, image.wholeSectors, sector)) return ProgramFailed(Adapter);
    FlashProgressLine(image.wholeSectors, total, FALSE);
  }
  // The image becomes valid for the firmware only now.
  if (!FlashWriteWholeSector(Adapter, FLASH_IMAGE_SECTOR, first)) return ProgramFailed(Adapter);
  if (given) {
    status = VerifySettings(Adapter, settings);
    Adapter->WriteVerified = status == STATUS_OK ? 1 : 0;
    if (status != STATUS_OK) return FlashHandBack(Adapter, status);
  }

  // The board is programmed either way; a missing entry file is the line's
  // loss and must not pass for success.
  if (write_sccm_computer_entry(Adapter) != 0) {
    PlatPrintf(" The board is programmed, but %s was not written!\n", SCCM_FILE_NAME);
    IdentityUsed(Adapter);  // the board holds it all the same
    return FlashDoneWith(Adapter, STATUS_FILE_NOT_OPENED);
  }
  PlatPrintf(" Flash program ok!         \n");
  return STATUS_OK;
}
