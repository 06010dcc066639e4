// The random source with its seed file, the key-pair arithmetic, and whole
// generated key pairs checked with the crypto library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/settings.h"
#include "crypto/random_source.h"
#include "crypto/rsa_key_pair.h"
#include "crypto/seed_file.h"
#include "crypto_test_util.h"
#include "platform/backend.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace {

using cryptotest::FromHex;
using cryptotest::Hex;
using cryptotest::Mpi;

// A fresh working folder and a fixed clock: every run draws the same numbers.
class KeyFolder : public ::testing::Test {
 protected:
  // The order of these members matters: cwd is built from the path of dir, and destruction runs in
  // reverse, so dir outlives the working folder set on it.
  testsupport::TempDir dir;
  testsupport::ScopedWorkingDir cwd{dir.path()};
  testsupport::ScopedFakeBackend clock;
};

// The generator as the key generator's design gives it, built on the
// library's SHA-1: V from rand() after srand(time), I = SHA-1(seed), then
// x = SHA-1(I ^ V) out and V = SHA-1(x ^ I) per block of 20.
std::string ExpectedStream(const UCHAR seed[20], unsigned clock, size_t len, std::string* nextSeed) {
  unsigned char v[20], i[20], x[20], mix[20];
  // The clock value is the only input to V, so a fixed clock makes the first V the same in each
  // run.
  srand(clock);
  for (auto& b : v) b = (unsigned char)(rand() % 256);
  mbedtls_sha1_ret(seed, 20, i);
  std::string out;
  while (out.size() < len) {
    for (int k = 0; k < 20; ++k) mix[k] = i[k] ^ v[k];
    mbedtls_sha1_ret(mix, 20, x);
    // The last block is cut to what is still wanted: 45 bytes are 20 + 20 + 5. V is advanced after
    // a cut block too, so the next seed depends on the number of blocks and not on the bytes used.
    out.append(reinterpret_cast<char*>(x), std::min<size_t>(20, len - out.size()));
    for (int k = 0; k < 20; ++k) mix[k] = x[k] ^ i[k];
    mbedtls_sha1_ret(mix, 20, v);
  }
  *nextSeed = std::string(reinterpret_cast<char*>(v), 20);
  return out;
}

// Gives exactly len bytes with the highest first; leading zero bytes stay in, so the result can be
// compared with a raw stream.
std::string Bytes(const FixBI& a, int len) {
  std::string out(len, '\0');
  FixBI_toBigEndian(&a, reinterpret_cast<UCHAR*>(out.data()), len);
  return out;
}

TEST_F(KeyFolder, FirstDrawStartsFromTheDefaultSeedAndKeepsTheState) {
  clock->now = 1234;
  std::string next1, next2;
  // 45 bytes: two whole blocks and a part of a third.
  std::string first = ExpectedStream(EthburnSettings()->KeySeed, 1234, 45, &next1);
  FixBI r;
  // 360 bits are the 45 bytes computed above.
  prbg(&r, 360);
  EXPECT_EQ(Bytes(r, 45), first);
  ASSERT_TRUE(dir.Exists(SEED_FILE_NAME));
  // The file receives the V left after the third block, which is not part of the numbers handed
  // out.
  EXPECT_EQ(dir.Read(SEED_FILE_NAME), next1);
  EXPECT_EQ(std::filesystem::status(dir.Path(SEED_FILE_NAME)).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The next draw, as a new run would make it, continues from the file.
  std::string second = ExpectedStream(reinterpret_cast<const UCHAR*>(next1.data()), 1234, 20, &next2);
  // The clock still reads 1234, so V starts as before and only the seed from the file makes this
  // draw differ from the first.
  prbg(&r, 160);
  EXPECT_EQ(Bytes(r, 20), second);
  EXPECT_EQ(dir.Read(SEED_FILE_NAME), next2);
}

TEST_F(KeyFolder, ASeedFileOfAnotherLengthIsNotUsed) {
  UCHAR seed[SEED_LEN];
  // One text is too short and the other is a single byte too long. The long one must be refused as
  // a whole and not cut down to its first 20 bytes.
  for (const char* content : {"short", "twenty-one bytes long"}) {
    dir.Write(SEED_FILE_NAME, content);
    get_seed(seed);
    EXPECT_EQ(memcmp(seed, EthburnSettings()->KeySeed, SEED_LEN), 0) << content;
  }
  std::string stored(SEED_LEN, '\x5A');
  dir.Write(SEED_FILE_NAME, stored);
  get_seed(seed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(seed), SEED_LEN), stored);
}

