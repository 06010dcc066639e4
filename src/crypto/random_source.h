// The key generator's random numbers: a SHA-1 chain over a persistent seed,
// stirred with the standard pseudo-random generator seeded from the clock.
#pragma once

#include <cstddef>

#include "core/types.h"
#include "crypto/fix_bigint.h"

// Fills len bytes of random and moves the 20-byte seed on.
void SHA1_prng(UCHAR* random, size_t len, UCHAR seed[20]);
// result = a random number of at most bitlen bits (bitlen up to 1088), drawn
// from the seed file's state, which is then stored again.
void prbg(FixBI* result, int bitlen);
