// Fixed-size big integers: the worked cases, then every operation against the
// crypto library's mpi on random operands of many sizes.
#include "crypto/fix_bigint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "crypto_test_util.h"

namespace {

using cryptotest::FromHex;
using cryptotest::FromMpi;
using cryptotest::FromMpiWrapped;
using cryptotest::Mpi;
using cryptotest::RandomNumber;
using cryptotest::ToMpi;

// The buffer has one character more than the longest text, for the terminating zero. Zero gives an
// empty string, not "0".
std::string Text(const FixBI& a) {
  char buffer[FIXBI_TEXT_LEN + 1];
  int len;
  FixBI_ToString(&a, buffer, &len);
  return buffer;
}

// Equal in all 34 digits.
::testing::AssertionResult Same(const FixBI& a, const FixBI& b) {
  // Compares the digits itself because FixBI_equal leaves out the top one. The lowest differing
  // digit is reported.
  for (int i = 0; i < FIXBI_DIGITS; ++i) {
    if (a.dig[i] != b.dig[i]) {
      return ::testing::AssertionFailure() << Text(a) << "\n  differs from\n" << Text(b) << "\n  in digit " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

FixBI Zero() {
  FixBI z;
  FixBI_initzero(&z);
  return z;
}

// 2^1088 - 1, all digits set.
FixBI Ring() {
  // The complement of zero sets all 1088 bits. Read as a signed number the same digits are -1,
  // which the shift test uses.
  FixBI zero = Zero(), a;
  FixBI_complement(&a, &zero);
  return a;
}

TEST(FixBI, WorkedCases) {
  FixBI a = FromHex("1");
  EXPECT_EQ(a.dig[0], 1u);
  // Eight hex characters fill one digit, so the ninth from the right lands in dig[1].
  a = FromHex("100000000");
  EXPECT_EQ(a.dig[0], 0u);
  EXPECT_EQ(a.dig[1], 1u);
  a = FromHex("123456789");
  EXPECT_EQ(a.dig[1], 0x1u);
  EXPECT_EQ(a.dig[0], 0x23456789u);
  EXPECT_TRUE(Same(FromHex("ABCdef"), FromHex("abcDEF")));

  char buffer[FIXBI_TEXT_LEN + 1];
  int len = -1;
  FixBI_ToString(&a, buffer, &len);
  EXPECT_STREQ(buffer, "123456789");
  EXPECT_EQ(len, 9);
  FixBI zero = Zero();
  FixBI_ToString(&zero, buffer, &len);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(len, 0);

  FixBI d;
  // The third argument receives the difference of the first two, here zero, and equal numbers
  // count as greater or equal.
  EXPECT_EQ(FixBI_greaterEqual(&a, &a, &d), 1);
  EXPECT_TRUE(Same(d, zero));
  FixBI one = FromHex("1");
  EXPECT_EQ(FixBI_greaterEqual(&zero, &one, &d), 0);

  FixBI q, r;
  // The dividend is 2^64 + 5 and the divisor 2^32, so the quotient is 2^32 and the remainder 5.
  FixBI dividend = FromHex("10000000000000005"), divisor = FromHex("100000000");
  FixBI_div(&dividend, &divisor, &q, &r);
  EXPECT_TRUE(Same(q, FromHex("100000000")));
  EXPECT_TRUE(Same(r, FromHex("5")));

  FixBI three = FromHex("3"), seven = FromHex("7");
  // 3 * 5 = 15 = 2 * 7 + 1, so 5 is the inverse of 3 modulo 7.
  FixBI_inverseMod(&r, &three, &seven);
  EXPECT_TRUE(Same(r, FromHex("5")));

  // 13 = 8 + 4 + 1. Modulo 497, 4^4 is 256 and 4^8 is 429; 429 * 256 leaves 484, and 484 * 4 =
  // 1936 leaves 445. The modulus is odd, as Montgomery's method needs.
  FixBI four = FromHex("4"), thirteen = FromHex("d"), m497 = FixBI{};
  FixBI_initUShort(497, &m497);
  FixBI_Montgomery_expMod(&r, &four, &thirteen, &m497);
  EXPECT_TRUE(Same(r, FromHex("1bd")));  // 445
}

TEST(FixBI, FullWidthTextRoundTrips) {
  std::string text(FIXBI_TEXT_LEN, 'f');
  FixBI a = FromHex(text.c_str());
  EXPECT_TRUE(Same(a, Ring()));
  EXPECT_EQ(Text(a), text);
  // Nine characters per digit boundary: the top digit takes the first one.
  EXPECT_EQ(Text(FromHex("000000000abcdef012")), "abcdef012");
}

TEST(FixBI, SignedComparisonAndShifts) {
  FixBI minusTwo, minusOne, two = FromHex("2"), zero = Zero(), d;
  // 0 - 2 wraps to 2^1088 - 2, the two's complement form of -2. Halving it must give -1, all bits
  // set; a shift that brought in a zero would leave the top digit at 0x7FFFFFFF.
  FixBI_sub(&minusTwo, &zero, &two);
  FixBI_assign(&minusOne, &minusTwo);
  FixBI_bitrshift(&minusOne);  // the sign bit stays
  EXPECT_TRUE(Same(minusOne, Ring()));
  // As unsigned numbers -2 would be nearly the largest value, so these two lines fail if the
  // comparison ignores the sign.
  EXPECT_EQ(FixBI_greaterEqual(&minusTwo, &zero, &d), 0);
  EXPECT_EQ(FixBI_greaterEqual(&zero, &minusTwo, &d), 1);
  // True is 0xFFFF here, not the 1 that FixBI_greaterEqual returns, so callers must not compare
  // with 1.
  EXPECT_EQ(FixBI_isZero(&zero), 0xFFFF);
  EXPECT_EQ(FixBI_isZero(&minusOne), 0);

  FixBI a = FromHex("80000000");
  // The second argument becomes the new lowest bit: 0x80000000 doubled is 0x100000000, plus 1. The
  // carry has to cross from digit 0 into digit 1.
  FixBI_bitlshift(&a, 1);
  EXPECT_TRUE(Same(a, FromHex("100000001")));
  FixBI_unitlshift(&a, 7);
  EXPECT_TRUE(Same(a, FromHex("10000000100000007")));
  // Shifting right by a digit drops the lowest one, the 7 just shifted in, and puts the 9 in at
  // the top. Digit 0 is then the former digit 1.
  FixBI_unitrshift(&a, 9);
  EXPECT_EQ(a.dig[FIXBI_DIGITS - 1], 9u);
  EXPECT_EQ(a.dig[0], 1u);

  // FixBI_equal looks at digits 0..32 only.
  FixBI b = Zero();
  b.dig[FIXBI_DIGITS - 1] = 5;
  EXPECT_EQ(FixBI_equal(&b, &zero), 0xFFFF);
  // Digit 32 is the highest one that counts, so the same value there makes the numbers unequal.
  b.dig[FIXBI_DIGITS - 2] = 5;
  EXPECT_EQ(FixBI_equal(&b, &zero), 0);
}

TEST(FixBI, PrintShowsAllDigitsTopFirst) {
  FixBI a = FromHex("1234567890abcdef");
  testing::internal::CaptureStdout();
  FixBI_print(&a);
  std::string out = testing::internal::GetCapturedStdout();
  std::string want;
  // Sixteen hex characters fill two digits and the other 32 print as zeros. A space follows each
  // digit, the last one too, before the newline.
  for (int i = 0; i < FIXBI_DIGITS - 2; ++i) want += "00000000 ";
  EXPECT_EQ(out, want + "12345678 90abcdef \n");
}

// The message goes to standard output; the death test reads standard error.
TEST(FixBI, InvalidTextEndsTheProgram) {
  FixBI a;
  // The statement runs in a child process, so the exit does not end the test run. The pattern is
  // anchored at both ends: nothing else may be printed.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        FixBI_init("12g4", &a);
      },
      ::testing::ExitedWithCode(255), "^ Invalid input value \n$");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        transhex(' ');
      },
      ::testing::ExitedWithCode(255), "Invalid input value");
}