TEST_F(KeyFolder, DrawsKeepTheirBitLength) {
  // The sizes sit around the 32-bit digit limit, where masking the top digit is easiest to get
  // wrong.
  for (int bits : {1, 7, 12, 31, 32, 33, 160, 512}) {
    FixBI r, limit, diff;
    prbg(&r, bits);
    FixBI_initzero(&limit);
    // For 33 bits this sets dig[1] to 2, and for 32 bits dig[1] to 1. For 512 bits it is dig[16],
    // so the number type needs a digit beyond the 16 that hold the value.
    limit.dig[bits / 32] = 1u << (bits % 32);  // 2^bits
    EXPECT_EQ(FixBI_greaterEqual(&r, &limit, &diff), 0) << bits << " bits";
  }
}

// A state that cannot be kept would make every draw start from the same
// seed (the same prime for p and q, the same key on the next board): the
// draw fails, and key generation stops at once. A FIFO in the seed file's
// place is not waited on.
TEST_F(KeyFolder, ASeedFileThatCannotBeKeptStopsTheKeyGeneration) {
  for (const char* make : {"mkdir", "mkfifo"}) {
    SCOPED_TRACE(make);
    testsupport::TempDir folder;
    testsupport::ScopedWorkingDir there(folder.path());
    ASSERT_EQ(system((std::string(make) + " " + folder.Path(SEED_FILE_NAME)).c_str()), 0);
    UCHAR seed[SEED_LEN];
    get_seed(seed);
    EXPECT_EQ(memcmp(seed, EthburnSettings()->KeySeed, SEED_LEN), 0);
    FixBI r;
    EXPECT_FALSE(prbg(&r, 160));
    EXPECT_TRUE(FixBI_isZero(&r));
    FBRSAPublicKey pub;
    FBRSAPrivateKey pri;
    testing::internal::CaptureStdout();
    EXPECT_EQ(KeyGen(&pub, &pri, 512), KEYGEN_SEED_NOT_KEPT);
    testing::internal::GetCapturedStdout();
  }
}

// On a real machine the fresh bytes of each draw come from the system's
// random source: two stations drawing in the same second from the same
// state (a fresh folder) get different numbers.
TEST(RandomSource, OnARealMachineDrawsInTheSameSecondDiffer) {
  PlatformAttachBackend(MakeInternalBackendUnchecked(InternalOptions{}));
  std::string first, second;
  for (std::string* draw : {&first, &second}) {
    testsupport::TempDir folder;
    testsupport::ScopedWorkingDir there(folder.path());
    FixBI r;
    ASSERT_TRUE(prbg(&r, 160));
    *draw = Bytes(r, 20);
  }
  PlatformDetach();
  EXPECT_NE(first, second);
}

