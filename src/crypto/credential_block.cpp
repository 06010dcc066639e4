// Encryption and check of the credential block.
#include "crypto/credential_block.h"

#include <cstring>

#include "core/settings.h"
#include "crypto/inet_checksum.h"
#include "crypto/mbed_tls.h"
#include "crypto/sha1.h"

namespace {

// Turns a credential form into a key and IV, then encrypts, decrypts or checks the 64-byte block
// with AES-128-CBC. A caller fills a cipher from a form or a text, hands it to the block functions
// and can wipe it afterwards. Encryption writes role and checksum into the plaintext first;
// decryption recomputes that checksum, which is how a wrong key normally shows. The default pass
// phrase, keys and IVs come from the shared settings.
void CopyText16(UCHAR* out, const char* text) {
  // The settings hold exactly 16 characters; a shorter text is zero-padded.
  memset(out, 0, CREDENTIAL_KEY_BYTES);
  memcpy(out, text, strnlen(text, CREDENTIAL_KEY_BYTES));
}

void Cbc(const CREDENTIAL_CIPHER* cipher, int mode, UCHAR* block) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  if (mode == MBEDTLS_AES_ENCRYPT) {
    mbedtls_aes_setkey_enc(&aes, cipher->Key, 128);
  } else {
    mbedtls_aes_setkey_dec(&aes, cipher->Key, 128);
  }
  // The library advances the IV it is given; each call gets its own copy.
  UCHAR iv[CREDENTIAL_KEY_BYTES];
  memcpy(iv, cipher->Iv, sizeof iv);
  // The 64 bytes are four whole AES blocks, so no padding is needed and the output can overwrite
  // the input.
  mbedtls_aes_crypt_cbc(&aes, mode, CREDENTIAL_BLOCK_BYTES, iv, block, block);
  mbedtls_aes_free(&aes);
}

bool ChecksumMatches(const UCHAR* block) {
  // The sum includes the role at byte 32 but not its own two bytes, nor bytes 36..63.
  USHORT sum = inet_chksum(block, CREDENTIAL_CHECKSUM_OFFSET);
  return block[CREDENTIAL_CHECKSUM_OFFSET] == (sum & 0xFF) && block[CREDENTIAL_CHECKSUM_OFFSET + 1] == (sum >> 8);
}

}  // namespace

void CredentialKeyFromText(const char* text, size_t length, UCHAR key[CREDENTIAL_KEY_BYTES]) {
  UCHAR digest[SHA1_DIGEST_LEN];
  SHA_1(reinterpret_cast<UCHAR*>(const_cast<char*>(text)), static_cast<ULONG>(length), digest);
  // Skipping 4 of the 20 digest bytes leaves exactly the 16 of an AES-128 key.
  memcpy(key, digest + 4, CREDENTIAL_KEY_BYTES);
  mbedtls_platform_zeroize(digest, sizeof digest);
}

void CredentialCipherFromText(const char* text, size_t length, PCREDENTIAL_CIPHER cipher) {
  const ETHBURN_SETTINGS* settings = EthburnSettings();
  if (!text) {
    text = settings->PassPhrase;
    length = strlen(text);
  }
  cipher->Plain = FALSE;
  CredentialKeyFromText(text, length, cipher->Key);
  CopyText16(cipher->Iv, settings->CredentialIvRevF);
}

void CredentialCipherForForm(CREDENTIAL_FORM form, const char* aesKeyText, PCREDENTIAL_CIPHER cipher) {
  // The settings-key case never sets Plain; it relies on this clearing to leave it FALSE.
  memset(cipher, 0, sizeof *cipher);
  const ETHBURN_SETTINGS* settings = EthburnSettings();
  switch (form) {
    case CredentialFormPlain:
      cipher->Plain = TRUE;
      return;
    case CredentialFormSettingsKey:
      CopyText16(cipher->Key, settings->CredentialKey);
      CopyText16(cipher->Iv, settings->CredentialIv);
      return;
    case CredentialFormPassPhrase:
      CredentialCipherFromText(aesKeyText, aesKeyText ? strlen(aesKeyText) : 0, cipher);
      return;
  }
}

void CredentialCipherWipe(PCREDENTIAL_CIPHER cipher) { mbedtls_platform_zeroize(cipher, sizeof *cipher); }

void CredentialBlockEncrypt(UCHAR* sector, const CREDENTIAL_CIPHER* cipher) {
  if (cipher->Plain) return;
  // The role must be in place before the sum, which covers it; set later, it could make the
  // decrypted block fail its check. A sum of 0x1234 is stored as 0x34, 0x12.
  sector[CREDENTIAL_ROLE_OFFSET] = CREDENTIAL_ROLE;
  USHORT sum = inet_chksum(sector, CREDENTIAL_CHECKSUM_OFFSET);
  sector[CREDENTIAL_CHECKSUM_OFFSET] = static_cast<UCHAR>(sum & 0xFF);
  sector[CREDENTIAL_CHECKSUM_OFFSET + 1] = static_cast<UCHAR>(sum >> 8);
  Cbc(cipher, MBEDTLS_AES_ENCRYPT, sector);
}

BOOLEAN CredentialBlockDecrypt(UCHAR* sector, const CREDENTIAL_CIPHER* cipher) {
  if (cipher->Plain) return TRUE;
  Cbc(cipher, MBEDTLS_AES_DECRYPT, sector);
  return ChecksumMatches(sector) ? TRUE : FALSE;
}

BOOLEAN CredentialBlockChecks(const UCHAR* sector, const CREDENTIAL_CIPHER* cipher) {
  // Decryption works in place, so it runs on a copy, wiped afterwards because it then holds the
  // plaintext.
  UCHAR copy[CREDENTIAL_BLOCK_BYTES];
  memcpy(copy, sector, sizeof copy);
  BOOLEAN ok = CredentialBlockDecrypt(copy, cipher);
  mbedtls_platform_zeroize(copy, sizeof copy);
  return ok;
}
