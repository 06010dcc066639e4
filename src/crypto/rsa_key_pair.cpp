#include "crypto/rsa_key_pair.h"

#include <cstring>

#include "crypto/prime_search.h"
#include "crypto/random_source.h"
#include "platform/platform.h"

namespace {

// Prime sizes: the modulus must exceed the self-test number and, twice as
// long as a prime, stay below 2^1087.
const int kMinPrimeBits = 80;
const int kMaxPrimeBits = 544;

// The number encrypted and decrypted by the self-test (128 bits).
const char kSelfTestNumber[] = "5e1f0a3c7b2d94e68c01f7a2b3d4e5f6";

bool IsNegative(const FixBI* a) { return (a->dig[FIXBI_DIGITS - 1] >> 31) != 0; }

// A random prime of exactly bitlen bits (the two highest set) whose p - 1 is
// prime to e, so that e has an inverse modulo p - 1 and lambda.
SHORT DrawPrime(FixBI* prime, int bitlen, const FixBI* e) {
  FixBI one;
  FixBI_initUShort(1, &one);
  for (;;) {
    if (PlatStopSignal() != 0) return KEYGEN_STOPPED;
    FixBI start;
    if (!prbg(&start, bitlen)) return KEYGEN_SEED_NOT_KEPT;
    for (int bit = bitlen - 2; bit < bitlen; ++bit) start.dig[bit / 32] |= 1u << (bit % 32);
    NextPrime(prime, &start);
    if (IsNegative(prime)) continue;  // none in the window, or stopped
    FixBI pMinus1, g;
    FixBI_sub(&pMinus1, prime, &one);
    FixBI_gcd(&g, &pMinus1, e);
    if (FixBI_equal(&g, &one)) return KEYGEN_OK;
  }
}

}  // namespace

void set_RSAKeyPair(FBRSAPublicKey* pPubkey, FBRSAPrivateKey* pPrikey, const FixBI* pP, const FixBI* pQ) {
  FixBI e, n, one, pMinus1, qMinus1, phi, g, lambda, rest;
  FixBI_init("10001", &e);
  FixBI_mul(&n, pP, pQ);
  FixBI_initUShort(1, &one);
  FixBI_sub(&pMinus1, pP, &one);
  FixBI_sub(&qMinus1, pQ, &one);
  FixBI_mul(&phi, &pMinus1, &qMinus1);
  FixBI_gcd(&g, &pMinus1, &qMinus1);
  FixBI_div(&phi, &g, &lambda, &rest);

  pPubkey->rcode = 0;
  FixBI_assign(&pPubkey->modulus, &n);
  FixBI_assign(&pPubkey->publicExponent, &e);

  pPrikey->rcode = 0;
  pPrikey->crt = 2;
  FixBI_assign(&pPrikey->modulus, &n);
  FixBI_assign(&pPrikey->publicExponent, &e);
  FixBI_assign(&pPrikey->prime1, pP);
  FixBI_assign(&pPrikey->prime2, pQ);
  FixBI_inverseMod(&pPrikey->privateExponent, &e, &lambda);
  FixBI_inverseMod(&pPrikey->exponent1, &e, &pMinus1);
  FixBI_inverseMod(&pPrikey->exponent2, &e, &qMinus1);
  FixBI_inverseMod(&pPrikey->coefficient, pQ, pP);
  memset(&phi, 0, sizeof phi);
  memset(&lambda, 0, sizeof lambda);
}

SHORT KeyGen(FBRSAPublicKey* pPubkey, FBRSAPrivateKey* pPrikey, int bitlen) {
  if (bitlen < kMinPrimeBits || bitlen > kMaxPrimeBits) return KEYGEN_SELF_TEST_FAILED;
  FixBI e, p, q;
  FixBI_init("10001", &e);
  SHORT drawn = DrawPrime(&p, bitlen, &e);
  // p = q would make no key (n a square, lambda wrong): q is drawn again.
  do {
    if (drawn == KEYGEN_OK) drawn = DrawPrime(&q, bitlen, &e);
  } while (drawn == KEYGEN_OK && FixBI_equal(&p, &q));
  if (drawn != KEYGEN_OK) {
    memset(&p, 0, sizeof p);
    memset(&q, 0, sizeof q);
    return drawn;
  }
  set_RSAKeyPair(pPubkey, pPrikey, &p, &q);
  memset(&p, 0, sizeof p);
  memset(&q, 0, sizeof q);

  FixBI m, c, r;
  FixBI_init(kSelfTestNumber, &m);
  FixBI_Montgomery_expMod(&c, &m, &pPrikey->publicExponent, &pPrikey->modulus);
  FixBI_Montgomery_expMod(&r, &c, &pPrikey->privateExponent, &pPrikey->modulus);
  return FixBI_equal(&r, &m) ? KEYGEN_OK : KEYGEN_SELF_TEST_FAILED;
}
