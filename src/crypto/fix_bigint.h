// Fixed-size big integers of the key generator: 34 digits of 32 bits, digit 0
// the least significant, arithmetic modulo 2^1088. Comparisons read a number
// as a two's-complement signed value (bit 31 of digit 33 is the sign). Every
// operation writes into a caller-supplied result; nothing is allocated and no
// operation reports overflow. Results may not alias inputs unless an
// operation says so (the "eq" forms update their first argument).
#pragma once

#include "core/types.h"

#define FIXBI_DIGITS 34
#define FIXBI_TEXT_LEN (FIXBI_DIGITS * 8)  // hex characters of a whole number

typedef struct _FixBI_tag {
  ULONG dig[FIXBI_DIGITS];
} FixBI, *PFixBI;

void FixBI_initzero(FixBI* data);
void FixBI_initUShort(USHORT num, FixBI* result);
// Value of a hexadecimal text (1 to 272 characters, either case). A character
// that is not a hexadecimal digit prints " Invalid input value \n" and ends
// the program with exit code 255.
void FixBI_init(const char* str, FixBI* result);
void FixBI_assign(FixBI* result, const FixBI* a);
void FixBI_complement(FixBI* result, const FixBI* a);
void FixBI_addeq(FixBI* result, const FixBI* a);
void FixBI_add(FixBI* result, const FixBI* a, const FixBI* b);
void FixBI_subeq(FixBI* result, const FixBI* a);
void FixBI_sub(FixBI* result, const FixBI* a, const FixBI* b);
// result = result * 2 + bit (bit is 0 or 1).
void FixBI_bitlshift(FixBI* result, ULONG bit);
// Arithmetic shift right by one bit.
void FixBI_bitrshift(FixBI* result);
// Up one digit: digit 0 = carry, old digit 33 dropped.
void FixBI_unitlshift(FixBI* result, ULONG carry);
// Down one digit: digit 33 = carry, old digit 0 dropped.
void FixBI_unitrshift(FixBI* result, ULONG carry);
void UnitByUnit(ULONG* high, ULONG* low, ULONG a, ULONG b);
void FixBI_mulUnit(FixBI* result, const FixBI* num, ULONG u);
void FixBI_mul(FixBI* result, const FixBI* A, const FixBI* B);
// difference = a - b; 1 when it is not negative, else 0.
int FixBI_greaterEqual(const FixBI* a, const FixBI* b, FixBI* difference);
// 0xFFFF when digits 0..32 are equal, else 0.
USHORT FixBI_equal(const FixBI* a, const FixBI* b);
USHORT FixBI_isZero(const FixBI* result);
// The largest d with d * B <= A (A, B not negative, A < 2^32 * B).
ULONG bisearch(const FixBI* A, const FixBI* B);
// Long division of non-negative numbers; divisor not zero.
void FixBI_div(const FixBI* dividend, const FixBI* divisor, FixBI* Q, FixBI* R);
// result = num mod modulus in 0 .. modulus - 1. A negative num is first made
// non-negative in place by adding a multiple of modulus.
void FixBI_mod(FixBI* result, FixBI* num, const FixBI* modulus);
void FixBI_gcd(FixBI* gcd, const FixBI* s, const FixBI* t);
// gcd = gcd(s, t) = s * x + t * y.
void FixBI_eea(FixBI* gcd, const FixBI* s, const FixBI* t, FixBI* x, FixBI* y);
// result = num^-1 mod mod, in 1 .. mod - 1.
void FixBI_inverseMod(FixBI* result, const FixBI* num, const FixBI* mod);
// result = multiplicant * multiplier mod modulus (multiplicant < modulus).
void FixBI_Peasant_modMul(FixBI* result, const FixBI* multiplicant, const FixBI* multiplier, const FixBI* modulus);
// Montgomery constants of an odd modulus with k significant digits:
// R = 2^(32k), Rmod = R mod modulus, RRmod = R^2 mod modulus,
// *pMP = -modulus^-1 mod 2^32.
void FixBI_Montgomery_init(const FixBI* modulus, FixBI* R, ULONG* pMP, FixBI* Rmod, FixBI* RRmod);
// result = x * y * R^-1 mod modulus (x, y < modulus).
void FixBI_Montgomery_mul(FixBI* result, const FixBI* x, const FixBI* y, const FixBI* modulus, ULONG MP);
// result = num^exponent mod modulus (odd modulus, exponent not zero), 4-bit
// fixed window.
void FixBI_Montgomery_expMod(FixBI* result, const FixBI* num, const FixBI* exponent, const FixBI* modulus);
// Lower-case hexadecimal text without leading zeros ("" for 0), zero-ended;
// buffer holds FIXBI_TEXT_LEN + 1 characters; *bufLen = the text's length.
void FixBI_ToString(const FixBI* num, char* buffer, int* bufLen);
// Console: "%08lx " for digit 33 down to digit 0, then "\n".
void FixBI_print(const FixBI* a);
// Value 0..15 of a hexadecimal character (see FixBI_init for others).
ULONG transhex(char character);

// Montgomery constants computed once for many exponentiations with one
// modulus (the prime test uses six bases per candidate).
typedef struct _FixBI_MONTGOMERY {
  FixBI modulus;
  FixBI Rmod;
  FixBI RRmod;
  ULONG MP;
  int k;  // significant digits of the modulus
} FixBI_MONTGOMERY;

void FixBI_Montgomery_prepare(FixBI_MONTGOMERY* ctx, const FixBI* modulus);
void FixBI_Montgomery_expModPrepared(FixBI* result, const FixBI* num, const FixBI* exponent,
                                     const FixBI_MONTGOMERY* ctx);
// Byte forms, most significant byte first: result = the len bytes (len up
// to 136); bytes = the low len bytes of num.
void FixBI_fromBigEndian(FixBI* result, const UCHAR* bytes, int len);
void FixBI_toBigEndian(const FixBI* num, UCHAR* bytes, int len);
// Significant digits of a non-negative number (0 for 0).
int FixBI_digits(const FixBI* a);
