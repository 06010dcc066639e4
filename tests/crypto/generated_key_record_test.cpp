// The key-and-certificate record of a generated key: written to its file,
// parsed back and decrypted with the crypto library's AES, and read by the
// record reader the flash flow uses.
#include "crypto/generated_key_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/certificate.h"
#include "crypto/certificate_template.h"
#include "crypto/key_record.h"
#include "crypto_test_util.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace {

// One encrypted number of the record. The plain text still has its padding, which Unpadded checks
// and removes.
struct Component {
  size_t length;      // the length line
  std::string plain;  // decrypted
};

// Splits a record: the certificate, then the eight components.
bool ParseRecord(const std::string& record, std::string* cert, std::vector<Component>* parts) {
  // The position moves through the whole record: each length is a decimal line, followed directly
  // by that many bytes. The components have no count of their own and simply run to the end of the
  // record.
  size_t at = 0;
  auto readLength = [&](size_t* value) {
    // A missing newline or an empty line is an error. The position moves on only after a length
    // has been read.
    size_t nl = record.find('\n', at);
    if (nl == std::string::npos || nl == at) return false;
    *value = std::stoul(record.substr(at, nl - at));
    at = nl + 1;
    return true;
  };
  size_t certLen;
  if (!readLength(&certLen) || at + certLen > record.size()) return false;
  *cert = record.substr(at, certLen);
  at += certLen;

  unsigned char digest[20];
  const char* phrase = EthburnSettings()->PassPhrase;
  mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(phrase), strlen(phrase), digest);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  // The AES-128 key is the last 16 of the digest's 20 bytes. The phrase is hashed without its
  // terminating zero.
  mbedtls_aes_setkey_dec(&aes, digest + 4, 128);
  while (at < record.size()) {
    Component c;
    // CBC works on whole blocks, so a length that is not a multiple of 16 is refused before
    // decrypting, as is one running past the record.
    if (!readLength(&c.length) || at + c.length > record.size() || c.length % 16) return false;
    unsigned char iv[16];
    // The library overwrites the IV while it decrypts. Each component was encrypted from the same
    // starting IV, so a fresh copy is made every time.
    memcpy(iv, EthburnSettings()->CredentialIvRevF, 16);
    c.plain.resize(c.length);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, c.length, iv,
                          reinterpret_cast<const unsigned char*>(record.data() + at),
                          reinterpret_cast<unsigned char*>(c.plain.data()));
    at += c.length;
    parts->push_back(c);
  }
  mbedtls_aes_free(&aes);
  return true;
}

// The text of a decrypted component when its padding is p + 1 bytes of p.
std::string Unpadded(const std::string& plain) {
  // The last byte p says that p + 1 bytes hold p, one more than in the usual PKCS#7 padding.
  // "10001" has 5 characters, so 11 bytes of value 10 fill the block.
  unsigned p = (unsigned char)plain.back();
  if (p < 1 || p > 16 || p + 1 > plain.size()) return "<bad pad>";
  for (size_t i = plain.size() - p - 1; i < plain.size(); ++i) {
    if ((unsigned char)plain[i] != p) return "<bad pad>";
  }
  return plain.substr(0, plain.size() - p - 1);
}

FixBI Hex(const char* text) {
  FixBI a;
  FixBI_init(text, &a);
  return a;
}

class GeneratedKeyRecord : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Must be declared after dir, whose path it uses. Members are destroyed in reverse order, so
  // this one goes before the folder does.
  testsupport::ScopedWorkingDir cwd{dir.path()};
  testsupport::ScopedFakeBackend clock;
};

// Component texts of 0, 1, 3, 5, 15, 16, 31 and 256 characters: the pad is 1 to 16
// bytes beyond the text and the length always a multiple of 16.
TEST_F(GeneratedKeyRecord, ComponentsArePaddedToWholeBlocks) {
  FBRSAPrivateKey pri;
  memset(&pri, 0, sizeof pri);
  // These numbers form no working RSA key; they are chosen for the length of their hex texts. Here
  // 256 characters take 16 bytes of value 15, 272 in all.
  pri.modulus = Hex(std::string(256, 'a').c_str());
  pri.publicExponent = Hex("10001");
  pri.privateExponent = Hex("123456789abcdef");
  pri.prime1 = Hex("123456789abcdef0");
  pri.prime2 = Hex("ca1");
  // Zero has an empty text, yet it still takes a full block: 16 bytes of value 15.
  FixBI_initzero(&pri.exponent1);
  pri.exponent2 = Hex("7");
  pri.coefficient = Hex("fffffffffffffffffffffffffffffff");
  UCHAR cert[CERT_TEMPLATE_LEN];
  memcpy(cert, kCertificateTemplate, sizeof cert);

  ASSERT_EQ(OutCertBinFile(&pri, cert, "xx.tmp"), 0u);
  std::string record = dir.Read("xx.tmp"), gotCert;
  std::vector<Component> parts;
  ASSERT_TRUE(ParseRecord(record, &gotCert, &parts));
  EXPECT_EQ(record.substr(0, 4), "837\n");
  EXPECT_EQ(gotCert, std::string(reinterpret_cast<char*>(cert), sizeof cert));
  ASSERT_EQ(parts.size(), 8u);
  struct Want {
    const char* text;
    size_t length;
    unsigned pad;
  };
  // In the order of the record, with null standing for the 256-character modulus. A text of 15
  // characters cannot end in its first block, since at least two pad bytes are needed; it gets 17
  // bytes of value 16 and becomes 32 long.
  const Want want[] = {{nullptr, 272, 15},
                       {"10001", 16, 10},
                       {"123456789abcdef", 32, 16},
                       {"123456789abcdef0", 32, 15},
                       {"ca1", 16, 12},
                       {"", 16, 15},
                       {"7", 16, 14},
                       {"fffffffffffffffffffffffffffffff", 48, 16}};
  for (size_t i = 0; i < 8; ++i) {
    std::string text = want[i].text ? want[i].text : std::string(256, 'a');
    EXPECT_EQ(parts[i].length, want[i].length) << "component " << i;
    EXPECT_EQ(Unpadded(parts[i].plain), text) << "component " << i;
    EXPECT_EQ((unsigned char)parts[i].plain.back(), want[i].pad) << "component " << i;
  }
}

