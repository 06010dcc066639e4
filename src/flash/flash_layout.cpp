// Image signatures per G7 revision.
#include "flash/flash_layout.h"

#include <cstring>

namespace {

const UCHAR kSignatureRevA[] = {0x01, 0x81, 0x08, 0x3C, 0x09, 0xF8, 0x00, 0x01};
const UCHAR kSignatureLater[] = {0x00, 'L', 'D', 'V'};

}  // namespace

ULONG FlashImageSignature(GNIC_CHIP_TYPE chip, const UCHAR** signature) {
  if (chip == VXG7revA) {
    *signature = kSignatureRevA;
    return sizeof kSignatureRevA;
  }
  *signature = kSignatureLater;
  return sizeof kSignatureLater;
}

BOOLEAN FlashImageSigned(PMP_ADAPTER Adapter, const UCHAR* page0, BOOLEAN acceptMarker) {
  const UCHAR* signature;
  ULONG length = FlashImageSignature(Adapter->GigChipType, &signature);
  if (memcmp(page0, signature, length) == 0) return TRUE;
  // Revision A's firmware update checks only its own signature.
  if (acceptMarker && Adapter->GigChipType != VXG7revA &&
      memcmp(page0, FLASH_WRITE_MARKER, FLASH_WRITE_MARKER_BYTES) == 0)
    return TRUE;
  return FALSE;
}
