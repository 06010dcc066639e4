// The RSA key pair of the management processor: two random primes of bitlen
// bits, e = 65537, the private exponent modulo lambda and the CRT fields.
#pragma once

#include "core/types.h"
#include "crypto/fix_bigint.h"

typedef struct _FBRSAPublicKey_Tag {
  USHORT rcode;
  FixBI modulus;
  FixBI publicExponent;
} FBRSAPublicKey;

typedef struct _FBRSAPrivateKey_Tag {
  USHORT rcode;
  UCHAR crt;
  FixBI modulus;          // n
  FixBI publicExponent;   // e
  FixBI privateExponent;  // d
  FixBI prime1;           // p
  FixBI prime2;           // q
  FixBI exponent1;        // d mod (p - 1)
  FixBI exponent2;        // d mod (q - 1)
  FixBI coefficient;      // q^-1 mod p
} FBRSAPrivateKey;

// KeyGen's results.
enum KeyGenResult {
  KEYGEN_OK = 0,
  KEYGEN_SELF_TEST_FAILED = 1,  // also: bitlen out of range
  KEYGEN_SEED_NOT_KEPT = 2,     // the seed file cannot be replaced, or no fresh random bytes
  KEYGEN_STOPPED = 3,           // a stop signal came during the prime search
};

// A new key pair from the seeded random source; KEYGEN_OK when it passes
// its self-test (encrypt and decrypt a fixed number). bitlen is the size of
// each prime (512 here; 80 to 544). A draw whose state cannot be kept would
// repeat the last one (the same prime for p and q, the same key on the next
// board), so it stops the generation; so does a stop signal, which the
// prime search looks at between candidates. p = q is drawn again.
SHORT KeyGen(FBRSAPublicKey* pPubkey, FBRSAPrivateKey* pPrikey, int bitlen);
// Fills both key records from the primes p and q.
void set_RSAKeyPair(FBRSAPublicKey* pPubkey, FBRSAPrivateKey* pPrikey, const FixBI* pP, const FixBI* pQ);
