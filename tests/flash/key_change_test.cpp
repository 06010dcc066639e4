// The key change on a simulated G7: key burned and loaded, both flash records
// re-encrypted, and a board that cannot take it left without a burn.
#include "flash/key_change.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/credential_block.h"
#include "crypto/key_record.h"
#include "crypto/sha1.h"
#include "flash/flash_config_table.h"
#include "hw/flash_sectors.h"
#include "sim/spi_flash.h"
#include "support/board_adapter.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

// Runs the whole key change on a simulated board and then reads the flash, the eFuse and the
// registers back. FlashImage prepares a flash with an encrypted settings block at 0x1000 and a key
// record at 0xF000, and KeyBoard builds a board on it and runs the change. A successful change
// must leave both records readable under the new key. In the refused cases the burn counter must
// not move, because burned cells cannot be taken back.
const uint32_t kFlashBytes = 1 << 20;  // W25X80A

std::vector<UCHAR> Digest(const std::string& text) {
  std::vector<UCHAR> d(20);
  // SHA_1 gets a pointer to writable bytes, hence the copy of the const text.
  std::string copy = text;
  SHA_1(reinterpret_cast<UCHAR*>(copy.data()), static_cast<ULONG>(copy.size()), d.data());
  return d;
}

// A flash whose settings block is under blockKey (the default pass phrase
// when null) and whose key record is under the default pass phrase.
std::string FlashImage(const char* blockKey = nullptr) {
  std::string image(kFlashBytes, '\xFF');
  std::vector<UCHAR> settings(FLASH_SECTOR_BYTES);
  // A byte pattern that differs from cell to cell, so moved or overwritten bytes show up in the
  // comparison.
  for (size_t k = 0; k < settings.size(); ++k) settings[k] = static_cast<UCHAR>(k * 5 + 1);
  memcpy(settings.data(), "admin\0\0\0\0\0\0\0\0\0\0\0", 16);
  CREDENTIAL_CIPHER cipher;
  // Only the settings block follows blockKey. Giving a key here makes the two records disagree,
  // which one of the tests needs.
  CredentialCipherForForm(CredentialFormPassPhrase, blockKey, &cipher);
  CredentialBlockEncrypt(settings.data(), &cipher);
  image.replace(0x1000, FLASH_SECTOR_BYTES, reinterpret_cast<char*>(settings.data()), FLASH_SECTOR_BYTES);

  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  mbedtls_mpi* parts[] = {&rsa.N, &rsa.E, &rsa.D, &rsa.P, &rsa.Q, &rsa.DP, &rsa.DQ, &rsa.QP};
  // All eight numbers get the same value. They do not form a working RSA key; they are only stored
  // and read back.
  for (mbedtls_mpi* p : parts) mbedtls_mpi_read_string(p, 16, "A1B2C3D4E5F60718");
  std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES, 0x42);
  cert[2] = 0x00;
  cert[3] = 0x10;
  std::vector<UCHAR> record(FLASH_SECTOR_BYTES, 0xFF);
  ULONG length = FLASH_SECTOR_BYTES;
  std::vector<UCHAR> digest = Digest(EthburnSettings()->PassPhrase);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a string.
  EXPECT_EQ(VdlOutCredential(&rsa, cert.data(), record.data(), &length, digest.data()), STATUS_WORD_SUCCESS);
  mbedtls_rsa_free(&rsa);
  image.replace(0xF000, FLASH_SECTOR_BYTES, reinterpret_cast<char*>(record.data()), FLASH_SECTOR_BYTES);
  return image;
}

// A board with an empty eFuse and the given flash image. The adapter is held by pointer because
// both files must be in the directory before it is built.
struct KeyBoard {
  explicit KeyBoard(const std::string& flash, const std::string& model = "VXG7revF") {
    dir.Write("flash.bin", flash);
    dir.Write("efuse.bin", std::string(256, '\xFF'));
    board = std::make_unique<testsupport::BoardAdapter>(
        testsupport::OneControllerBoard(
            model, R"("efuse": {"file": "efuse.bin"}, "eeprom": {"type": "none"}, "flash": {"file": "flash.bin"})"),
        dir.path(), PG_MODE_FLASH, ActionChangeKey);
  }
  // The key change as the flow's frame runs it: flash taken and identified.
  std::string Change(const char* key, SHORT* status) {
    PMP_ADAPTER a = board->adapter();
    // Clears what an earlier change left, since the second change on the same board uses a shorter
    // key.
    memset(a->nkey, 0, sizeof a->nkey);
    strcpy(a->nkey, key);
    return testsupport::CaptureOutput([&] {
      // The flash has to be enabled and identified before FlashChangeKey works on it.
      EnableFlashConfiguration(a);
      UCHAR id[4];
      ULONG length = sizeof id;
      GetFlashInfo(a, id, &length);
      *status = FlashChangeKey(a);
    });
  }
  std::vector<UCHAR> Sector(ULONG n) {
    sim::SpiFlash& flash = *board->parts().flash();
    std::vector<UCHAR> bytes;
    // Peek reads the simulated part directly, without going through the program's own flash code.
    for (uint32_t k = 0; k < FLASH_SECTOR_BYTES; ++k) bytes.push_back(flash.Peek(n * FLASH_SECTOR_BYTES + k));
    return bytes;
  }
  uint64_t burns() { return board->parts().efuse()->burns(); }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::BoardAdapter> board;
};

