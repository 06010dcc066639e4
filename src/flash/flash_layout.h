// What the flash holds: sectors of the management firmware's image, the
// signature that makes the image valid for the firmware, and the marker that
// stands in for it while a full write is under way.
#pragma once

#include "core/adapter.h"
#include "crypto/credential_block.h"

#define FLASH_IMAGE_SECTOR 0           // starts with the signature
#define FLASH_CONFIG_LAST_SECTOR 15    // sectors 1..15 are configuration
#define FLASH_FIRMWARE_FIRST_SECTOR 16 // firmware proper, replaced by an update
#define FLASH_SIGNATURE_MAX 8
#define FLASH_WRITE_MARKER "G7UF"      // first bytes of sector 0 during a full write
#define FLASH_WRITE_MARKER_BYTES 4

// Settings-sector bytes the flow itself uses.
#define FLASH_OFFSET_CRED_IP 64        // IP address, 4 bytes
#define FLASH_OFFSET_CRED_DHCP 88      // DHCP byte and the three after it
#define FLASH_OFFSET_EFUSE_VERSION 118
#define FLASH_OFFSET_FW_VERSION 120    // four 32-bit numbers, then the build date
#define FLASH_FW_VERSION_BYTES 20      // version (16) and build date (4)
#define FLASH_OFFSET_FW_BUILD_DATE 136
#define FLASH_OFFSET_IPMODE 696        // 0: single IP mode

// What the flash flow does differently on each G7 revision.
typedef struct _FLASH_REVISION {
  GNIC_CHIP_TYPE chip;
  const UCHAR* signature;     // first bytes of a valid image
  ULONG signatureBytes;
  BOOLEAN updateTakesMarker;  // /updatefw also accepts a sector 0 left with the write marker
  CREDENTIAL_FORM credentialForm;  // pass phrase: the key comes from the AESKEY line (or the default)
  BOOLEAN infoShowsMgmtMac;   // /info in single IP mode shows the management processor's address
} FLASH_REVISION;

// The row of a G7 revision; revision B's for any other model.
const FLASH_REVISION& FlashRevision(GNIC_CHIP_TYPE chip);

// The cipher of the chip's credential block; FALSE for a model without a
// management processor, which carries none.
BOOLEAN FlashCredentialCipher(GNIC_CHIP_TYPE chip, const char* aesKeyText, PCREDENTIAL_CIPHER cipher);

// Whether the first bytes of page 0 of sector 0 carry the chip's image
// signature; with acceptMarker also the write marker where the revision's
// firmware update takes it.
BOOLEAN FlashImageSigned(PMP_ADAPTER Adapter, const UCHAR* page0, BOOLEAN acceptMarker);