// Small primes worked by hand: p = 61, q = 53.
TEST(KeyPair, ComponentsFromTwoPrimes) {
  FixBI p, q;
  FixBI_initUShort(61, &p);
  FixBI_initUShort(53, &q);
  FBRSAPublicKey pub;
  FBRSAPrivateKey pri;
  // Filling both structures with 0xAA makes a field or a high digit that is not written show up in
  // the checks below.
  memset(&pub, 0xAA, sizeof pub);
  memset(&pri, 0xAA, sizeof pri);
  set_RSAKeyPair(&pub, &pri, &p, &q);
  struct Field {
    const FixBI* got;
    ULONG want;
  };
  // n = 61 * 53 = 3233 and lambda = lcm(60, 52) = 780. 65537 mod 780 = 17, and 17 * 413 = 7021 = 9
  // * 780 + 1, so d = 413. Then 413 mod 60 = 53, 413 mod 52 = 49, and 53 * 38 = 2014 = 33 * 61 + 1
  // gives the coefficient 38.
  for (Field f : {Field{&pri.modulus, 3233}, Field{&pri.publicExponent, 65537}, Field{&pri.privateExponent, 413},
                  Field{&pri.prime1, 61}, Field{&pri.prime2, 53}, Field{&pri.exponent1, 53}, Field{&pri.exponent2, 49},
                  Field{&pri.coefficient, 38}, Field{&pub.modulus, 3233}, Field{&pub.publicExponent, 65537}}) {
    // One digit in use means that the digits above dig[0] are zero, so comparing dig[0] covers the
    // whole number.
    EXPECT_EQ(FixBI_digits(f.got), 1);
    EXPECT_EQ(f.got->dig[0], f.want);
  }
  EXPECT_EQ(pri.rcode, 0);
  EXPECT_EQ(pub.rcode, 0);
  EXPECT_EQ(pri.crt, 2);
}

// Recomputes each relation between the fields with the library's own arithmetic, so an error in
// the FixBI routines cannot hide behind itself. It expects primes of 512 bits.
void ExpectSoundKey(const FBRSAPublicKey& pub, const FBRSAPrivateKey& pri) {
  Mpi n(pri.modulus), e(pri.publicExponent), d(pri.privateExponent), p(pri.prime1), q(pri.prime2), dp(pri.exponent1),
      dq(pri.exponent2), qp(pri.coefficient);
  EXPECT_TRUE(FixBI_equal(&pub.modulus, &pri.modulus));
  EXPECT_TRUE(FixBI_equal(&pub.publicExponent, &pri.publicExponent));
  EXPECT_EQ(mbedtls_mpi_cmp_int(e.get(), 65537), 0);
  EXPECT_EQ(mbedtls_mpi_bitlen(p.get()), 512u);
  EXPECT_EQ(mbedtls_mpi_bitlen(q.get()), 512u);
  EXPECT_EQ(mbedtls_mpi_get_bit(p.get(), 510), 1);  // the two highest bits of each prime are set
  EXPECT_EQ(mbedtls_mpi_get_bit(q.get(), 510), 1);
  // Follows from the two top bits: each prime is at least 0.75 * 2^512, so the product is at least
  // 0.5625 * 2^1024 and cannot fall to 1023 bits.
  EXPECT_EQ(mbedtls_mpi_bitlen(n.get()), 1024u);
  // Supplies the bases for the library's primality test, which takes a return value of 0 as
  // success.
  auto rnd = [](void*, unsigned char* out, size_t len) {
    for (size_t i = 0; i < len; ++i) out[i] = (unsigned char)(rand());
    return 0;
  };
  EXPECT_EQ(mbedtls_mpi_is_prime_ext(p.get(), 40, rnd, nullptr), 0);
  EXPECT_EQ(mbedtls_mpi_is_prime_ext(q.get(), 40, rnd, nullptr), 0);

  Mpi pq, p1, q1, g, lambda, r, ed, t;
  mbedtls_mpi_mul_mpi(&pq, p.get(), q.get());
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(pq.get(), n.get()), 0);
  mbedtls_mpi_sub_int(&p1, p.get(), 1);
  mbedtls_mpi_sub_int(&q1, q.get(), 1);
  mbedtls_mpi_gcd(&g, p1.get(), q1.get());
  mbedtls_mpi_mul_mpi(&lambda, p1.get(), q1.get());
  // Both p - 1 and q - 1 are even, so g is at least 2 and lambda is smaller than their product. In
  // the small example above it is 60 * 52 / 4 = 780.
  mbedtls_mpi_div_mpi(&lambda, nullptr, lambda.get(), g.get());
  mbedtls_mpi_mul_mpi(&ed, e.get(), d.get());
  mbedtls_mpi_mod_mpi(&r, ed.get(), lambda.get());
  EXPECT_EQ(mbedtls_mpi_cmp_int(r.get(), 1), 0) << "e * d = 1 mod lambda";
  // Pins d to the smallest solution; d plus a multiple of lambda would pass the congruence check
  // as well.
  EXPECT_LT(mbedtls_mpi_cmp_mpi(d.get(), lambda.get()), 0);
  mbedtls_mpi_mod_mpi(&t, d.get(), p1.get());
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(t.get(), dp.get()), 0) << "exponent1 = d mod (p - 1)";
  mbedtls_mpi_mod_mpi(&t, d.get(), q1.get());
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(t.get(), dq.get()), 0) << "exponent2 = d mod (q - 1)";
  mbedtls_mpi_mul_mpi(&t, qp.get(), q.get());
  mbedtls_mpi_mod_mpi(&t, t.get(), p.get());
  EXPECT_EQ(mbedtls_mpi_cmp_int(t.get(), 1), 0) << "coefficient = q^-1 mod p";

  // The library takes the key as a whole, CRT fields included.
  mbedtls_rsa_context rsa;
  mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V15, 0);
  // The import order is N, P, Q, D, E, unlike the N, E, D order of the key record.
  ASSERT_EQ(mbedtls_rsa_import(&rsa, n.get(), p.get(), q.get(), d.get(), e.get()), 0);
  // Completing the context derives DP, DQ and QP from the imported values, which gives the next
  // three comparisons a second, independent result.
  ASSERT_EQ(mbedtls_rsa_complete(&rsa), 0);
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(&rsa.DP, dp.get()), 0);
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(&rsa.DQ, dq.get()), 0);
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(&rsa.QP, qp.get()), 0);
  EXPECT_EQ(mbedtls_rsa_check_privkey(&rsa), 0);
  mbedtls_rsa_free(&rsa);
}

