#include "crypto/prime_search.h"

#include <cstring>

#include "platform/platform.h"

namespace {

const USHORT kBases[] = {3, 5, 7, 11, 13, 17};

// The first table prime not below value (value up to 8191).
USHORT FirstTablePrimeFrom(ULONG value) {
  for (int k = 0; k < SIEVE_PRIME_COUNT; ++k) {
    if (kSievePrimes[k] >= value) return kSievePrimes[k];
  }
  return 0;
}

bool IsTablePrime(ULONG value) { return value >= 2 && FirstTablePrimeFrom(value) == value; }

}  // namespace

void buildsieve(const FixBI* p, USHORT remainder[SIEVE_PRIME_COUNT]) {
  int n = FixBI_digits(p);
  for (int k = 0; k < SIEVE_PRIME_COUNT; ++k) {
    unsigned long long r = 0;
    // Long division by one small prime, top digit first: r stays below 8191, so (r << 32) | digit
    // needs at most 45 bits.
    for (int i = n - 1; i >= 0; --i) r = ((r << 32) | p->dig[i]) % kSievePrimes[k];
    remainder[k] = (USHORT)r;
  }
}

UCHAR fastsieve(ULONG pdelta, const USHORT remainder[SIEVE_PRIME_COUNT]) {
  // Starts at 3: the start is odd and the offsets are even, so 2 never divides a candidate.
  for (int k = 1; k < SIEVE_PRIME_COUNT; ++k) {
    if ((pdelta + remainder[k]) % kSievePrimes[k] == 0) return 0;
  }
  return 1;
}

UCHAR PrimeTest_Miller_Rabin(const FixBI* in) {
  // The bases below must be smaller than the number, and the Montgomery
  // arithmetic needs it odd: small and even numbers are answered directly.
  if (FixBI_digits(in) <= 1 && in->dig[0] <= SIEVE_LAST_PRIME) return IsTablePrime(in->dig[0]) ? 1 : 0;
  if ((in->dig[0] & 1) == 0) return 0;

  FixBI one, inMinus1, d;
  FixBI_initUShort(1, &one);
  FixBI_sub(&inMinus1, in, &one);
  FixBI_assign(&d, &inMinus1);
  int s = 0;
  // Splits in - 1 into d * 2^s with d odd: for 8209, 8208 = 513 * 2^4, so s = 4.
  while ((d.dig[0] & 1) == 0) {
    FixBI_bitrshift(&d);
    ++s;
  }
  FixBI_MONTGOMERY ctx;
  FixBI_Montgomery_prepare(&ctx, in);
  for (USHORT base : kBases) {
    FixBI a, x;
    FixBI_initUShort(base, &a);
    FixBI_Montgomery_expModPrepared(&x, &a, &d, &ctx);
    if (FixBI_equal(&x, &one) || FixBI_equal(&x, &inMinus1)) continue;
    bool passed = false;
    // x = a^d was checked above, so at most s - 1 squarings remain; with s = 1 the base fails at
    // once.
    for (int r = 1; r < s; ++r) {
      FixBI square;
      FixBI_Peasant_modMul(&square, &x, &x, in);
      FixBI_assign(&x, &square);
      if (FixBI_equal(&x, &inMinus1)) {
        passed = true;
        break;
      }
      // Reaching 1 from a value other than 1 or -1 exposes a square root of 1 that no prime
      // modulus has.
      if (FixBI_equal(&x, &one)) return 0;
    }
    if (!passed) return 0;
  }
  return 1;
}

void NextPrime(FixBI* result, const FixBI* ra) {
  if (FixBI_digits(ra) <= 1 && ra->dig[0] <= SIEVE_LAST_PRIME) {
    FixBI_initUShort(FirstTablePrimeFrom(ra->dig[0]), result);
    return;
  }
  static const char kSpinner[] = {'/', '-', '\\'};
  FixBI candidate, two;
  FixBI_assign(&candidate, ra);
  candidate.dig[0] |= 1;
  FixBI_initUShort(2, &two);
  USHORT remainder[SIEVE_PRIME_COUNT];
  buildsieve(&candidate, remainder);
  int turn = 0;
  for (ULONG pdelta = 0; pdelta < PRIME_SEARCH_WINDOW; pdelta += 2) {
    // A stop signal ends the search between candidates (the result is the
    // negative "none found").
    if (PlatStopSignal() != 0) break;
    if (fastsieve(pdelta, remainder) && PrimeTest_Miller_Rabin(&candidate)) {
      memset(remainder, 0, sizeof remainder);
      FixBI_assign(result, &candidate);
      return;
    }
    FixBI_addeq(&candidate, &two);
    PlatPrintf("%c Generate RSA key, please wait...\r", kSpinner[turn]);
    turn = (turn + 1) % 3;
  }
  if (PlatStopSignal() == 0) PlatPrintf("Cannot find prime\n");
  FixBI zero, one;
  FixBI_initzero(&zero);
  FixBI_initUShort(1, &one);
  FixBI_sub(result, &zero, &one);  // -1: no prime in the window
}
