// Fixed-size big integers: text conversion, addition, subtraction, shifts,
// multiplication and comparison.
#include "crypto/fix_bigint.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Implements the basic arithmetic and the text and byte conversions on 34-digit numbers. The
// adding and multiplying loops widen to 64 bits and pass the upper half to the next digit; what
// leaves digit 33 is dropped, which makes the results modulo 2^1088. Subtraction wraps in the same
// way, and the comparison reads the sign bit of that wrapped difference. The conversions reverse
// the order, since digit 0 is stored first while text and bytes start with the most significant
// part.
typedef unsigned long long ULONGLONG;

// Scans down from digit 33 to the first nonzero one. A negative number has its top bit set, so it
// gives 34.
int FixBI_digits(const FixBI* a) {
  int k = FIXBI_DIGITS;
  while (k > 0 && a->dig[k - 1] == 0) --k;
  return k;
}

void FixBI_initzero(FixBI* data) { memset(data->dig, 0, sizeof data->dig); }

void FixBI_initUShort(USHORT num, FixBI* result) {
  FixBI_initzero(result);
  result->dig[0] = num;
}

ULONG transhex(char character) {
  if (character >= '0' && character <= '9') return (ULONG)(character - '0');
  if (character >= 'a' && character <= 'f') return (ULONG)(character - 'a' + 10);
  if (character >= 'A' && character <= 'F') return (ULONG)(character - 'A' + 10);
  PlatPrintf(" Invalid input value \n");
  exit(255);
}

void FixBI_init(const char* str, FixBI* result) {
  FixBI_initzero(result);
  size_t n = strlen(str);
  // Eight characters per digit from the end of the text; characters beyond
  // the 34th digit would only carry out of the number, so they are dropped.
  size_t first = n > FIXBI_TEXT_LEN ? n - FIXBI_TEXT_LEN : 0;
  // With "123456789", k = 0 reads the last eight characters, 0x23456789, and k = 1 reads the
  // remaining "1". The test on begin keeps the unsigned subtraction from wrapping on such a short
  // leading group.
  for (size_t k = 0; 8 * k < n - first; ++k) {
    size_t end = n - 8 * k;
    size_t begin = end >= first + 8 ? end - 8 : first;
    ULONG digit = 0;
    for (size_t i = begin; i < end; ++i) digit = (digit << 4) | transhex(str[i]);
    result->dig[k] = digit;
  }
}

void FixBI_assign(FixBI* result, const FixBI* a) {
  if (result != a) memcpy(result->dig, a->dig, sizeof result->dig);
}

void FixBI_complement(FixBI* result, const FixBI* a) {
  for (int i = 0; i < FIXBI_DIGITS; ++i) result->dig[i] = ~a->dig[i];
}

// Each digit is read before the same digit is written, so result may be a or b; FixBI_addeq
// depends on this.
void FixBI_add(FixBI* result, const FixBI* a, const FixBI* b) {
  ULONGLONG carry = 0;
  for (int i = 0; i < FIXBI_DIGITS; ++i) {
    carry += (ULONGLONG)a->dig[i] + b->dig[i];
    result->dig[i] = (ULONG)carry;
    carry >>= 32;
  }
}

void FixBI_addeq(FixBI* result, const FixBI* a) { FixBI_add(result, result, a); }

void FixBI_sub(FixBI* result, const FixBI* a, const FixBI* b) {
  ULONG borrow = 0;
  for (int i = 0; i < FIXBI_DIGITS; ++i) {
    ULONGLONG d = (ULONGLONG)a->dig[i] - b->dig[i] - borrow;
    result->dig[i] = (ULONG)d;
    // A negative step wraps in 64 bits: 0 - 1 stores 0xFFFFFFFF and sets bit 63, which becomes the
    // borrow of 1.
    borrow = (ULONG)(d >> 63);
  }
}

void FixBI_subeq(FixBI* result, const FixBI* a) { FixBI_sub(result, result, a); }

void FixBI_bitlshift(FixBI* result, ULONG bit) {
  ULONG in = bit & 1;
  for (int i = 0; i < FIXBI_DIGITS; ++i) {
    // The top bit is saved before the shift loses it, and enters the next digit as its bit 0.
    ULONG out = result->dig[i] >> 31;
    result->dig[i] = (result->dig[i] << 1) | in;
    in = out;
  }
}

void FixBI_bitrshift(FixBI* result) {
  // Going upwards, digit i + 1 is still unshifted when its low bit is taken.
  for (int i = 0; i < FIXBI_DIGITS - 1; ++i) result->dig[i] = (result->dig[i] >> 1) | (result->dig[i + 1] << 31);
  // The signed cast repeats bit 31, so a negative number stays negative.
  result->dig[FIXBI_DIGITS - 1] = (ULONG)((LONG)result->dig[FIXBI_DIGITS - 1] >> 1);
}

void FixBI_unitlshift(FixBI* result, ULONG carry) {
  // The ranges overlap, which memcpy does not allow.
  memmove(result->dig + 1, result->dig, (FIXBI_DIGITS - 1) * sizeof(ULONG));
  result->dig[0] = carry;
}

