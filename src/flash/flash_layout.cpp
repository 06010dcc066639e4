// The G7 revisions as the flash flow sees them.
#include "flash/flash_layout.h"

#include <cstring>

namespace {

const UCHAR kSignatureRevA[] = {0x01, 0x81, 0x08, 0x3C, 0x09, 0xF8, 0x00, 0x01};
// The leading zero byte and the missing terminator rule out string functions; the length travels
// in signatureBytes and the compare uses memcmp.
const UCHAR kSignatureLater[] = {0x00, 'L', 'D', 'V'};

// Row order matters: FlashRevision falls back to index 1, so revision B must stay second.
const FLASH_REVISION kRevisions[] = {
    {.chip = VXG7revA, .signature = kSignatureRevA, .signatureBytes = sizeof kSignatureRevA,
     .updateTakesMarker = FALSE, .credentialForm = CredentialFormPlain, .infoShowsMgmtMac = FALSE},
    {.chip = VXG7revB, .signature = kSignatureLater, .signatureBytes = sizeof kSignatureLater,
     .updateTakesMarker = TRUE, .credentialForm = CredentialFormSettingsKey, .infoShowsMgmtMac = FALSE},
    {.chip = VXG7revE, .signature = kSignatureLater, .signatureBytes = sizeof kSignatureLater,
     .updateTakesMarker = TRUE, .credentialForm = CredentialFormSettingsKey, .infoShowsMgmtMac = FALSE},
    {.chip = VXG7revF, .signature = kSignatureLater, .signatureBytes = sizeof kSignatureLater,
     .updateTakesMarker = TRUE, .credentialForm = CredentialFormPassPhrase, .infoShowsMgmtMac = TRUE},
};

}  // namespace

const FLASH_REVISION& FlashRevision(GNIC_CHIP_TYPE chip) {
  for (const FLASH_REVISION& row : kRevisions) {
    if (row.chip == chip) return row;
  }
  return kRevisions[1];
}

// Unlike FlashRevision this has no fallback row: an unlisted chip gets FALSE and cipher is left
// unset, so the caller must not decrypt with it.
BOOLEAN FlashCredentialCipher(GNIC_CHIP_TYPE chip, const char* aesKeyText, PCREDENTIAL_CIPHER cipher) {
  for (const FLASH_REVISION& row : kRevisions) {
    if (row.chip == chip) {
      CredentialCipherForForm(row.credentialForm, aesKeyText, cipher);
      return TRUE;
    }
  }
  return FALSE;
}

// page0 must hold at least as many bytes as the longest signature, eight for revision A.
BOOLEAN FlashImageSigned(PMP_ADAPTER Adapter, const UCHAR* page0, BOOLEAN acceptMarker) {
  const FLASH_REVISION& rev = FlashRevision(Adapter->GigChipType);
  if (memcmp(page0, rev.signature, rev.signatureBytes) == 0) return TRUE;
  // The marker counts only when both the caller and the revision allow it; revision A refuses it
  // even with acceptMarker set.
  if (acceptMarker && rev.updateTakesMarker && memcmp(page0, FLASH_WRITE_MARKER, FLASH_WRITE_MARKER_BYTES) == 0)
    return TRUE;
  return FALSE;
}