TEST_F(GeneratedKeyRecord, GeneratedKeyParsesBackIntoTheSameComponents) {
  FBRSAPublicKey pub;
  FBRSAPrivateKey pri;
  testing::internal::CaptureStdout();
  ASSERT_EQ(KeyGen(&pub, &pri, 512), 0);
  testing::internal::GetCapturedStdout();
  UCHAR cert[CERT_TEMPLATE_LEN];
  ULONG len = sizeof cert;
  ASSERT_EQ(GenerateCertificate(&pri, cert, &len), 0u);
  dir.Write("xx.tmp", "an older record");
  // The old file is open to everyone. A mode given when opening applies only to files being
  // created, so the permission test below also covers narrowing an existing file.
  std::filesystem::permissions(dir.Path("xx.tmp"), std::filesystem::perms::all);
  ASSERT_EQ(OutCertBinFile(&pri, cert, "xx.tmp"), 0u);
  // It holds the private key: readable by its owner only.
  EXPECT_EQ(std::filesystem::status(dir.Path("xx.tmp")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  std::string record = dir.Read("xx.tmp"), gotCert;
  EXPECT_LE(record.size(), (size_t)KEY_RECORD_SECTOR_BYTES);
  std::vector<Component> parts;
  ASSERT_TRUE(ParseRecord(record, &gotCert, &parts));
  EXPECT_EQ(gotCert, std::string(reinterpret_cast<char*>(cert), sizeof cert));
  ASSERT_EQ(parts.size(), 8u);
  // The order must match the record's and that of the read array further down, because all three
  // are walked with one index.
  const FixBI* fields[] = {&pri.modulus, &pri.publicExponent, &pri.privateExponent, &pri.prime1,
                           &pri.prime2,  &pri.exponent1,      &pri.exponent2,       &pri.coefficient};
  for (size_t i = 0; i < 8; ++i) {
    // The library's radix-16 reader, as the record's reader uses it.
    cryptotest::Mpi value, expected(*fields[i]);
    ASSERT_EQ(mbedtls_mpi_read_string(&value, 16, Unpadded(parts[i].plain).c_str()), 0) << i;
    EXPECT_EQ(mbedtls_mpi_cmp_mpi(value.get(), expected.get()), 0) << "component " << i;
  }

  // The flash flow's reader takes the file as a sector.
  UCHAR sector[KEY_RECORD_SECTOR_BYTES] = {};
  // Relies on the record being no longer than a sector, as tested above. The bytes after it stay
  // zero, so the reader has to find the end of the record by itself.
  memcpy(sector, record.data(), record.size());
  UCHAR readCert[KEY_RECORD_CERT_BYTES];
  mbedtls_rsa_context rsa;
  // The context has to be set up before the reader fills in its numbers, and is freed once they
  // have been compared.
  KeyRecordRsaInit(&rsa);
  ASSERT_EQ(VdlDecryptCredential(sector, readCert, &rsa), STATUS_WORD_SUCCESS);
  EXPECT_EQ(memcmp(readCert, cert, sizeof cert), 0);
  const mbedtls_mpi* read[] = {&rsa.N, &rsa.E, &rsa.D, &rsa.P, &rsa.Q, &rsa.DP, &rsa.DQ, &rsa.QP};
  for (size_t i = 0; i < 8; ++i) {
    cryptotest::Mpi expected(*fields[i]);
    EXPECT_EQ(mbedtls_mpi_cmp_mpi(read[i], expected.get()), 0) << "component " << i;
  }
  mbedtls_rsa_free(&rsa);
}

TEST_F(GeneratedKeyRecord, FailuresLeaveNoFileBehind) {
  FBRSAPrivateKey pri;
  memset(&pri, 0, sizeof pri);
  UCHAR cert[CERT_TEMPLATE_LEN];
  memcpy(cert, kCertificateTemplate, sizeof cert);
  // The folder does not exist, so the file cannot be created; this has its own status, distinct
  // from that for a bad certificate.
  EXPECT_EQ(OutCertBinFile(&pri, cert, "no-such-folder/xx.tmp"), STATUS_WORD_CERT_FILE);

  // A certificate whose length field is beyond the sector.
  cert[2] = 0x10;
  // In a DER certificate of this size bytes 2 and 3 hold the length, so 0x10 in byte 2 claims at
  // least 0x1000 = 4096 bytes. The refusal must leave an existing file's content as it was.
  dir.Write("xx.tmp", "kept");
  EXPECT_EQ(OutCertBinFile(&pri, cert, "xx.tmp"), STATUS_WORD_FAILURE);
  EXPECT_EQ(dir.Read("xx.tmp"), "kept");
}

}  // namespace
