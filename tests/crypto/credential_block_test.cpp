// The credential block per revision: checksum, encryption, check, and a block
// made by an independent AES implementation.
#include "crypto/credential_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/inet_checksum.h"
#include "crypto_test_util.h"
#include "support/temp_dir.h"

namespace {

TEST(InetChecksum, FoldsLittleEndianWordsAndComplements) {
  struct Case {
    std::vector<UCHAR> bytes;
    USHORT expected;
  };
  const Case cases[] = {
      {{'a', 'b', 'c'}, 0x9D3B},                 // odd last byte counts as 0..255
      {std::vector<UCHAR>(34, 0), 0xFFFF},        // the credential block's span, all zero
      {{}, 0xFFFF},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},         // 0x1FFFE: the carry is added back
      {{0x01, 0x00, 0xFF, 0xFF}, 0xFFFE},         // 0x10000 folds to 1
  };
  for (const Case& c : cases) {
    // The length is passed separately, so the empty case must give 0xFFFF without any byte being
    // read; data() of an empty vector may be null. The size printed on failure is the same for the
    // two four-byte cases.
    EXPECT_EQ(inet_chksum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected) << c.bytes.size();
  }
  // chksum gives the sum before the complement: 0x6261 + 0x0063 = 0x62C4, and 0xFFFF - 0x62C4 =
  // 0x9D3B, the first case above.
  EXPECT_EQ(chksum("abc", 3), 0x62C4u);
}

// A settings sector whose credential block and the bytes around it are known.
std::vector<UCHAR> Sector() {
  std::vector<UCHAR> sector(4096);
  // The factor 7 is odd, so the pattern repeats only after 256 bytes and a byte written to the
  // wrong place shows up. Bytes 33 to 63 keep this pattern; bytes 0 to 32 are overwritten below.
  for (size_t k = 0; k < sector.size(); ++k) sector[k] = static_cast<UCHAR>(k * 7 + 3);
  memset(sector.data(), 0, 16);
  memcpy(sector.data(), "admin", 5);
  for (int k = 0; k < 16; ++k) sector[16 + k] = static_cast<UCHAR>(0xA0 + k);
  sector[32] = 0x12;  // the role: always stored as 0x7F
  return sector;
}