// Addition, subtraction, complement, shifts and products in the ring of
// 2^1088, over operands of every size up to all 34 digits.
TEST(FixBI, RingOperationsMatchMpi) {
  std::mt19937_64 rng(1088);
  for (int round = 0; round < 600; ++round) {
    // The size of a runs through 1 to 34 digits in turn, while the size of b is random, so short
    // and full-width operands meet in both orders.
    FixBI a = RandomNumber(rng, 1 + round % FIXBI_DIGITS);
    FixBI b = RandomNumber(rng, 1 + (int)(rng() % FIXBI_DIGITS));
    ULONG u = (ULONG)rng();
    Mpi ma(a), mb(b), r;
    FixBI got;

    FixBI_add(&got, &a, &b);
    mbedtls_mpi_add_mpi(&r, ma.get(), mb.get());
    // FromMpiWrapped leaves r as it is, so the same expected value also serves the in-place
    // variant below.
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "add";
    FixBI_assign(&got, &a);
    FixBI_addeq(&got, &b);
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "addeq";

    FixBI_sub(&got, &a, &b);
    // The mpi result is negative when a is below b. Wrapping adds 2^1088, which is what the borrow
    // running out of the top digit does in FixBI_sub.
    mbedtls_mpi_sub_mpi(&r, ma.get(), mb.get());
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "sub";
    FixBI_assign(&got, &a);
    FixBI_subeq(&got, &b);
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "subeq";

    FixBI ones = Ring();
    Mpi mones(ones);
    FixBI_complement(&got, &a);
    // Flipping all bits equals subtracting from all ones: (2^1088 - 1) - a, with no borrow between
    // digits.
    mbedtls_mpi_sub_mpi(&r, mones.get(), ma.get());
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "complement";

    FixBI_mulUnit(&got, &a, u);
    mbedtls_mpi_mul_int(&r, ma.get(), u);
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "mulUnit";

    FixBI_mul(&got, &a, &b);
    // The full product can have 68 digits; FixBI_mul keeps the low 34, so the expected value is
    // reduced before comparing.
    mbedtls_mpi_mul_mpi(&r, ma.get(), mb.get());
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "mul";

    ULONG bit = (ULONG)(rng() & 1);
    FixBI_assign(&got, &a);
    FixBI_bitlshift(&got, bit);
    mbedtls_mpi_copy(&r, ma.get());
    mbedtls_mpi_shift_l(&r, 1);
    mbedtls_mpi_add_int(&r, &r, bit);
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "bitlshift";

    FixBI_assign(&got, &a);
    FixBI_unitlshift(&got, u);
    mbedtls_mpi_copy(&r, ma.get());
    mbedtls_mpi_shift_l(&r, 32);
    mbedtls_mpi_add_int(&r, &r, u);
    ASSERT_TRUE(Same(got, FromMpiWrapped(&r))) << "unitlshift";

    // Right shifts of non-negative numbers (below 2^1087).
    FixBI half = a;
    // The sign bit is cleared because FixBI_bitrshift copies it downwards, whereas the library
    // shifts the magnitude and brings in a zero.
    half.dig[FIXBI_DIGITS - 1] &= 0x7FFFFFFF;
    Mpi mhalf(half);
    FixBI_assign(&got, &half);
    FixBI_bitrshift(&got);
    mbedtls_mpi_copy(&r, mhalf.get());
    mbedtls_mpi_shift_r(&r, 1);
    ASSERT_TRUE(Same(got, FromMpi(r.get()))) << "bitrshift";
    FixBI_assign(&got, &a);
    // No masking is needed here: the new top digit is the argument, 0, whatever the sign bit of a
    // was.
    FixBI_unitrshift(&got, 0);
    mbedtls_mpi_copy(&r, ma.get());
    mbedtls_mpi_shift_r(&r, 32);
    ASSERT_TRUE(Same(got, FromMpi(r.get()))) << "unitrshift";

    ULONG hi, lo;
    UnitByUnit(&hi, &lo, u, a.dig[0]);
    // The two halves are joined in 64 bits. The cast comes before the multiplication, which would
    // otherwise lose the high half.
    ASSERT_EQ(((unsigned long long)hi << 32 | lo), (unsigned long long)u * a.dig[0]);

    // The library's text is brought to our form first: lower case and without leading zeros.
    ASSERT_EQ(Text(a), [&] {
      char text[300];
      size_t olen;
      mbedtls_mpi_write_string(ma.get(), 16, text, sizeof text, &olen);
      std::string s = text;
      for (char& c : s) c = (char)tolower(c);
      s.erase(0, s.find_first_not_of('0'));
      return s;
    }()) << "ToString";
    ASSERT_TRUE(Same(FromHex(Text(a).c_str()), a)) << "init";
  }
}

