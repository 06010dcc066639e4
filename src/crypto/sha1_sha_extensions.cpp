// SHA-1 on the SHA extensions of x86-64 processors: four steps per
// instruction (sha1rnds4), the message schedule by sha1msg1/sha1msg2, and
// the fifth chaining value carried by sha1nexte. The 20 groups of four steps
// are unrolled at compile time, because the round function is an immediate
// operand.
#include "crypto/sha1_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

namespace {

#define SHA1_TARGET __attribute__((target("sha,sse4.1")))

struct ShaState {
  __m128i abcd, e0, e1, msg[4];
};

// Group g: steps 4g .. 4g + 3 with the message words in msg[g % 4], and the
// schedule moved on for the groups ahead (g + 1 .. g + 3).
template <int G>
SHA1_TARGET inline void Group(ShaState& s) {
  __m128i& cur = (G % 2 == 0) ? s.e0 : s.e1;
  __m128i& other = (G % 2 == 0) ? s.e1 : s.e0;
  const __m128i& w = s.msg[G % 4];
  if constexpr (G == 0) {
    cur = _mm_add_epi32(cur, w);
  } else {
    cur = _mm_sha1nexte_epu32(cur, w);
  }
  other = s.abcd;
  if constexpr (G >= 3 && G <= 18) s.msg[(G + 1) % 4] = _mm_sha1msg2_epu32(s.msg[(G + 1) % 4], w);
  s.abcd = _mm_sha1rnds4_epu32(s.abcd, cur, G / 5);
  if constexpr (G >= 1 && G <= 16) s.msg[(G + 3) % 4] = _mm_sha1msg1_epu32(s.msg[(G + 3) % 4], w);
  if constexpr (G >= 2 && G <= 17) s.msg[(G + 2) % 4] = _mm_xor_si128(s.msg[(G + 2) % 4], w);
}

template <int... G>
SHA1_TARGET inline void AllGroups(ShaState& s, std::integer_sequence<int, G...>) {
  (Group<G>(s), ...);
}

SHA1_TARGET void Sha1BlocksSha(ULONG state[5], const UCHAR* blocks, size_t count) {
  // Big-endian words, first word in the highest lane.
  const __m128i kByteOrder = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
  ShaState s;
  s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  s.e0 = _mm_set_epi32((int)state[4], 0, 0, 0);
  for (size_t b = 0; b < count; ++b, blocks += 64) {
    __m128i abcdSaved = s.abcd, eSaved = s.e0;
    for (int i = 0; i < 4; ++i) {
      s.msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), kByteOrder);
    }
    AllGroups(s, std::make_integer_sequence<int, 20>());
    s.e0 = _mm_sha1nexte_epu32(s.e0, eSaved);
    s.abcd = _mm_add_epi32(s.abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(s.abcd, 0x1B));
  state[4] = (ULONG)_mm_extract_epi32(s.e0, 3);
}

bool HasShaExtensions() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  bool sha = ebx & (1u << 29);
  return ssse3 && sse41 && sha;
}

}  // namespace

SHA1_BLOCKS Sha1BlocksShaExtensions() {
  static const bool available = HasShaExtensions();
  return available ? &Sha1BlocksSha : nullptr;
}

#else

SHA1_BLOCKS Sha1BlocksShaExtensions() { return nullptr; }

#endif
