// Fixed-size big integers: long division, reduction, Euclid, the modular
// inverse, peasant and Montgomery multiplication, and exponentiation.
//
// The loops run over the significant digits only (a number's upper digits
// are zero in every use), which gives the same results as running over all
// 34 digits at a fraction of the cost.
#include <array>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "crypto/fix_bigint.h"

typedef unsigned long long ULONGLONG;

namespace {

// out[0..n-1] = (b[0..n-1] * u) mod 2^(32n).
void MulUnitN(ULONG* out, const ULONG* b, ULONG u, int n) {
  ULONGLONG carry = 0;
  for (int i = 0; i < n; ++i) {
    carry += (ULONGLONG)b[i] * u;
    out[i] = (ULONG)carry;
    carry >>= 32;
  }
}

// a <= b over n digits, both non-negative.
bool LessEqualN(const ULONG* a, const ULONG* b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return true;
}

// a -= b over n digits; returns the borrow.
ULONG SubN(ULONG* a, const ULONG* b, int n) {
  ULONG borrow = 0;
  for (int i = 0; i < n; ++i) {
    ULONGLONG d = (ULONGLONG)a[i] - b[i] - borrow;
    a[i] = (ULONG)d;
    borrow = (ULONG)(d >> 63);
  }
  return borrow;
}

// k of a Montgomery modulus. R = 2^(32k) must fit in the number, so a
// modulus of all 34 digits (outside the contract) is taken as 33.
int MontgomeryDigits(const FixBI* modulus) {
  int k = FixBI_digits(modulus);
  return k < FIXBI_DIGITS ? k : FIXBI_DIGITS - 1;
}

bool IsNegative(const FixBI* a) { return (a->dig[FIXBI_DIGITS - 1] >> 31) != 0; }

// The width that holds every intermediate of a step against divisor B: its
// digits and one more (a partial remainder is below 2^32 * B).
int WorkDigits(const FixBI* B) {
  int n = FixBI_digits(B) + 1;
  return n > FIXBI_DIGITS ? FIXBI_DIGITS : n;
}

// bisearch over n-digit numbers.
ULONG BisearchN(const ULONG* A, const ULONG* B, int n) {
  ULONG product[FIXBI_DIGITS];
  ULONG lo = 0, hi = 0xFFFFFFFF;
  while (lo < hi) {
    ULONG mid = lo / 2 + hi / 2 + ((lo & hi) & 1);
    MulUnitN(product, B, mid, n);
    if (LessEqualN(product, A, n)) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  MulUnitN(product, B, lo, n);
  return LessEqualN(product, A, n) ? lo : lo - 1;
}

// The long division of a non-negative dividend: Q (when given) and R.
void LongDivision(const FixBI* dividend, const FixBI* divisor, FixBI* Q, FixBI* R) {
  int n = WorkDigits(divisor);
  ULONG rem[FIXBI_DIGITS + 1] = {};
  ULONG product[FIXBI_DIGITS];
  if (Q) FixBI_initzero(Q);
  for (int i = FixBI_digits(dividend) - 1; i >= 0; --i) {
    // R = R * 2^32 + digit; it stays below 2^32 * divisor.
    memmove(rem + 1, rem, (size_t)(n - 1) * sizeof(ULONG));
    rem[0] = dividend->dig[i];
    ULONG d = 0;
    if (LessEqualN(divisor->dig, rem, n)) {
      d = BisearchN(rem, divisor->dig, n);
      MulUnitN(product, divisor->dig, d, n);
      SubN(rem, product, n);
    }
    if (Q) FixBI_unitlshift(Q, d);
  }
  FixBI_initzero(R);
  memcpy(R->dig, rem, (size_t)n * sizeof(ULONG));
}

// Montgomery product over k digits: out = x * y * 2^(-32k) mod m, for
// x < 2^(32k) and y < m. One pass per digit of x (add y times the digit and
// m times u, then shift down a digit), both products in one sweep.
void MontgomeryMul32(ULONG* out, const ULONG* x, const ULONG* y, const ULONG* m, ULONG mp, int k) {
  ULONG t[FIXBI_DIGITS + 2] = {};
  if (k == 0) return;  // a zero modulus is outside the contract
  for (int i = 0; i < k; ++i) {
    ULONGLONG xi = x[i];
    ULONGLONG p1 = xi * y[0] + t[0];
    ULONG u = (ULONG)p1 * mp;
    ULONGLONG p2 = (ULONGLONG)u * m[0] + (ULONG)p1;
    ULONGLONG c1 = p1 >> 32, c2 = p2 >> 32;
    for (int j = 1; j < k; ++j) {
      p1 = xi * y[j] + t[j] + c1;
      c1 = p1 >> 32;
      p2 = (ULONGLONG)u * m[j] + (ULONG)p1 + c2;
      c2 = p2 >> 32;
      t[j - 1] = (ULONG)p2;
    }
    ULONGLONG s = (ULONGLONG)t[k] + c1 + c2;
    t[k - 1] = (ULONG)s;
    t[k] = (ULONG)(s >> 32);
  }
  if (t[k] || LessEqualN(m, t, k)) SubN(t, m, k);
  memcpy(out, t, (size_t)k * sizeof(ULONG));
}

// The exponentiation's inner loop works on pairs of digits: with k even,
// R = 2^(32k) = 2^(64 * k/2) and the Montgomery product over k/2 64-bit
// words is the same number as over k 32-bit digits (the quotient that makes
// the sum divisible by R is unique below R), at a quarter of the
// multiplications.
typedef unsigned __int128 ULONG128;
typedef unsigned long long WORD64;

template <int K>
void MontgomeryMul64Fixed(WORD64* out, const WORD64* x, const WORD64* y, const WORD64* m, WORD64 mp) {
  WORD64 t[K + 1] = {};
  for (int i = 0; i < K; ++i) {
    WORD64 xi = x[i];
    ULONG128 p1 = (ULONG128)xi * y[0] + t[0];
    WORD64 u = (WORD64)p1 * mp;
    ULONG128 p2 = (ULONG128)u * m[0] + (WORD64)p1;
    WORD64 c1 = (WORD64)(p1 >> 64), c2 = (WORD64)(p2 >> 64);
#pragma GCC unroll 16
    for (int j = 1; j < K; ++j) {
      p1 = (ULONG128)xi * y[j] + t[j] + c1;
      c1 = (WORD64)(p1 >> 64);
      p2 = (ULONG128)u * m[j] + (WORD64)p1 + c2;
      c2 = (WORD64)(p2 >> 64);
      t[j - 1] = (WORD64)p2;
    }
    ULONG128 s = (ULONG128)t[K] + c1 + c2;
    t[K - 1] = (WORD64)s;
    t[K] = (WORD64)(s >> 64);
  }
  bool subtract = t[K] != 0;
  if (!subtract) {
    subtract = true;  // equal counts as greater or equal
    for (int i = K - 1; i >= 0; --i) {
      if (t[i] != m[i]) {
        subtract = t[i] > m[i];
        break;
      }
    }
  }
  if (subtract) {
    WORD64 borrow = 0;
    for (int i = 0; i < K; ++i) {
      ULONG128 d = (ULONG128)t[i] - m[i] - borrow;
      t[i] = (WORD64)d;
      borrow = (WORD64)(d >> 64) & 1;
    }
  }
  for (int i = 0; i < K; ++i) out[i] = t[i];
}

typedef void (*MONT_MUL64)(WORD64*, const WORD64*, const WORD64*, const WORD64*, WORD64);

// Fixed sizes let the compiler unroll the loops; every size has its own.
template <int... K>
constexpr std::array<MONT_MUL64, sizeof...(K) + 1> MontMul64Table(std::integer_sequence<int, K...>) {
  return {nullptr, &MontgomeryMul64Fixed<K + 1>...};
}
constexpr auto kMontMul64 = MontMul64Table(std::make_integer_sequence<int, FIXBI_DIGITS / 2>());

void ToWords64(WORD64* out, const ULONG* d, int words) {
  for (int i = 0; i < words; ++i) out[i] = (WORD64)d[2 * i] | (WORD64)d[2 * i + 1] << 32;
}

void FromWords64(FixBI* result, const WORD64* w, int words) {
  FixBI_initzero(result);
  for (int i = 0; i < words; ++i) {
    result->dig[2 * i] = (ULONG)w[i];
    result->dig[2 * i + 1] = (ULONG)(w[i] >> 32);
  }
}

void MontgomeryMulPrepared(FixBI* result, const FixBI* x, const FixBI* y, const FixBI_MONTGOMERY* ctx) {
  ULONG out[FIXBI_DIGITS];
  MontgomeryMul32(out, x->dig, y->dig, ctx->modulus.dig, ctx->MP, ctx->k);
  FixBI_initzero(result);
  memcpy(result->dig, out, (size_t)ctx->k * sizeof(ULONG));
}

// The 4-bit fixed window over the exponent, most significant nibble first:
// four squarings per nibble, then the product with table[nibble] when the
// nibble is not zero. Leading nibbles are skipped while the top digit's top
// byte is zero, so at most one zero nibble leads (it only squares the one).
template <typename Square, typename MultiplyBy>
void WindowWalk(const FixBI* exponent, Square square, MultiplyBy multiplyBy) {
  int top = FixBI_digits(exponent) - 1;
  if (top < 0) return;
  ULONG word = exponent->dig[top];
  int nibbles = 8;
  while (nibbles > 2 && (word & 0xFF000000) == 0) {
    word <<= 4;
    --nibbles;
  }
  for (int i = top; i >= 0; --i) {
    if (i < top) {
      word = exponent->dig[i];
      nibbles = 8;
    }
    for (; nibbles > 0; --nibbles, word <<= 4) {
      for (int s = 0; s < 4; ++s) square();
      ULONG b = word >> 28;
      if (b) multiplyBy(b);
    }
  }
}

// The window exponentiation over 64-bit words (k even).
void ExpModWords64(FixBI* result, const FixBI* num, const FixBI* exponent, const FixBI_MONTGOMERY* ctx) {
  const int K = ctx->k / 2;
  MONT_MUL64 mul = kMontMul64[K];
  // -m^-1 mod 2^64 from -m^-1 mod 2^32 by one Newton step.
  WORD64 m[FIXBI_DIGITS / 2] = {}, table[16][FIXBI_DIGITS / 2], acc[FIXBI_DIGITS / 2] = {}, w[FIXBI_DIGITS / 2] = {};
  ToWords64(m, ctx->modulus.dig, K);
  WORD64 inv = (WORD64)(ULONG)(0u - ctx->MP);
  inv *= 2 - m[0] * inv;
  WORD64 mp = 0 - inv;

  ToWords64(acc, ctx->Rmod.dig, K);
  ToWords64(w, num->dig, K);
  WORD64 rr[FIXBI_DIGITS / 2] = {};
  ToWords64(rr, ctx->RRmod.dig, K);
  mul(table[1], w, rr, m, mp);
  for (int j = 2; j < 16; ++j) mul(table[j], table[j - 1], table[1], m, mp);

  WindowWalk(
      exponent, [&] { mul(acc, acc, acc, m, mp); }, [&](ULONG b) { mul(acc, acc, table[b], m, mp); });
  WORD64 one[FIXBI_DIGITS / 2] = {1};
  mul(w, acc, one, m, mp);
  FromWords64(result, w, K);
  memset(table, 0, sizeof table);
  memset(acc, 0, sizeof acc);
}

}  // namespace

ULONG bisearch(const FixBI* A, const FixBI* B) { return BisearchN(A->dig, B->dig, WorkDigits(B)); }

void FixBI_div(const FixBI* dividend, const FixBI* divisor, FixBI* Q, FixBI* R) {
  LongDivision(dividend, divisor, Q, R);
}

void FixBI_mod(FixBI* result, FixBI* num, const FixBI* modulus) {
  if (IsNegative(num)) {
    // Raise num by q * modulus, q = floor(-num / modulus) + 1.
    FixBI t, q, r, one, lift;
    FixBI_complement(&t, num);
    FixBI_initUShort(1, &one);
    FixBI_addeq(&t, &one);
    LongDivision(&t, modulus, &q, &r);
    FixBI_addeq(&q, &one);
    FixBI_mul(&lift, &q, modulus);
    FixBI_addeq(num, &lift);
  }
  LongDivision(num, modulus, nullptr, result);
}

void FixBI_gcd(FixBI* gcd, const FixBI* s, const FixBI* t) {
  FixBI a, b, r, diff;
  if (FixBI_greaterEqual(s, t, &diff)) {
    FixBI_assign(&a, s);
    FixBI_assign(&b, t);
  } else {
    FixBI_assign(&a, t);
    FixBI_assign(&b, s);
  }
  while (!FixBI_isZero(&b)) {
    FixBI_mod(&r, &a, &b);
    FixBI_assign(&a, &b);
    FixBI_assign(&b, &r);
  }
  FixBI_assign(gcd, &a);
}

void FixBI_eea(FixBI* gcd, const FixBI* s, const FixBI* t, FixBI* x, FixBI* y) {
  FixBI r0, r1, x0, x1, y0, y1, q, r, qx;
  FixBI_assign(&r0, s);
  FixBI_assign(&r1, t);
  FixBI_initUShort(1, &x0);
  FixBI_initzero(&y0);
  FixBI_initzero(&x1);
  FixBI_initUShort(1, &y1);
  while (!FixBI_isZero(&r1)) {
    LongDivision(&r0, &r1, &q, &r);
    FixBI_assign(&r0, &r1);
    FixBI_assign(&r1, &r);
    FixBI_mul(&qx, &q, &x1);
    FixBI_subeq(&x0, &qx);  // x0 - q * x1, then the pair moves on
    FixBI next;
    FixBI_assign(&next, &x0);
    FixBI_assign(&x0, &x1);
    FixBI_assign(&x1, &next);
    FixBI_mul(&qx, &q, &y1);
    FixBI_subeq(&y0, &qx);
    FixBI_assign(&next, &y0);
    FixBI_assign(&y0, &y1);
    FixBI_assign(&y1, &next);
  }
  FixBI_assign(gcd, &r0);
  FixBI_assign(x, &x0);
  FixBI_assign(y, &y0);
}

void FixBI_inverseMod(FixBI* result, const FixBI* num, const FixBI* mod) {
  FixBI n, g, x, diff;
  FixBI_assign(&n, num);
  if (FixBI_greaterEqual(num, mod, &diff)) {
    FixBI copy;
    FixBI_assign(&copy, num);
    FixBI_mod(&n, &copy, mod);
  }
  FixBI_eea(&g, mod, &n, &x, result);
  FixBI zero;
  FixBI_initzero(&zero);
  if (FixBI_greaterEqual(&zero, result, &diff)) FixBI_addeq(result, mod);
}

namespace {

// Carry chains over 64-bit words (the processor's add and subtract with
// carry where the compiler offers them).
#if defined(__x86_64__)
inline unsigned char AddCarry(unsigned char c, WORD64 a, WORD64 b, WORD64* out) { return _addcarry_u64(c, a, b, out); }
inline unsigned char SubBorrow(unsigned char c, WORD64 a, WORD64 b, WORD64* out) {
  return _subborrow_u64(c, a, b, out);
}
#else
inline unsigned char AddCarry(unsigned char c, WORD64 a, WORD64 b, WORD64* out) {
  ULONG128 s = (ULONG128)a + b + c;
  *out = (WORD64)s;
  return (unsigned char)(s >> 64);
}
inline unsigned char SubBorrow(unsigned char c, WORD64 a, WORD64 b, WORD64* out) {
  ULONG128 d = (ULONG128)a - b - c;
  *out = (WORD64)d;
  return (unsigned char)((d >> 64) & 1);
}
#endif

// The peasant loop over W 64-bit words (pairs of digits) with room for
// twice the modulus; a fixed W lets the compiler unroll the carry chains.
template <int W>
void PeasantWords64(WORD64* acc, const WORD64* a, const FixBI* multiplier, const WORD64* m) {
  // acc -= m when acc >= m, without a branch on the comparison (half of the
  // steps subtract, in no pattern a predictor could follow): subtract, then
  // add m back when that borrowed.
  auto reduce = [&]() {
    unsigned char c = 0;
#pragma GCC unroll 17
    for (int i = 0; i < W; ++i) c = SubBorrow(c, acc[i], m[i], &acc[i]);
    WORD64 back = 0 - (WORD64)c;
    c = 0;
#pragma GCC unroll 17
    for (int i = 0; i < W; ++i) c = AddCarry(c, acc[i], m[i] & back, &acc[i]);
  };
  // Leading zero bits of the multiplier leave the result at 0; start at the
  // first set bit.
  bool started = false;
  for (int i = FixBI_digits(multiplier) - 1; i >= 0; --i) {
    ULONG word = multiplier->dig[i];
    for (int bit = 31; bit >= 0; --bit) {
      if (started) {
        unsigned char c = 0;
#pragma GCC unroll 17
        for (int j = 0; j < W; ++j) c = AddCarry(c, acc[j], acc[j], &acc[j]);
        reduce();
      }
      if ((word >> bit) & 1) {
        started = true;
        unsigned char c = 0;
#pragma GCC unroll 17
        for (int j = 0; j < W; ++j) c = AddCarry(c, acc[j], a[j], &acc[j]);
        reduce();
      }
    }
  }
}

typedef void (*PEASANT64)(WORD64*, const WORD64*, const FixBI*, const WORD64*);

template <int... W>
constexpr std::array<PEASANT64, sizeof...(W) + 1> PeasantTable(std::integer_sequence<int, W...>) {
  return {nullptr, &PeasantWords64<W + 1>...};
}
constexpr auto kPeasant64 = PeasantTable(std::make_integer_sequence<int, FIXBI_DIGITS / 2>());

}  // namespace

void FixBI_Peasant_modMul(FixBI* result, const FixBI* multiplicant, const FixBI* multiplier, const FixBI* modulus) {
  const int words = (WorkDigits(modulus) + 1) / 2;
  WORD64 acc[FIXBI_DIGITS / 2] = {}, m[FIXBI_DIGITS / 2] = {}, a[FIXBI_DIGITS / 2] = {};
  ToWords64(m, modulus->dig, words);
  ToWords64(a, multiplicant->dig, words);
  kPeasant64[words](acc, a, multiplier, m);
  FromWords64(result, acc, words);
}

void FixBI_Montgomery_init(const FixBI* modulus, FixBI* R, ULONG* pMP, FixBI* Rmod, FixBI* RRmod) {
  int k = MontgomeryDigits(modulus);
  FixBI_initzero(R);
  R->dig[k] = 1;
  FixBI copy;
  FixBI_assign(&copy, R);
  FixBI_mod(Rmod, &copy, modulus);
  FixBI_Peasant_modMul(RRmod, Rmod, Rmod, modulus);
  FixBI two32, inv, mp;
  FixBI_init("100000000", &two32);
  FixBI_inverseMod(&inv, modulus, &two32);
  FixBI_sub(&mp, &two32, &inv);
  *pMP = mp.dig[0];
}

void FixBI_Montgomery_prepare(FixBI_MONTGOMERY* ctx, const FixBI* modulus) {
  FixBI R;
  FixBI_assign(&ctx->modulus, modulus);
  ctx->k = MontgomeryDigits(modulus);
  FixBI_Montgomery_init(modulus, &R, &ctx->MP, &ctx->Rmod, &ctx->RRmod);
}

void FixBI_Montgomery_mul(FixBI* result, const FixBI* x, const FixBI* y, const FixBI* modulus, ULONG MP) {
  int k = MontgomeryDigits(modulus);
  ULONG out[FIXBI_DIGITS];
  MontgomeryMul32(out, x->dig, y->dig, modulus->dig, MP, k);
  FixBI_initzero(result);
  memcpy(result->dig, out, (size_t)k * sizeof(ULONG));
}

void FixBI_Montgomery_expModPrepared(FixBI* result, const FixBI* num, const FixBI* exponent,
                                     const FixBI_MONTGOMERY* ctx) {
  if (ctx->k > 0 && ctx->k % 2 == 0) {
    ExpModWords64(result, num, exponent, ctx);
    return;
  }
  FixBI table[16];
  FixBI acc;
  FixBI_assign(&acc, &ctx->Rmod);
  MontgomeryMulPrepared(&table[1], num, &ctx->RRmod, ctx);
  for (int j = 2; j < 16; ++j) MontgomeryMulPrepared(&table[j], &table[j - 1], &table[1], ctx);

  FixBI e;
  FixBI_assign(&e, exponent);  // the caller's exponent stays as it is
  WindowWalk(
      &e, [&] { MontgomeryMulPrepared(&acc, &acc, &acc, ctx); },
      [&](ULONG b) { MontgomeryMulPrepared(&acc, &acc, &table[b], ctx); });
  FixBI one;
  FixBI_init("1", &one);
  MontgomeryMulPrepared(result, &acc, &one, ctx);
}

void FixBI_Montgomery_expMod(FixBI* result, const FixBI* num, const FixBI* exponent, const FixBI* modulus) {
  FixBI_MONTGOMERY ctx;
  FixBI_Montgomery_prepare(&ctx, modulus);
  FixBI_Montgomery_expModPrepared(result, num, exponent, &ctx);
}
