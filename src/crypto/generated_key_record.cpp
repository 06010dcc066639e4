/*
 * Writes the certificate in clear, then appends the eight private-key components, encrypting them
 * all with one AES-128 key schedule. KeyRecordPutCertificate sets written to the end of the
 * certificate, and each generateCipher call continues from there and moves it on. The array order
 * is part of the format, because KeyRecordRead assigns components by position alone. If a
 * component does not fit, the result is false and *length covers only what was written before it.
 */
#include "crypto/generated_key_record.h"

#include <cstring>

#include "crypto/certificate_template.h"
#include "crypto/credential_block.h"
#include "crypto/key_record.h"
#include "crypto/mbed_tls.h"

bool GeneratedKeyRecordBuild(const FBRSAPrivateKey* pPrikey, const UCHAR* pCert, UCHAR* buffer, size_t capacity,
                             size_t* length) {
  *length = 0;
  long written = 0;
  if (KeyRecordPutCertificate(pCert, CERT_TEMPLATE_LEN, buffer, (ULONG)capacity, &written) != STATUS_WORD_SUCCESS)
    return false;

  CREDENTIAL_CIPHER cipher;
  CredentialCipherFromText(nullptr, 0, &cipher);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_enc(&aes, cipher.Key, 128);
  CredentialCipherWipe(&cipher);

  const FixBI* components[] = {&pPrikey->modulus,   &pPrikey->publicExponent, &pPrikey->privateExponent,
                               &pPrikey->prime1,    &pPrikey->prime2,         &pPrikey->exponent1,
                               &pPrikey->exponent2, &pPrikey->coefficient};
  bool ok = true;
  char text[FIXBI_TEXT_LEN + 1];
  for (const FixBI* component : components) {
    int textLen;
    FixBI_ToString(component, text, &textLen);
    if (generateCipher(&aes, text, buffer, &written, (long)capacity) != STATUS_WORD_SUCCESS) {
      ok = false;
      break;
    }
  }
  // The last component's digits are still here, after a failure as well.
  mbedtls_platform_zeroize(text, sizeof text);
  mbedtls_aes_free(&aes);
  *length = (size_t)written;
  return ok;
}
