// SHA-1: the published vectors, the padding boundaries against sha1sum, and
// random lengths against the crypto library's digest.
#include "crypto/sha1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "crypto/sha1_blocks.h"
#include "crypto_test_util.h"
#include "support/temp_dir.h"

namespace {

using cryptotest::Hex;

std::string Digest(const std::string& data) {
  UCHAR out[SHA1_DIGEST_LEN];
  SHA_1(reinterpret_cast<const UCHAR*>(data.data()), data.size(), out);
  return Hex(out, sizeof out);
}

TEST(Sha1, PublishedVectors) {
  EXPECT_EQ(Digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Digest(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, ZeroBytesAreData) {
  EXPECT_NE(Digest(std::string("a\0b", 3)), Digest("a"));
  EXPECT_EQ(Digest(std::string(1, '\0')), "5ba93c9db0cff93f52b521d7420e43f6eda2784f");
}

// One and two padding blocks: the last length that leaves room for the
// bit count in the same block, the first that does not, and whole blocks.
TEST(Sha1, PaddingBoundariesMatchSha1sum) {
  if (!cryptotest::HaveTool("sha1sum")) GTEST_SKIP() << "sha1sum is not installed";
  testsupport::TempDir dir;
  for (size_t len : {55, 56, 63, 64, 65, 119, 120, 128}) {
    std::string data;
    for (size_t i = 0; i < len; ++i) data += static_cast<char>('A' + i % 26);
    std::string path = dir.Write("msg", data);
    int status;
    std::string out = cryptotest::RunCommand("sha1sum " + path, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Digest(data), out.substr(0, 40)) << len << " bytes";
  }
}

TEST(Sha1, RandomLengthsMatchTheLibrary) {
  std::mt19937_64 rng(18);
  std::string data(3000, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  for (size_t len = 0; len < data.size(); len += 1 + rng() % 97) {
    UCHAR ours[SHA1_DIGEST_LEN], theirs[SHA1_DIGEST_LEN];
    SHA_1(reinterpret_cast<const UCHAR*>(data.data()), len, ours);
    mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(data.data()), len, theirs);
    ASSERT_EQ(Hex(ours, 20), Hex(theirs, 20)) << len << " bytes";
  }
}

// Both block functions (the processor's SHA instructions where it has them)
// against the library's compression, block by block, on random data.
TEST(Sha1, BlockFunctionsMatchTheLibrary) {
  std::vector<std::pair<const char*, SHA1_BLOCKS>> functions = {{"portable", &Sha1BlocksPortable}};
  if (Sha1BlocksShaExtensions()) functions.push_back({"SHA extensions", Sha1BlocksShaExtensions()});
  std::mt19937_64 rng(160);
  std::vector<unsigned char> data(64 * 9);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  for (auto [name, blocks] : functions) {
    for (size_t count = 1; count <= 9; count += 4) {
      mbedtls_sha1_context ctx;
      mbedtls_sha1_init(&ctx);
      mbedtls_sha1_starts_ret(&ctx);
      for (size_t i = 0; i < count; ++i) mbedtls_internal_sha1_process(&ctx, data.data() + 64 * i);
      ULONG state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
      blocks(state, data.data(), count);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(state[i], ctx.state[i]) << name << ", " << count << " blocks";
      mbedtls_sha1_free(&ctx);
    }
  }
}

}  // namespace
