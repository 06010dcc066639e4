// The firmware image file: read whole against the size of the identified
// part, cut into sectors, its first page checked for each G7 revision's
// signature, and its settings sector made ready with the items of a
// configuration file and the revision's credential form, as a write does it.
// The first byte picks the part size, the revision and how often the rest is
// repeated in the file (so that small inputs make images of several sectors).
#include <cstring>
#include <string>
#include <vector>

#include "crypto/credential_block.h"
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "flash/flash_image_file.h"
#include "flash/flash_layout.h"
#include "flash/settings_sector.h"
#include "fuzz_support.h"
#include "hw/spi_flash.h"
#include "support/fake_backend.h"

namespace {

const char kConfig[] =
    "NODEID = 02 11 22 33 44 55\nUSERNAME = admin\nIP = 10.0.0.2\nHOSTNAME = station\nHN_SUFFIX = ON\n"
    "BIOSVENDOR = ami\nAESKEY = s3cret-key\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  static const ULONG kSectors[] = {0, 1, 2, 16, 256};  // 0: the part's size is not known
  static const GNIC_CHIP_TYPE kChips[] = {VXG7revA, VXG7revB, VXG7revE, VXG7revF};
  std::string content;
  const unsigned repeats = 1 + (pick >> 5);
  for (unsigned i = 0; i < repeats; ++i) content.append(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string bin = fuzz::InputFile(reinterpret_cast<const uint8_t*>(content.data()), content.size(), "G7SPI.bin");
  std::string cfg = fuzz::InputFile(reinterpret_cast<const uint8_t*>(kConfig), sizeof kConfig - 1, "G7SPI.cfg");

  testsupport::ScopedFakeBackend hw;
  MP_ADAPTER a{};
  a.PgMode = PG_MODE_FLASH;
  a.GigChipType = kChips[(pick >> 3) & 3];
  a.SectorSize = kSectors[pick % 5];
  a.FlashBinFileName = bin.c_str();
  a.FlashCfgFileName = cfg.c_str();

  FLASH_IMAGE image;
  if (FlashImageRead(&a, &image) != 0) return 0;
  if (image.bytes.size() != content.size()) __builtin_trap();
  const ULONG count = FlashImageSectorCount(&image);
  std::vector<UCHAR> sector(FLASH_SECTOR_BYTES);
  for (ULONG i = 0; i <= count; ++i) {
    FlashImageSector(&image, i, sector.data());
    if (i == FLASH_IMAGE_SECTOR) {
      FlashImageSigned(&a, sector.data(), TRUE);
      FlashImageSigned(&a, sector.data(), FALSE);
    }
  }
  if (image.wholeSectors <= FLASH_SETTINGS_SECTOR) return 0;

  InitFlashTable();
  if (SetFlashConfigFromCfg(&a) != 0) return 0;
  FlashImageSector(&image, FLASH_SETTINGS_SECTOR, sector.data());
  a.ipmode = sector[FLASH_OFFSET_IPMODE] ? 1 : 0;
  FlashSystemProfileFromCfg(&a, sector.data());
  CREDENTIAL_CIPHER cipher;
  if (FlashCredentialCipher(a.GigChipType, nullptr, &cipher)) CredentialBlockEncrypt(sector.data(), &cipher);
  CredentialCipherWipe(&cipher);
  FlashImageSector(&image, FLASH_USER_PROFILE_SECTOR, sector.data());
  FlashUserProfileFromCfg(sector.data());
  return 0;
}
