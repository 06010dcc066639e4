// Key-change values and the re-encryption of both flash records.
#include "crypto/key_change.h"

#include <cstring>

#include "crypto/credential_block.h"
#include "crypto/key_record.h"
#include "crypto/mbed_tls.h"
#include "crypto/sha1.h"

namespace {

const USHORT kFirstKeyRegister = 0x070;
const USHORT kKeyTagRegister = 0x080;

}  // namespace

// Text beyond 16 characters is dropped from the key registers, yet the tag register still carries
// the full length (its low byte).
void KeyChangeRegisters(const char* keyText, size_t length, KEY_REGISTER regs[KEY_CHANGE_REGISTERS]) {
  UCHAR key[KEY_CHANGE_KEY_BYTES] = {};
  memcpy(key, keyText, length < sizeof key ? length : sizeof key);
  for (int g = 0; g < 4; ++g) {
    regs[g].Reg = static_cast<USHORT>(kFirstKeyRegister + 4 * g);
    // The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    regs[g].Value = key[4 * g] | (key[4 * g + 1] << 8) | (key[4 * g + 2] << 16) |
                    (static_cast<ULONG>(key[4 * g + 3]) << 24);
  }
  regs[4].Reg = kKeyTagRegister;
  // A 20-character text gives 0x144C4456: the length 0x14 on top, then the three letters with 'V'
  // in the lowest byte.
  regs[4].Value = 'V' | ('D' << 8) | ('L' << 16) | (static_cast<ULONG>(length & 0xFF) << 24);
  mbedtls_platform_zeroize(key, sizeof key);
}

namespace {

// The credential block under the new key in newSettings (the rest of the
// sector as it is). A block under the current key is re-encrypted; with
// keyBurned one that already checks under the new key is kept as it stands.
KeyChangePrepareResult PrepareSettings(const UCHAR* settingsSector, const char* keyText, size_t length, bool keyBurned,
                                       UCHAR* newSettings, BOOLEAN* rewritten) {
  memcpy(newSettings, settingsSector, KEY_CHANGE_SECTOR_BYTES);
  CREDENTIAL_CIPHER current, next;
  CredentialCipherFromText(nullptr, 0, &current);
  CredentialCipherFromText(keyText, length, &next);
  KeyChangePrepareResult result = KEY_CHANGE_READY;
  *rewritten = FALSE;
  if (keyBurned && CredentialBlockChecks(settingsSector, &next)) {
    // Already under the new key.
  } else if (CredentialBlockDecrypt(newSettings, &current)) {
    CredentialBlockEncrypt(newSettings, &next);
    *rewritten = TRUE;
  } else {
    mbedtls_platform_zeroize(newSettings, CREDENTIAL_BLOCK_BYTES);
    result = KEY_CHANGE_CREDENTIAL_NOT_CURRENT;
  }
  CredentialCipherWipe(&current);
  CredentialCipherWipe(&next);
  return result;
}

// The key record under the new key (bytes 4..19 of digest) in newRecord,
// on the same terms.
KeyChangePrepareResult PrepareRecord(const UCHAR* keyRecordSector, UCHAR* digest, bool keyBurned, UCHAR* newRecord,
                                     BOOLEAN* rewritten) {
  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  UCHAR cert[KEY_RECORD_CERT_BYTES] = {};
  memcpy(newRecord, keyRecordSector, KEY_CHANGE_SECTOR_BYTES);
  KeyChangePrepareResult result = KEY_CHANGE_READY;
  *rewritten = FALSE;
  if (keyBurned && KeyRecordRead(keyRecordSector, KEY_CHANGE_SECTOR_BYTES, digest + 4, cert, sizeof cert, nullptr,
                                 &rsa) == STATUS_WORD_SUCCESS) {
    // Already under the new key.
  } else {
    mbedtls_rsa_free(&rsa);
    KeyRecordRsaInit(&rsa);
    if (VdlDecryptCredential(newRecord, cert, &rsa) != STATUS_WORD_SUCCESS) {
      result = KEY_CHANGE_RECORD_NOT_CURRENT;
    } else {
      ULONG written = KEY_CHANGE_SECTOR_BYTES;
      if (VdlOutCredential(&rsa, cert, newRecord, &written, digest) != STATUS_WORD_SUCCESS) {
        result = KEY_CHANGE_RECORD_TOO_LARGE;
      }
      *rewritten = result == KEY_CHANGE_READY ? TRUE : FALSE;
    }
  }
  mbedtls_rsa_free(&rsa);
  mbedtls_platform_zeroize(cert, sizeof cert);
  return result;
}

KeyChangePrepareResult Prepare(const UCHAR* settingsSector, const UCHAR* keyRecordSector, const char* keyText,
                               size_t length, bool keyBurned, UCHAR* newSettings, UCHAR* newRecord,
                               KEY_CHANGE_REWRITES* rewrites) {
  KeyChangePrepareResult result =
      PrepareSettings(settingsSector, keyText, length, keyBurned, newSettings, &rewrites->Settings);
  if (result == KEY_CHANGE_READY) {
    UCHAR digest[KEY_RECORD_DIGEST_BYTES];
    SHA_1(reinterpret_cast<UCHAR*>(const_cast<char*>(keyText)), static_cast<ULONG>(length), digest);
    result = PrepareRecord(keyRecordSector, digest, keyBurned, newRecord, &rewrites->KeyRecord);
    mbedtls_platform_zeroize(digest, sizeof digest);
  }
  if (result == KEY_CHANGE_READY && !rewrites->Settings && !rewrites->KeyRecord) result = KEY_CHANGE_ALREADY_DONE;
  if (result != KEY_CHANGE_READY) mbedtls_platform_zeroize(newSettings, CREDENTIAL_BLOCK_BYTES);
  return result;
}

}  // namespace

KeyChangePrepareResult KeyChangePrepare(const UCHAR* settingsSector, const UCHAR* keyRecordSector,
                                        const char* keyText, size_t length, UCHAR* newSettings, UCHAR* newRecord) {
  KEY_CHANGE_REWRITES rewrites;
  return Prepare(settingsSector, keyRecordSector, keyText, length, false, newSettings, newRecord, &rewrites);
}

KeyChangePrepareResult KeyChangePrepareAfterBurn(const UCHAR* settingsSector, const UCHAR* keyRecordSector,
                                                 const char* keyText, size_t length, UCHAR* newSettings,
                                                 UCHAR* newRecord, KEY_CHANGE_REWRITES* rewrites) {
  return Prepare(settingsSector, keyRecordSector, keyText, length, true, newSettings, newRecord, rewrites);
}