void FixBI_unitrshift(FixBI* result, ULONG carry) {
  memmove(result->dig, result->dig + 1, (FIXBI_DIGITS - 1) * sizeof(ULONG));
  result->dig[FIXBI_DIGITS - 1] = carry;
}

void UnitByUnit(ULONG* high, ULONG* low, ULONG a, ULONG b) {
  ULONGLONG p = (ULONGLONG)a * b;
  *high = (ULONG)(p >> 32);
  *low = (ULONG)p;
}

void FixBI_mulUnit(FixBI* result, const FixBI* num, ULONG u) {
  ULONGLONG carry = 0;
  for (int i = 0; i < FIXBI_DIGITS; ++i) {
    // This cannot overflow: (2^32 - 1)^2 plus a carry of at most 2^32 - 1 stays below 2^64.
    carry += (ULONGLONG)num->dig[i] * u;
    result->dig[i] = (ULONG)carry;
    carry >>= 32;
  }
}

void FixBI_mul(FixBI* result, const FixBI* A, const FixBI* B) {
  // Schoolbook product modulo 2^1088: the same sum as shifting the result up
  // one digit per digit of B and adding A times that digit.
  ULONG out[FIXBI_DIGITS] = {};
  int na = FixBI_digits(A);
  int nb = FixBI_digits(B);
  for (int j = 0; j < nb; ++j) {
    ULONG bj = B->dig[j];
    if (bj == 0) continue;
    ULONGLONG carry = 0;
    for (int i = 0; i < na && i + j < FIXBI_DIGITS; ++i) {
      // Product, old digit and carry together reach at most 2^64 - 1, so they just fit.
      carry += (ULONGLONG)A->dig[i] * bj + out[i + j];
      out[i + j] = (ULONG)carry;
      carry >>= 32;
    }
    // Carries on past A's last digit until nothing is left. If the loop above stopped at digit 33,
    // na + j is already 34 or more and the carry is dropped.
    for (int i = na + j; carry && i < FIXBI_DIGITS; ++i) {
      carry += out[i];
      out[i] = (ULONG)carry;
      carry >>= 32;
    }
  }
  // Copying only at the end lets result be the same number as A or B.
  memcpy(result->dig, out, sizeof out);
}

// For 3 and 5 the difference wraps to -2, whose top bit is set, so the answer is 0. The sign is
// right only while the true difference fits the signed range, as it does for two non-negative
// numbers.
int FixBI_greaterEqual(const FixBI* a, const FixBI* b, FixBI* difference) {
  FixBI_sub(difference, a, b);
  return (difference->dig[FIXBI_DIGITS - 1] >> 31) ? 0 : 1;
}

USHORT FixBI_equal(const FixBI* a, const FixBI* b) {
  return memcmp(a->dig, b->dig, (FIXBI_DIGITS - 1) * sizeof(ULONG)) == 0 ? 0xFFFF : 0;
}

USHORT FixBI_isZero(const FixBI* result) { return FixBI_digits(result) == 0 ? 0xFFFF : 0; }

void FixBI_ToString(const FixBI* num, char* buffer, int* bufLen) {
  static const char kHex[] = "0123456789abcdef";
  char text[FIXBI_TEXT_LEN];
  for (int i = 0; i < FIXBI_DIGITS; ++i) {
    ULONG d = num->dig[FIXBI_DIGITS - 1 - i];
    // j = 0 takes bits 28..31 and j = 7 bits 0..3, so each digit gives eight characters, highest
    // first.
    for (int j = 0; j < 8; ++j) text[8 * i + j] = kHex[(d >> (28 - 4 * j)) & 0xF];
  }
  int skip = 0;
  while (skip < FIXBI_TEXT_LEN && text[skip] == '0') ++skip;
  // For zero, all 272 characters are skipped and only the terminator is written.
  int len = FIXBI_TEXT_LEN - skip;
  memcpy(buffer, text + skip, (size_t)len);
  buffer[len] = '\0';
  *bufLen = len;
}

void FixBI_print(const FixBI* a) {
  for (int i = FIXBI_DIGITS - 1; i >= 0; --i) PlatPrintf("%08lx ", (unsigned long)a->dig[i]);
  PlatPrintf("\n");
}

void FixBI_fromBigEndian(FixBI* result, const UCHAR* bytes, int len) {
  FixBI_initzero(result);
  if (len > FIXBI_DIGITS * 4) len = FIXBI_DIGITS * 4;
  // Counting from the last byte, 01 02 03 becomes digit 0 = 0x010203.
  for (int b = 0; b < len; ++b) result->dig[b / 4] |= (ULONG)bytes[len - 1 - b] << (8 * (b % 4));
}

void FixBI_toBigEndian(const FixBI* num, UCHAR* bytes, int len) {
  for (int b = 0; b < len; ++b) {
    // Positions beyond the number's 136 bytes become leading zeros; a shorter len keeps only the
    // low bytes.
    bytes[len - 1 - b] = b < FIXBI_DIGITS * 4 ? (UCHAR)(num->dig[b / 4] >> (8 * (b % 4))) : 0;
  }
}
