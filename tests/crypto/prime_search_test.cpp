// The prime search: the sieve table, the running remainders, Miller-Rabin
// against the library's primality test, and the search itself.
#include "crypto/prime_search.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto_test_util.h"

namespace {

using cryptotest::FromHex;
using cryptotest::Mpi;

FixBI Small(ULONG v) {
  FixBI a;
  FixBI_initzero(&a);
  a.dig[0] = v;
  return a;
}

// Finds the primes again by trial division and compares them in order, so a missing, extra or
// misplaced table entry fails at its position.
TEST(SievePrimes, AreThePrimesUpTo8191) {
  int k = 0;
  for (ULONG n = 2; n <= SIEVE_LAST_PRIME; ++n) {
    bool prime = true;
    for (ULONG d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
    if (prime) {
      ASSERT_EQ(kSievePrimes[k++], n);
    }
  }
  EXPECT_EQ(k, SIEVE_PRIME_COUNT);
  // A zero follows the last prime, so the table has one entry more than the count.
  EXPECT_EQ(kSievePrimes[SIEVE_PRIME_COUNT], 0);
}

TEST(PrimeSearch, WorkedCases) {
  struct Case {
    ULONG from, prime;
  };
  // The start itself counts as a candidate: 2 and 8191 come back unchanged. 8191 is the last prime
  // in the sieve table and 8209 the first beyond it, so these cases cross from one range to the
  // other.
  for (Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{8190, 8191}, Case{8191, 8191}, Case{8192, 8209},
                 Case{8209, 8209}, Case{8210, 8219}}) {
    FixBI from = Small(c.from), got;
    testing::internal::CaptureStdout();
    NextPrime(&got, &from);
    testing::internal::GetCapturedStdout();
    // A result of more than one digit is turned into 0, which no case expects, so stray high
    // digits fail the comparison.
    EXPECT_EQ(FixBI_digits(&got) <= 1 ? got.dig[0] : 0, c.prime) << "from " << c.from;
  }
  struct Test {
    const char* hex;
    UCHAR prime;
  };
  for (Test t : {Test{"2011", 1},  // 8209
                 Test{"2013", 0},  // 8211 = 3 * 7 * 17 * 23
                 Test{"2", 1}, Test{"1", 0}, Test{"0", 0}, Test{"1fff", 1}, Test{"2000", 0},
                 Test{"bfa1c4c7", 0},                          // 3215031751, strong pseudoprime to 2, 3, 5, 7
                 Test{"7fffffffffffffffffffffffffffffff", 1},  // 2^127 - 1
                 Test{"10000000000000000000000000000000", 0}}) {
    FixBI n = FromHex(t.hex);
    EXPECT_EQ(PrimeTest_Miller_Rabin(&n), t.prime) << t.hex;
  }
}

TEST(PrimeSearch, SpinnerTurnsOnEveryRejectedCandidate) {
  FixBI from = Small(8192), got;  // 8193 .. 8207 are rejected: eight candidates
  testing::internal::CaptureStdout();
  // The even start is passed over without a turn, and the odd numbers 8193 to 8207 give one turn
  // each. The sign cycles through three characters, so the eighth turn ends on the second of them.
  NextPrime(&got, &from);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "/ Generate RSA key, please wait...\r- Generate RSA key, please wait...\r"
            "\\ Generate RSA key, please wait...\r/ Generate RSA key, please wait...\r"
            "- Generate RSA key, please wait...\r\\ Generate RSA key, please wait...\r"
            "/ Generate RSA key, please wait...\r- Generate RSA key, please wait...\r");
}

// The remainders and the sieve over them agree with direct division, and
// the test agrees with the library's on random 512-bit odd numbers.
TEST(PrimeSearch, SieveAndTestMatchTheLibrary) {
  std::mt19937_64 rng(512);
  int primes = 0;
  for (int round = 0; round < 4; ++round) {
    FixBI p = cryptotest::RandomNumber(rng, 16);
    // An odd start with the two top bits set has the same form as the primes of a generated key.
    p.dig[0] |= 1;
    p.dig[15] |= 0xC0000000;
    USHORT remainder[SIEVE_PRIME_COUNT];
    // Stores p mod each table prime once, so that later candidates p + delta need only small
    // arithmetic.
    buildsieve(&p, remainder);
    Mpi mp(p);
    // Every 37th prime is enough as a sample here, because the candidates below are checked
    // against the rest of the table.
    for (int k = 0; k < SIEVE_PRIME_COUNT; k += 37) {
      mbedtls_mpi_uint r;
      mbedtls_mpi_mod_int(&r, mp.get(), kSievePrimes[k]);
      ASSERT_EQ(remainder[k], r);
    }
    // Even steps keep the candidates odd, which is why the division loop can start at index 1 and
    // leave out the prime 2.
    for (ULONG delta = 0; delta < 400; delta += 2) {
      Mpi cand;
      mbedtls_mpi_add_int(&cand, mp.get(), delta);
      bool divisible = false;
      for (int k = 1; k < SIEVE_PRIME_COUNT && !divisible; ++k) {
        mbedtls_mpi_uint r;
        mbedtls_mpi_mod_int(&r, cand.get(), kSievePrimes[k]);
        divisible = r == 0;
      }
      // The sieve gives 0 when some table prime divides p + delta. With p mod 3 = 1 and delta = 2
      // the sum is 3, so the candidate is rejected without touching p.
      ASSERT_EQ(fastsieve(delta, remainder), divisible ? 0 : 1) << delta;
      // Only candidates that pass the sieve go on to the slow test, as a small factor has already
      // settled the others.
      if (divisible) continue;
      FixBI c = cryptotest::FromMpi(cand.get());
      int theirs = mbedtls_mpi_is_prime_ext(
                       cand.get(), 40,
                       [](void*, unsigned char* out, size_t len) {
                         // Static, so the generator runs on between calls and does not hand out
                         // the same bases each time.
                         static std::mt19937 r(1);
                         for (size_t i = 0; i < len; ++i) out[i] = (unsigned char)r();
                         return 0;
                       },
                       nullptr) == 0;
      ASSERT_EQ(PrimeTest_Miller_Rabin(&c), theirs);
      primes += theirs;
    }
  }
  EXPECT_GT(primes, 0);  // the comparison saw primes, not only composites
}

TEST(PrimeSearch, FindsTheNextPrimeOfALargeNumber) {
  FixBI from = FromHex("c000000000000000000000000000000000000000000000000000000000000000"), got;
  testing::internal::CaptureStdout();
  NextPrime(&got, &from);
  testing::internal::GetCapturedStdout();
  Mpi m(from), g(got), next;
  // The library's next prime from the same start.
  mbedtls_mpi_copy(&next, m.get());
  // Fixed bytes in place of random ones keep the library's walk the same in each run.
  auto rnd = [](void*, unsigned char* out, size_t len) {
    for (size_t i = 0; i < len; ++i) out[i] = (unsigned char)(i * 7 + 1);
    return 0;
  };
  while (mbedtls_mpi_is_prime_ext(next.get(), 40, rnd, nullptr) != 0) mbedtls_mpi_add_int(&next, next.get(), 1);
  // The library's walk goes up by one and uses no sieve from this program, so a prime wrongly
  // skipped by NextPrime would show here as a larger result.
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(g.get(), next.get()), 0);
}

}  // namespace
