#include "crypto/certificate.h"

#include <cstring>

#include "crypto/certificate_template.h"
#include "crypto/random_source.h"
#include "crypto/sha1.h"

namespace {

// The DER DigestInfo prefix of a SHA-1 digest (PKCS #1 v1.5).
const UCHAR kSha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

}  // namespace

ULONG GenerateCertificate(const FBRSAPrivateKey* pPrikey, UCHAR* pCert, ULONG* pLength) {
  if (*pLength < CERT_TEMPLATE_LEN) return STATUS_WORD_CERT_BUFFER;
  memcpy(pCert, kCertificateTemplate, CERT_TEMPLATE_LEN);
  *pLength = CERT_TEMPLATE_LEN;

  // Serial: the low 20 bytes of a 160-bit random number, digit 0 first. The
  // first byte keeps bit 7 clear (a positive number) and bit 6 set, so that
  // the 20-byte INTEGER never starts with a zero byte, which DER forbids
  // and certificate parsers reject.
  FixBI serial;
  if (!prbg(&serial, CERT_SERIAL_LEN * 8)) return STATUS_WORD_FAILURE;
  for (int b = 0; b < CERT_SERIAL_LEN; ++b) {
    pCert[CERT_SERIAL_OFFSET + b] = (UCHAR)(serial.dig[b / 4] >> (8 * (b % 4)));
  }
  pCert[CERT_SERIAL_OFFSET] = (UCHAR)((pCert[CERT_SERIAL_OFFSET] & 0x7F) | 0x40);

  FixBI_toBigEndian(&pPrikey->modulus, pCert + CERT_MODULUS_OFFSET, CERT_MODULUS_LEN);
  SHA_1(pCert + CERT_PUBLIC_KEY_OFFSET, CERT_PUBLIC_KEY_LEN, pCert + CERT_KEY_ID_OFFSET);

  // Signature: the PKCS #1 v1.5 block of the SHA-1 digest of the signed
  // part, raised to the private exponent.
  UCHAR block[CERT_SIGNATURE_LEN];
  const size_t digestAt = CERT_SIGNATURE_LEN - SHA1_DIGEST_LEN;
  const size_t infoAt = digestAt - sizeof kSha1DigestInfo;
  block[0] = 0x00;
  block[1] = 0x01;
  memset(block + 2, 0xFF, infoAt - 3);
  block[infoAt - 1] = 0x00;
  memcpy(block + infoAt, kSha1DigestInfo, sizeof kSha1DigestInfo);
  SHA_1(pCert + CERT_TBS_OFFSET, CERT_TBS_LEN, block + digestAt);
  FixBI m, s;
  FixBI_fromBigEndian(&m, block, CERT_SIGNATURE_LEN);
  FixBI_Montgomery_expMod(&s, &m, &pPrikey->privateExponent, &pPrikey->modulus);
  FixBI_toBigEndian(&s, pCert + CERT_SIGNATURE_OFFSET, CERT_SIGNATURE_LEN);
  return 0;
}
