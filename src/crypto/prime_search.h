// Probable primes for the key generator: a sieve of the 1028 primes up to
// 8191 held as running remainders, then the Miller-Rabin test.
#pragma once

#include <array>

#include "core/types.h"
#include "crypto/fix_bigint.h"

#define SIEVE_PRIME_COUNT 1028
#define SIEVE_LAST_PRIME 8191
// Candidates tried from one starting point before the search gives up.
#define PRIME_SEARCH_WINDOW 0xFFFF

typedef std::array<USHORT, SIEVE_PRIME_COUNT + 1> SIEVE_PRIME_TABLE;

// The primes 2 .. 8191 in ascending order, ended by 0 (computed by the
// compiler with the sieve of Eratosthenes).
constexpr SIEVE_PRIME_TABLE SievePrimeTable() {
  std::array<bool, SIEVE_LAST_PRIME + 1> composite{};
  SIEVE_PRIME_TABLE primes{};
  int count = 0;
  for (int n = 2; n <= SIEVE_LAST_PRIME; ++n) {
    if (composite[n]) continue;
    if (count < SIEVE_PRIME_COUNT) primes[count] = (USHORT)n;
    ++count;
    for (int m = n * n; m <= SIEVE_LAST_PRIME; m += n) composite[m] = true;
  }
  return primes;  // the entry after the last prime stays 0
}

inline constexpr SIEVE_PRIME_TABLE kSievePrimes = SievePrimeTable();
static_assert(kSievePrimes[SIEVE_PRIME_COUNT - 1] == SIEVE_LAST_PRIME && kSievePrimes[SIEVE_PRIME_COUNT] == 0,
              "1028 primes up to 8191");

// remainder[k] = p mod (k-th table prime).
void buildsieve(const FixBI* p, USHORT remainder[SIEVE_PRIME_COUNT]);
// 1 when no table prime from 3 on divides p + pdelta, else 0.
UCHAR fastsieve(ULONG pdelta, const USHORT remainder[SIEVE_PRIME_COUNT]);
// 1 = prime with high probability, 0 = composite.
UCHAR PrimeTest_Miller_Rabin(const FixBI* in);
// result = the first probable prime >= ra within the window, or a negative
// number (sign bit set) when there is none or a stop signal came; shows a
// spinner while it works.
void NextPrime(FixBI* result, const FixBI* ra);