TEST(KeyChangeFlow, NewKeyIsBurnedLoadedAndBothRecordsFollowIt) {
  KeyBoard b(FlashImage());
  ASSERT_TRUE(b.board->ok());
  SHORT status = -1;
  std::string out = b.Change("NewKey-0001", &status);
  ASSERT_EQ(status, 0) << out;
  // The stream of an empty eFuse ends at 8, right after the skipped bytes, and the length 11 is
  // that of "NewKey-0001".
  for (const char* text : {"Please DO NOT power down or reset a PC when changeing key!!!\n\n", "efuseoffset 1:8\n",
                           "efuseoffset 2:80\nend change key\n", "DECRYPT KEY SUCCESSFUL!!\nAdapter->nkey len:11\n",
                           "dump writing encrypted 64bytes:\n", "end\nCHANGE KEY SUCCESSFUL!!!\n"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
  EXPECT_EQ(out.find("NewKey"), std::string::npos) << "no key is printed";

  // The fifth group starts at 0xB0; two leading bytes and the letters VDL put the length at 0xB5.
  EXPECT_EQ(b.board->parts().efuse()->Cell(0x80 + 48 + 5), 11) << "the key length";
  EXPECT_EQ(b.board->controller().ocp().Get(0x070), 0x4B77654Eu);  // "NewK"

  CREDENTIAL_CIPHER byNew;
  CredentialCipherFromText("NewKey-0001", 11, &byNew);
  std::vector<UCHAR> settings = b.Sector(FLASH_SETTINGS_SECTOR);
  // The image is built again to get the flash as it was before the change.
  const std::string image = FlashImage();
  std::vector<UCHAR> before(image.begin() + 0x1000, image.begin() + 0x2000);
  EXPECT_TRUE(CredentialBlockChecks(settings.data(), &byNew));
  // Only the first 64 bytes are encrypted anew; the rest of the settings sector must stay as it
  // was.
  EXPECT_EQ(std::vector<UCHAR>(settings.begin() + 64, settings.end()), std::vector<UCHAR>(before.begin() + 64, before.end()));

  std::vector<UCHAR> record = b.Sector(FLASH_KEY_RECORD_SECTOR);
  std::vector<UCHAR> digest = Digest("NewKey-0001");
  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  UCHAR cert[KEY_RECORD_CERT_BYTES];
  // Reading takes its key from 4 bytes into the 20-byte digest, while the writing call in
  // FlashImage is given the digest from its start.
  EXPECT_EQ(KeyRecordRead(record.data(), FLASH_SECTOR_BYTES, digest.data() + 4, cert, sizeof cert, nullptr, &rsa),
            STATUS_WORD_SUCCESS);
  // A non-zero E shows that the RSA numbers were really read out of the record.
  EXPECT_EQ(mbedtls_mpi_cmp_int(&rsa.E, 0), 1);
  mbedtls_rsa_free(&rsa);

  // A second key change is refused before anything more is burned: the
  // stream of this model stops at 0x80, but the first key's cells are seen.
  uint64_t burns = b.burns();
  out = b.Change("Another", &status);
  EXPECT_EQ(status, 52);
  EXPECT_NE(out.find("efuseoffset80\n"), std::string::npos) << out;
  EXPECT_EQ(b.burns(), burns);
  // The flash is left alone too, so the settings still open with the first key, the one in the
  // eFuse.
  EXPECT_EQ(b.Sector(FLASH_SETTINGS_SECTOR), settings);
}

TEST(KeyChangeFlow, RecordsUnderAnotherKeyStopItBeforeAnyBurn) {
  // The settings block is under a different key, while the key record still has the default one.
  KeyBoard b(FlashImage("station-key"));
  ASSERT_TRUE(b.board->ok());
  SHORT status = -1;
  std::string out = b.Change("NewKey-0001", &status);
  EXPECT_EQ(status, 20);
  EXPECT_NE(out.find("KEY CAN'T NOT CHANGE TWICE!!\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("efuseoffset 1:"), std::string::npos);
  EXPECT_EQ(b.burns(), 0u);
  // The register that would hold VDL and the key length is still zero, so no key was loaded
  // either.
  EXPECT_EQ(b.board->controller().ocp().Get(0x080), 0u);

  std::string image = FlashImage();
  image.replace(0xF000, 4, "9999");  // a certificate length beyond its buffer
  // Here the settings block is good and only the key record is damaged, so the second record is
  // checked before the burn as well.
  KeyBoard c(image);
  out = c.Change("NewKey-0001", &status);
  EXPECT_EQ(status, 20);
  EXPECT_NE(out.find("Decrypt credential fail!!!\n"), std::string::npos) << out;
  EXPECT_EQ(c.burns(), 0u);
}

TEST(KeyChangeFlow, EmptyKeyIsRefused) {
  KeyBoard b(FlashImage());
  // Starts at a value that none of the checks expects, so a change that never sets the status
  // cannot pass.
  SHORT status = -1;
  std::string out = b.Change("", &status);
  EXPECT_EQ(status, 3);
  EXPECT_NE(out.find("\n No new key: give it with /changekey /NKEY key.\n"), std::string::npos) << out;
  EXPECT_EQ(b.burns(), 0u);
}

}  // namespace