// Encrypts a sector under each cipher, checks it, decrypts it and compares all 4096 bytes. The
// result is not the input: role and checksum have been filled in, so the expected sector is
// patched before the comparison.
TEST(CredentialBlock, EachRevisionRoundTripsWithRole7FAndChecksum) {
  struct Case {
    CREDENTIAL_FORM form;
    const char* aesKey;
  };
  const Case cases[] = {{CredentialFormSettingsKey, nullptr},
                        {CredentialFormPassPhrase, nullptr},
                        {CredentialFormPassPhrase, "station-key"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    CREDENTIAL_CIPHER cipher;
    CredentialCipherForForm(c.form, c.aesKey, &cipher);
    std::vector<UCHAR> plain = Sector();
    std::vector<UCHAR> sector = plain;
    CredentialBlockEncrypt(sector.data(), &cipher);
    EXPECT_NE(memcmp(sector.data(), plain.data(), 64), 0);
    EXPECT_EQ(memcmp(sector.data() + 64, plain.data() + 64, 4096 - 64), 0) << "only the block is encrypted";
    // The check must leave the sector encrypted, since the decryption that follows works on the
    // same bytes.
    EXPECT_TRUE(CredentialBlockChecks(sector.data(), &cipher));

    ASSERT_TRUE(CredentialBlockDecrypt(sector.data(), &cipher));
    // The role has to be set before the sum is taken, because the checksum covers bytes 0 to 33
    // and the role is byte 32. The sum is then stored low byte first in bytes 34 and 35.
    plain[32] = 0x7F;
    USHORT sum = inet_chksum(plain.data(), 34);
    plain[34] = static_cast<UCHAR>(sum);
    plain[35] = static_cast<UCHAR>(sum >> 8);
    EXPECT_EQ(sector, plain);
  }
}

// With the plain form both calls succeed and change nothing: the role stays 0x12, and bytes 34 and
// 35 keep the fill pattern instead of a checksum.
TEST(CredentialBlock, RevisionAIsStoredPlainWithoutChecksum) {
  CREDENTIAL_CIPHER cipher;
  CredentialCipherForForm(CredentialFormPlain, nullptr, &cipher);
  std::vector<UCHAR> plain = Sector();
  std::vector<UCHAR> sector = plain;
  CredentialBlockEncrypt(sector.data(), &cipher);
  EXPECT_EQ(sector, plain);
  EXPECT_TRUE(CredentialBlockDecrypt(sector.data(), &cipher));
  EXPECT_EQ(sector, plain);
}

TEST(CredentialBlock, AnotherKeyFailsTheCheck) {
  CREDENTIAL_CIPHER withKey, byDefault, revB;
  CredentialCipherForForm(CredentialFormPassPhrase, "station-key", &withKey);
  CredentialCipherForForm(CredentialFormPassPhrase, nullptr, &byDefault);
  CredentialCipherForForm(CredentialFormSettingsKey, nullptr, &revB);
  std::vector<UCHAR> sector = Sector();
  CredentialBlockEncrypt(sector.data(), &withKey);
  EXPECT_FALSE(CredentialBlockChecks(sector.data(), &byDefault));
  EXPECT_FALSE(CredentialBlockChecks(sector.data(), &revB));
  // The right key still passes after two failed checks, so a failed check must not change the
  // sector either.
  EXPECT_TRUE(CredentialBlockChecks(sector.data(), &withKey));
}

TEST(CredentialBlock, PassPhraseTextIsTheRevisionFDefault) {
  CREDENTIAL_CIPHER byDefault, spelled;
  CredentialCipherForForm(CredentialFormPassPhrase, nullptr, &byDefault);
  const char* phrase = EthburnSettings()->PassPhrase;
  // The length excludes the terminating zero, which must not enter the key. The comparison below
  // covers the whole structure, so both ways of filling it must leave the same bytes everywhere,
  // padding included.
  CredentialCipherFromText(phrase, strlen(phrase), &spelled);
  EXPECT_EQ(memcmp(&byDefault, &spelled, sizeof byDefault), 0);
}

// ---- Against an independent implementation ----------------------------------

std::string Hex(const char* text) { return cryptotest::Hex(reinterpret_cast<const UCHAR*>(text), strlen(text)); }

// The first line of a command's output.
std::string Output(const std::string& command) {
  int status;
  std::string out = cryptotest::RunCommand(command, &status);
  // Without a newline find gives npos and the whole output is returned. The exit status is
  // dropped, so a caller has to judge the text itself, as the digest's length test does.
  return out.substr(0, out.find('\n'));
}

// The 64-byte block encrypted by openssl with the key and IV given in hex.
std::vector<UCHAR> OpensslEncrypt(const testsupport::TempDir& dir, const std::vector<UCHAR>& block,
                                  const std::string& keyHex, const std::string& ivHex) {
  std::string in = dir.Write("block.bin", std::string(block.begin(), block.end()));
  std::string out = dir.Path("block.enc");
  // -K and -iv take the raw key and IV, so openssl derives nothing and writes no salt. -nopad
  // keeps 64 bytes at 64; with padding the output would be 80.
  std::string command = "openssl enc -aes-128-cbc -nopad -K " + keyHex + " -iv " + ivHex + " -in " + in +
                        " -out " + out;
  // A failed run gives an empty vector, which callers notice by its size or by comparing it.
  if (std::system(command.c_str()) != 0) return {};
  std::string bytes = dir.Read("block.enc");
  return std::vector<UCHAR>(bytes.begin(), bytes.end());
}

// A plain block with role and checksum as the firmware expects them.
std::vector<UCHAR> PlainBlock() {
  std::vector<UCHAR> block = Sector();
  block.resize(64);
  block[32] = 0x7F;
  USHORT sum = inet_chksum(block.data(), 34);
  block[34] = static_cast<UCHAR>(sum);
  block[35] = static_cast<UCHAR>(sum >> 8);
  return block;
}

TEST(CredentialBlock, BlockEncryptedByOpensslDecryptsAndChecks) {
  if (!cryptotest::HaveTool("openssl")) GTEST_SKIP() << "openssl is not installed";
  testsupport::TempDir dir;
  const ETHBURN_SETTINGS* s = EthburnSettings();
  // Revision F: the key is bytes 4..19 of the pass phrase's SHA-1, also from openssl.
  std::string phrase = dir.Write("phrase.txt", s->PassPhrase);
  // With -r the digest comes first on the line, before the file name, so its 40 hex characters can
  // be cut out by position.
  std::string digest = Output("openssl dgst -sha1 -r " + phrase);
  ASSERT_GE(digest.size(), 40u);
  struct Case {
    CREDENTIAL_FORM form;
    std::string keyHex;
    std::string ivHex;
  };
  // Two hex characters make one byte: substr(8, 32) skips 4 bytes and takes 16, which are bytes 4
  // to 19 of the digest.
  const Case cases[] = {
      {CredentialFormSettingsKey, Hex(s->CredentialKey), Hex(s->CredentialIv)},
      {CredentialFormPassPhrase, digest.substr(8, 32), Hex(s->CredentialIvRevF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::vector<UCHAR> plain = PlainBlock();
    std::vector<UCHAR> block = OpensslEncrypt(dir, plain, c.keyHex, c.ivHex);
    // This must stop the test, because the decryption below works on 64 bytes of the vector.
    ASSERT_EQ(block.size(), 64u);
    CREDENTIAL_CIPHER cipher;
    CredentialCipherForForm(c.form, nullptr, &cipher);
    EXPECT_TRUE(CredentialBlockDecrypt(block.data(), &cipher));
    EXPECT_EQ(block, plain);

    // And the other way round: what we encrypt is what openssl makes.
    std::vector<UCHAR> ours = Sector();
    // The input still has role 0x12 and no checksum, while openssl gets the finished plain block.
    // Equal output therefore needs both to be filled in before encrypting.
    CredentialBlockEncrypt(ours.data(), &cipher);
    ours.resize(64);
    EXPECT_EQ(ours, OpensslEncrypt(dir, plain, c.keyHex, c.ivHex));
  }
}

}  // namespace
