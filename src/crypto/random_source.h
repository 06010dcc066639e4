// The key generator's random numbers: a SHA-1 chain over a persistent seed,
// stirred with 20 fresh bytes each draw (the operating system's random
// source; on a simulated board the standard generator seeded from its clock).
#pragma once

#include <cstddef>

#include "core/types.h"
#include "crypto/fix_bigint.h"

// Fills len bytes of random and moves the 20-byte seed on. False (random
// cleared, the seed as it was) when no fresh bytes could be had.
bool SHA1_prng(UCHAR* random, size_t len, UCHAR seed[20]);
// result = a random number of at most bitlen bits (bitlen up to 1088), drawn
// from the seed file's state, which is then stored again. False when the
// state cannot be kept in the seed file (every draw would then start again
// from the same seed) or no fresh bytes could be had; result is then 0.
bool prbg(FixBI* result, int bitlen);