TEST_F(KeyFolder, GeneratedKeyPairsAreSoundAndRepeatWithTheSameState) {
  FBRSAPublicKey pub, pub2;
  FBRSAPrivateKey pri, pri2;
  testing::internal::CaptureStdout();
  // 512 is the size of each prime, so the modulus has 1024 bits. The progress text goes to
  // standard output and is captured to be checked.
  ASSERT_EQ(KeyGen(&pub, &pri, 512), 0);
  std::string spinner = testing::internal::GetCapturedStdout();
  EXPECT_NE(spinner.find("Generate RSA key, please wait...\r"), std::string::npos);
  ExpectSoundKey(pub, pri);

  // The same seed file and clock in another folder give the same key; the
  // next key of this folder is another one.
  std::string seedAfter = dir.Read(SEED_FILE_NAME);
  testsupport::TempDir other;
  {
    // The new folder has no seed file, so generation starts from the default seed again. The block
    // ends the change of folder, and the third key is then made where the seed file has already
    // moved on.
    testsupport::ScopedWorkingDir there(other.path());
    testing::internal::CaptureStdout();
    ASSERT_EQ(KeyGen(&pub2, &pri2, 512), 0);
    testing::internal::GetCapturedStdout();
  }
  EXPECT_TRUE(FixBI_equal(&pri.modulus, &pri2.modulus));
  testing::internal::CaptureStdout();
  ASSERT_EQ(KeyGen(&pub2, &pri2, 512), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(FixBI_equal(&pri.modulus, &pri2.modulus));
  EXPECT_NE(dir.Read(SEED_FILE_NAME), seedAfter);
  ExpectSoundKey(pub2, pri2);
}

TEST(KeyPair, SizesOutsideTheNumberAreRefused) {
  FBRSAPublicKey pub;
  FBRSAPrivateKey pri;
  // 512 is accepted above, while 545 and 16 lie outside the range and give 1. This test has no
  // temporary folder, so a size that got through would draw with the seed file of the real working
  // folder.
  EXPECT_EQ(KeyGen(&pub, &pri, 545), 1);
  EXPECT_EQ(KeyGen(&pub, &pri, 16), 1);
}

}  // namespace
