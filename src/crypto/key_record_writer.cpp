#include "crypto/key_record_writer.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "crypto/mbed_tls.h"
#include "crypto/sha1.h"

namespace {

const int kBlock = 16;

// Pad bytes of a text of textLen characters: p + 1 bytes of value p make the
// length a multiple of the block (p is 1 .. 16).
int PadValue(size_t textLen) { return kBlock - (int)((textLen + 1) % kBlock); }

// Appends "L\n" and the L bytes of the padded, encrypted text at
// out + *length. False when it would not fit.
bool AppendComponent(mbedtls_aes_context* aes, const char* text, UCHAR* out, size_t capacity, size_t* length) {
  size_t n = strlen(text);
  int p = PadValue(n);
  size_t total = n + (size_t)p + 1;
  char head[16];
  int headLen = snprintf(head, sizeof head, "%d\n", (int)total);
  UCHAR plain[FIXBI_TEXT_LEN + 2 * kBlock];
  if (total > sizeof plain || *length + (size_t)headLen + total > capacity) return false;
  memcpy(plain, text, n);
  memset(plain + n, p, (size_t)p + 1);
  UCHAR iv[kBlock];
  memcpy(iv, EthburnSettings()->CredentialIvRevF, kBlock);  // a fresh copy: CBC moves it on
  memcpy(out + *length, head, (size_t)headLen);
  *length += (size_t)headLen;
  mbedtls_aes_crypt_cbc(aes, MBEDTLS_AES_ENCRYPT, total, iv, plain, out + *length);
  *length += total;
  mbedtls_platform_zeroize(plain, sizeof plain);
  return true;
}

}  // namespace

bool KeyRecordBuild(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, UCHAR* buffer, size_t capacity,
                    size_t* length) {
  *length = 0;
  size_t certLen = ((size_t)pCert[2] << 8 | pCert[3]) + 4;
  char head[16];
  int headLen = snprintf(head, sizeof head, "%d\n", (int)certLen);
  if ((size_t)headLen + certLen > capacity) return false;
  memcpy(buffer, head, (size_t)headLen);
  memcpy(buffer + headLen, pCert, certLen);
  *length = (size_t)headLen + certLen;

  const char* phrase = EthburnSettings()->PassPhrase;
  UCHAR digest[SHA1_DIGEST_LEN];
  SHA_1((const UCHAR*)phrase, strlen(phrase), digest);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_enc(&aes, digest + 4, 128);
  mbedtls_platform_zeroize(digest, sizeof digest);

  const FixBI* components[] = {&pPrikey->modulus, &pPrikey->publicExponent, &pPrikey->privateExponent,
                               &pPrikey->prime1,  &pPrikey->prime2,         &pPrikey->exponent1,
                               &pPrikey->exponent2, &pPrikey->coefficient};
  bool ok = true;
  char text[FIXBI_TEXT_LEN + 1];
  for (const FixBI* component : components) {
    int textLen;
    FixBI_ToString(component, text, &textLen);
    if (!AppendComponent(&aes, text, buffer, capacity, length)) {
      ok = false;
      break;
    }
  }
  mbedtls_platform_zeroize(text, sizeof text);
  mbedtls_aes_free(&aes);
  return ok;
}
