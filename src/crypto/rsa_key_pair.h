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

// A new key pair from the seeded random source; 0 when it passes its
// self-test (encrypt and decrypt a fixed number), 1 otherwise. bitlen is
// the size of each prime (512 here; 80 to 544).
SHORT KeyGen(FBRSAPublicKey* pPubkey, FBRSAPrivateKey* pPrikey, int bitlen);
// Fills both key records from the primes p and q.
void set_RSAKeyPair(FBRSAPublicKey* pPubkey, FBRSAPrivateKey* pPrikey, const FixBI* pP, const FixBI* pQ);
