// SHA-1 digest (FIPS 180-1): the key text digests of the credential keys,
// the key generator's random numbers, the certificate's key identifier and
// signature, and the SCCM entry's UUID.
#pragma once

#include <cstddef>

#include "core/types.h"

#define SHA1_DIGEST_LEN 20

// The 20-byte digest of the length bytes at string (any bytes; a zero byte is
// data), the five chaining values most significant byte first.
void SHA_1(const UCHAR* string, size_t length, UCHAR hashValue[SHA1_DIGEST_LEN]);