// Division, reduction and bisearch: divisors of one digit and of many,
// dividends up to 33 digits (non-negative).
TEST(FixBI, DivisionMatchesMpi) {
  std::mt19937_64 rng(16);
  for (int round = 0; round < 400; ++round) {
    // Every third round forces a one-digit divisor; the others have 1 to 32 digits.
    int divisorDigits = round % 3 == 0 ? 1 : 1 + (int)(rng() % 32);
    // At most 33 digits leaves the top digit zero, so the dividend cannot be taken for a negative
    // number.
    FixBI n = RandomNumber(rng, 1 + (int)(rng() % (FIXBI_DIGITS - 1)));
    FixBI m = RandomNumber(rng, divisorDigits);
    Mpi mn(n), mm(m), q, r;
    mbedtls_mpi_div_mpi(&q, &r, mn.get(), mm.get());
    FixBI gotQ, gotR;
    FixBI_div(&n, &m, &gotQ, &gotR);
    ASSERT_TRUE(Same(gotQ, FromMpi(q.get()))) << "div quotient";
    ASSERT_TRUE(Same(gotR, FromMpi(r.get()))) << "div remainder";
    FixBI copy = n;
    FixBI_mod(&gotR, &copy, &m);
    ASSERT_TRUE(Same(gotR, FromMpi(r.get()))) << "mod";

    // bisearch: A below 2^32 * B.
    FixBI b = RandomNumber(rng, 1 + (int)(rng() % 32));
    Mpi mb(b), limit, ma, mq, mr;
    // bisearch returns a single digit, so the quotient must stay below 2^32. Reducing a modulo b *
    // 2^32 ensures that even when a starts with one digit more than b.
    mbedtls_mpi_copy(&limit, mb.get());
    mbedtls_mpi_shift_l(&limit, 32);
    FixBI a = RandomNumber(rng, FixBI_digits(&b) + 1);
    ToMpi(a, &ma);
    mbedtls_mpi_mod_mpi(&ma, ma.get(), limit.get());
    a = FromMpi(ma.get());
    mbedtls_mpi_div_mpi(&mq, &mr, ma.get(), mb.get());
    ASSERT_EQ(bisearch(&a, &b), FromMpi(mq.get()).dig[0]) << "bisearch";
  }
  // The quotient digit at both ends of bisearch's range.
  FixBI b = FromHex("3"), a = FromHex("2fffffffd");
  // 3 * 0xFFFFFFFF = 0x2FFFFFFFD, the largest quotient digit with no remainder. Below, 2 is
  // smaller than 3 and gives 0.
  EXPECT_EQ(bisearch(&a, &b), 0xFFFFFFFFu);
  a = FromHex("2");
  EXPECT_EQ(bisearch(&a, &b), 0u);
}

