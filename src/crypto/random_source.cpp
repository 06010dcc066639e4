#include "crypto/random_source.h"

#include <cstring>

#include "crypto/seed_file.h"
#include "crypto/sha1.h"
#include "platform/platform.h"

namespace {

void Xor20(UCHAR* out, const UCHAR* a, const UCHAR* b) {
  for (int i = 0; i < SHA1_DIGEST_LEN; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace

bool SHA1_prng(UCHAR* random, size_t len, UCHAR seed[20]) {
  UCHAR v[SHA1_DIGEST_LEN], i[SHA1_DIGEST_LEN], x[SHA1_DIGEST_LEN], mix[SHA1_DIGEST_LEN];
  if (!PlatFreshRandom(v, sizeof v)) {
    memset(random, 0, len);
    return false;
  }
  SHA_1(seed, SHA1_DIGEST_LEN, i);
  size_t done = 0;
  while (done < len) {
    Xor20(mix, i, v);
    SHA_1(mix, SHA1_DIGEST_LEN, x);
    size_t take = len - done < SHA1_DIGEST_LEN ? len - done : SHA1_DIGEST_LEN;
    memcpy(random + done, x, take);
    done += take;
    Xor20(mix, x, i);
    SHA_1(mix, SHA1_DIGEST_LEN, v);
  }
  memcpy(seed, v, SHA1_DIGEST_LEN);
  memset(v, 0, sizeof v);
  memset(x, 0, sizeof x);
  memset(mix, 0, sizeof mix);
  return true;
}

bool prbg(FixBI* result, int bitlen) {
  FixBI_initzero(result);
  if (bitlen <= 0) return true;
  if (bitlen > FIXBI_DIGITS * 32) bitlen = FIXBI_DIGITS * 32;  // the whole number
  UCHAR buffer[FIXBI_DIGITS * 4];
  size_t n = (size_t)(bitlen + 7) / 8;
  UCHAR seed[SEED_LEN];
  get_seed(seed);
  bool drawn = SHA1_prng(buffer, n, seed) && put_seed(seed);
  memset(seed, 0, sizeof seed);
  if (drawn) {
    if (bitlen % 8) buffer[0] &= (UCHAR)((1u << (bitlen % 8)) - 1);
    FixBI_fromBigEndian(result, buffer, (int)n);
  }
  memset(buffer, 0, sizeof buffer);
  return drawn;
}
