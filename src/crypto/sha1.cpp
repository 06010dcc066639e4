// SHA-1 as FIPS 180-1 gives it: the padding, and the portable block
// function. Its 80-word message schedule is kept as a ring of 16 words and
// the 80 steps are unrolled, which is what lets the compiler keep the
// working variables in registers.
#include "crypto/sha1.h"

#include <cstring>

#include "crypto/sha1_blocks.h"

namespace {

inline ULONG Rotl(ULONG x, int n) { return (x << n) | (x >> (32 - n)); }

// The round functions: choose, parity, majority.
inline ULONG f(ULONG x, ULONG y, ULONG z) { return z ^ (x & (y ^ z)); }
inline ULONG h(ULONG x, ULONG y, ULONG z) { return x ^ y ^ z; }
// (the two terms have no bit in common, so the sum is their union and can
// merge with the step's other additions)
inline ULONG g(ULONG x, ULONG y, ULONG z) { return (x & y) + (z & (x ^ y)); }

void initial_chaining_variables_160(ULONG state[5]) {
  state[0] = 0x67452301;
  state[1] = 0xEFCDAB89;
  state[2] = 0x98BADCFE;
  state[3] = 0x10325476;
  state[4] = 0xC3D2E1F0;
}

inline ULONG LoadBigEndian(const UCHAR* p) {
  ULONG v;
  memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// One 64-byte block.
void SHA_160_kernel(ULONG state[5], const UCHAR* block) {
  ULONG w[16];
  for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + 4 * i);
  ULONG a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

#define SHA1_W(t) (w[(t)&15] = Rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1))
#define SHA1_STEP(fn, k, wt, a, b, c, d, e)     \
  do {                                          \
    e += Rotl(a, 5) + fn(b, c, d) + (k) + (wt); \
    b = Rotl(b, 30);                            \
  } while (0)
#define SHA1_FIVE(fn, k, t0, W)               \
  SHA1_STEP(fn, k, W(t0 + 0), a, b, c, d, e); \
  SHA1_STEP(fn, k, W(t0 + 1), e, a, b, c, d); \
  SHA1_STEP(fn, k, W(t0 + 2), d, e, a, b, c); \
  SHA1_STEP(fn, k, W(t0 + 3), c, d, e, a, b); \
  SHA1_STEP(fn, k, W(t0 + 4), b, c, d, e, a)
#define SHA1_W0(t) w[t]

  SHA1_FIVE(f, 0x5A827999, 0, SHA1_W0);
  SHA1_FIVE(f, 0x5A827999, 5, SHA1_W0);
  SHA1_FIVE(f, 0x5A827999, 10, SHA1_W0);
  SHA1_STEP(f, 0x5A827999, w[15], a, b, c, d, e);
  SHA1_STEP(f, 0x5A827999, SHA1_W(16), e, a, b, c, d);
  SHA1_STEP(f, 0x5A827999, SHA1_W(17), d, e, a, b, c);
  SHA1_STEP(f, 0x5A827999, SHA1_W(18), c, d, e, a, b);
  SHA1_STEP(f, 0x5A827999, SHA1_W(19), b, c, d, e, a);
// Twenty steps of one round function on the scheduled words.
#define SHA1_TWENTY(fn, k, t0)       \
  SHA1_FIVE(fn, k, t0, SHA1_W);      \
  SHA1_FIVE(fn, k, t0 + 5, SHA1_W);  \
  SHA1_FIVE(fn, k, t0 + 10, SHA1_W); \
  SHA1_FIVE(fn, k, t0 + 15, SHA1_W)
  SHA1_TWENTY(h, 0x6ED9EBA1, 20);
  SHA1_TWENTY(g, 0x8F1BBCDC, 40);
  SHA1_TWENTY(h, 0xCA62C1D6, 60);

#undef SHA1_TWENTY
#undef SHA1_W0
#undef SHA1_FIVE
#undef SHA1_STEP
#undef SHA1_W

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

// The block function of this processor, chosen once.
SHA1_BLOCKS BlockFunction() {
  static const SHA1_BLOCKS chosen = Sha1BlocksShaExtensions() ? Sha1BlocksShaExtensions() : &Sha1BlocksPortable;
  return chosen;
}

}  // namespace

void Sha1BlocksPortable(ULONG state[5], const UCHAR* blocks, size_t count) {
  for (size_t i = 0; i < count; ++i) SHA_160_kernel(state, blocks + 64 * i);
}

void SHA_1(const UCHAR* string, size_t length, UCHAR hashValue[SHA1_DIGEST_LEN]) {
  ULONG state[5];
  initial_chaining_variables_160(state);
  SHA1_BLOCKS blocks = BlockFunction();
  size_t whole = length / 64;
  if (whole) blocks(state, string, whole);

  // The tail, a 1 bit, zeros and the 64-bit bit length: one or two blocks.
  UCHAR tail[128] = {};
  size_t rest = length % 64;
  if (rest) memcpy(tail, string + 64 * whole, rest);
  tail[rest] = 0x80;
  size_t tailLen = rest < 56 ? 64 : 128;
  unsigned long long bits = (unsigned long long)length * 8;
  for (int i = 0; i < 8; ++i) tail[tailLen - 1 - i] = (UCHAR)(bits >> (8 * i));
  blocks(state, tail, tailLen / 64);

  for (int i = 0; i < 5; ++i) {
    hashValue[4 * i] = (UCHAR)(state[i] >> 24);
    hashValue[4 * i + 1] = (UCHAR)(state[i] >> 16);
    hashValue[4 * i + 2] = (UCHAR)(state[i] >> 8);
    hashValue[4 * i + 3] = (UCHAR)state[i];
  }
}