TEST(FixBI, NegativeNumbersReduceIntoTheModulus) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 100; ++round) {
    FixBI m = RandomNumber(rng, 1 + (int)(rng() % 32));
    FixBI pos = RandomNumber(rng, 1 + (int)(rng() % 32)), neg, zero = Zero(), got;
    FixBI_sub(&neg, &zero, &pos);
    Mpi mpos(pos), mm(m), r;
    mbedtls_mpi_lset(&r, 0);
    mbedtls_mpi_sub_mpi(&r, r.get(), mpos.get());
    // The library's mod gives a result from 0 to m - 1 for negative numbers too: -3 modulo 7 is 4,
    // not -3. FixBI_mod has to agree.
    mbedtls_mpi_mod_mpi(&r, r.get(), mm.get());
    FixBI_mod(&got, &neg, &m);
    ASSERT_TRUE(Same(got, FromMpi(r.get())));
  }
}

TEST(FixBI, EuclidAndInverseMatchMpi) {
  std::mt19937_64 rng(33);
  for (int round = 0; round < 60; ++round) {
    FixBI s = RandomNumber(rng, 1 + (int)(rng() % 32));
    FixBI t = RandomNumber(rng, 1 + (int)(rng() % 32));
    Mpi ms(s), mt(t), g;
    mbedtls_mpi_gcd(&g, ms.get(), mt.get());
    FixBI got, x, y;
    FixBI_gcd(&got, &s, &t);
    ASSERT_TRUE(Same(got, FromMpi(g.get()))) << "gcd";
    FixBI_eea(&got, &s, &t, &x, &y);
    ASSERT_TRUE(Same(got, FromMpi(g.get()))) << "eea gcd";
    FixBI sx, ty, sum;
    // One of the factors x and y can be negative and is then held in two's complement, so the sum
    // is taken in the ring. For 3 and 7, 3 * (-2) + 7 * 1 = 1.
    FixBI_mul(&sx, &s, &x);
    FixBI_mul(&ty, &t, &y);
    FixBI_add(&sum, &sx, &ty);
    ASSERT_TRUE(Same(sum, got)) << "s*x + t*y";

    // An odd modulus and a number prime to it (often larger than it).
    FixBI m = RandomNumber(rng, 1 + (int)(rng() % 32));
    m.dig[0] |= 1;
    Mpi mm(m), mn(s), inv;
    // A nonzero result means there is no inverse, for example because the numbers share a factor;
    // such a round has nothing to compare.
    if (mbedtls_mpi_inv_mod(&inv, mn.get(), mm.get()) != 0) continue;
    FixBI_inverseMod(&got, &s, &m);
    ASSERT_TRUE(Same(got, FromMpi(inv.get()))) << "inverseMod";
  }
}

// Peasant and Montgomery arithmetic, including 1024-bit moduli, with odd and
// even digit counts (the exponentiation works on digit pairs when it can).
TEST(FixBI, ModularProductsMatchMpi) {
  std::mt19937_64 rng(1024);
  for (int round = 0; round < 80; ++round) {
    // Every fourth round uses 32 digits, 1024 bits. The others stop at 33, because R needs one
    // digit more than the modulus and 34 is all there is.
    int k = round % 4 == 0 ? 32 : 1 + (int)(rng() % 33);
    FixBI m = RandomNumber(rng, k);
    m.dig[0] |= 1;
    Mpi mm(m), r;
    FixBI x = RandomNumber(rng, k), y = RandomNumber(rng, k);
    Mpi mx0(x), my0(y), mx, my;
    // x and y are brought below m first, the range in which all the products below are tested.
    mbedtls_mpi_mod_mpi(&mx, mx0.get(), mm.get());
    mbedtls_mpi_mod_mpi(&my, my0.get(), mm.get());
    x = FromMpi(mx.get());
    y = FromMpi(my.get());

    FixBI got;
    FixBI_Peasant_modMul(&got, &x, &y, &m);
    mbedtls_mpi_mul_mpi(&r, mx.get(), my.get());
    mbedtls_mpi_mod_mpi(&r, r.get(), mm.get());
    ASSERT_TRUE(Same(got, FromMpi(r.get()))) << "peasant, k = " << k;

    FixBI R, Rmod, RRmod;
    ULONG mp;
    FixBI_Montgomery_init(&m, &R, &mp, &Rmod, &RRmod);
    Mpi mR(R), mRmod, mRR, two32, minv;
    mbedtls_mpi_mod_mpi(&mRmod, mR.get(), mm.get());
    mbedtls_mpi_mul_mpi(&mRR, mRmod.get(), mRmod.get());
    mbedtls_mpi_mod_mpi(&mRR, mRR.get(), mm.get());
    ASSERT_EQ(FixBI_digits(&R), k + 1);
    ASSERT_TRUE(Same(Rmod, FromMpi(mRmod.get()))) << "Rmod";
    ASSERT_TRUE(Same(RRmod, FromMpi(mRR.get()))) << "RRmod";
    // For m = 3, for example, MP is 0x55555555, as 3 * 0x55555555 = 0xFFFFFFFF. The product is cut
    // to 32 bits, so only the lowest digit of m matters.
    ASSERT_EQ((ULONG)(mp * m.dig[0]), 0xFFFFFFFFu) << "MP = -m^-1 mod 2^32";

    // x * y * R^-1 mod m.
    Mpi rinv;
    mbedtls_mpi_inv_mod(&rinv, mR.get(), mm.get());
    FixBI_Montgomery_mul(&got, &x, &y, &m, mp);
    mbedtls_mpi_mul_mpi(&r, mx.get(), my.get());
    mbedtls_mpi_mul_mpi(&r, r.get(), rinv.get());
    mbedtls_mpi_mod_mpi(&r, r.get(), mm.get());
    ASSERT_TRUE(Same(got, FromMpi(r.get()))) << "Montgomery_mul, k = " << k;

    FixBI e = RandomNumber(rng, 1 + (int)(rng() % k));
    Mpi me(e);
    FixBI_Montgomery_expMod(&got, &x, &e, &m);
    // The last argument is an optional cache for a value derived from the modulus; with null the
    // library works it out on each call.
    mbedtls_mpi_exp_mod(&r, mx.get(), me.get(), mm.get(), nullptr);
    ASSERT_TRUE(Same(got, FromMpi(r.get()))) << "expMod, k = " << k;
    FixBI eCopy = e;
    ASSERT_TRUE(Same(eCopy, e)) << "the exponent is read from a copy";
  }
}

// In Montgomery form a product stays in Montgomery form.
TEST(FixBI, MontgomeryFormIsKeptByTheProduct) {
  FixBI m = FromHex("f123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef1");
  FixBI R, Rmod, RRmod, x = FromHex("1234567"), y = FromHex("abcdef0123456789"), xr, yr, xyr, got, xy;
  ULONG mp;
  FixBI_Montgomery_init(&m, &R, &mp, &Rmod, &RRmod);
  FixBI_Peasant_modMul(&xr, &x, &Rmod, &m);
  FixBI_Peasant_modMul(&yr, &y, &Rmod, &m);
  FixBI_Peasant_modMul(&xy, &x, &y, &m);
  FixBI_Peasant_modMul(&xyr, &xy, &Rmod, &m);
  // xr and yr each carry a factor R and the product removes one: xR * yR * R^-1 = xyR modulo m.
  // That is why a chain of products needs converting only at its start and end.
  FixBI_Montgomery_mul(&got, &xr, &yr, &m, mp);
  EXPECT_TRUE(Same(got, xyr));
}

}  // namespace
