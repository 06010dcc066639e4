// The device certificate: the template's layout, the replaced fields, and
// acceptance by standard tools and the crypto library's X.509 parser.
#include "crypto/certificate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/certificate_template.h"
#include "crypto/rsa_key_pair.h"
#include "crypto/sha1.h"
#include "crypto_test_util.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace {

using cryptotest::Hex;
using cryptotest::Mpi;

// Two 512-bit primes of an earlier key generation (the key generator's own
// tests make new ones).
const char kPrime1[] =
    "f26796766ad2ddc0bb5e45f3536b55b751884c29ca7fc0c7c824e34100d9c0b198e566992ddb3479709d53c9df0663017fe61d95efd7063dfe"
    "a3dc6038a9f7f9";
const char kPrime2[] =
    "f70b00784b33db3796efa9e6e1c92cd4b99c83a7ea62b1a17764c0e9024a236f4393622a31cfcd879bbde747b8a5f54f7fc380576033d92de3"
    "683869e6cf98ff";

// A key pair and its certificate, made in a fresh folder on a fixed clock.
class Certificate : public ::testing::Test {
 protected:
  void SetUp() override {
    FixBI p, q;
    FixBI_init(kPrime1, &p);
    FixBI_init(kPrime2, &q);
    set_RSAKeyPair(&pub, &pri, &p, &q);
    ULONG len = sizeof cert;
    ASSERT_EQ(GenerateCertificate(&pri, cert, &len), 0u);
    ASSERT_EQ(len, (ULONG)CERT_TEMPLATE_LEN);
  }

  std::string WriteDer(const char* name, const UCHAR* bytes) {
    return dir.Write(name, std::string(reinterpret_cast<const char*>(bytes), CERT_TEMPLATE_LEN));
  }

  testsupport::TempDir dir;
  testsupport::ScopedWorkingDir cwd{dir.path()};
  testsupport::ScopedFakeBackend clock;
  FBRSAPublicKey pub;
  FBRSAPrivateKey pri;
  UCHAR cert[1024];
};

TEST(CertificateTemplate, HasTheLayoutOfTheDeviceCertificate) {
  const UCHAR* t = kCertificateTemplate;
  EXPECT_EQ(Hex(t, 4), "30820341");      // 833 bytes of content
  EXPECT_EQ(Hex(t + 4, 4), "308202aa");  // the signed part, 686 bytes with its header
  EXPECT_EQ(Hex(t + 13, 2), "0214");     // 20-byte serial
  EXPECT_EQ(Hex(t + 35, 15), "300d06092a864886f70d0101050500");
  EXPECT_EQ(Hex(t + 690, 15), "300d06092a864886f70d0101050500");
  EXPECT_EQ(Hex(t + 50, 3), "3081a1");   // issuer, 164 bytes
  EXPECT_EQ(Hex(t + 246, 3), "3081a1");  // subject, 164 bytes
  EXPECT_EQ(memcmp(t + 50, t + 246, 164), 0);
  EXPECT_EQ(Hex(t + 214, 2), "301e");        // validity, 32 bytes
  EXPECT_EQ(Hex(t + 410, 3), "30819f");      // public key info, 162 bytes
  EXPECT_EQ(Hex(t + 432, 3), "308189");      // RSA public key, 140 bytes
  EXPECT_EQ(Hex(t + 435, 4), "02818100");    // modulus
  EXPECT_EQ(Hex(t + 567, 5), "0203010001");  // 65537
  EXPECT_EQ(Hex(t + 572, 2), "a374");        // extensions, 118 bytes
  EXPECT_EQ(Hex(t + 666, 4), "04160414");    // key identifier value at 670
  EXPECT_EQ(Hex(t + 705, 4), "03818100");    // signature
}

TEST_F(Certificate, BufferTooSmallIsRefusedUntouched) {
  UCHAR small[CERT_TEMPLATE_LEN];
  memset(small, 0x5C, sizeof small);
  ULONG len = CERT_TEMPLATE_LEN - 1;
  EXPECT_EQ(GenerateCertificate(&pri, small, &len), STATUS_WORD_CERT_BUFFER);
  EXPECT_EQ(len, (ULONG)CERT_TEMPLATE_LEN - 1);
  for (UCHAR b : small) ASSERT_EQ(b, 0x5C);
}

TEST_F(Certificate, CarriesTheKeyAndKeepsTheTemplateElsewhere) {
  UCHAR n[128];
  FixBI_toBigEndian(&pri.modulus, n, sizeof n);
  EXPECT_EQ(memcmp(cert + CERT_MODULUS_OFFSET, n, sizeof n), 0);
  UCHAR id[20];
  mbedtls_sha1_ret(cert + CERT_PUBLIC_KEY_OFFSET, CERT_PUBLIC_KEY_LEN, id);
  EXPECT_EQ(memcmp(cert + CERT_KEY_ID_OFFSET, id, sizeof id), 0);
  EXPECT_EQ(cert[CERT_SERIAL_OFFSET] & 0xC0, 0x40);  // positive, and no leading zero byte
  for (int i = 0; i < CERT_TEMPLATE_LEN; ++i) {
    bool replaced = (i >= 15 && i < 35) || (i >= 439 && i < 567) || (i >= 670 && i < 690) || i >= 709;
    if (!replaced) {
      ASSERT_EQ(cert[i], kCertificateTemplate[i]) << "byte " << i;
    }
  }
}

TEST_F(Certificate, LibraryParsesAndVerifiesIt) {
  mbedtls_x509_crt crt;
  mbedtls_x509_crt_init(&crt);
  ASSERT_EQ(mbedtls_x509_crt_parse_der(&crt, cert, CERT_TEMPLATE_LEN), 0);
  EXPECT_EQ(crt.version, 3);
  EXPECT_EQ(crt.sig_md, MBEDTLS_MD_SHA1);
  ASSERT_EQ(mbedtls_pk_get_type(&crt.pk), MBEDTLS_PK_RSA);
  Mpi n(pri.modulus);
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(&mbedtls_pk_rsa(crt.pk)->N, n.get()), 0);
  EXPECT_EQ(crt.ca_istrue, 1);

  // The key's size and digest are those the firmware reads: allow them.
  const mbedtls_x509_crt_profile sha1Rsa1024 = {MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA1), 0xFFFFFFF, 0xFFFFFFF, 1024};
  uint32_t flags = 0;
  EXPECT_EQ(mbedtls_x509_crt_verify_with_profile(&crt, &crt, nullptr, &sha1Rsa1024, nullptr, &flags, nullptr, nullptr),
            0)
      << std::hex << flags;
  mbedtls_x509_crt_free(&crt);

  // A changed byte in the signed part breaks the signature.
  UCHAR forged[CERT_TEMPLATE_LEN];
  memcpy(forged, cert, sizeof forged);
  forged[200] ^= 1;  // inside the issuer's common name
  mbedtls_x509_crt_init(&crt);
  ASSERT_EQ(mbedtls_x509_crt_parse_der(&crt, forged, sizeof forged), 0);
  EXPECT_NE(mbedtls_x509_crt_verify_with_profile(&crt, &crt, nullptr, &sha1Rsa1024, nullptr, &flags, nullptr, nullptr),
            0);
  mbedtls_x509_crt_free(&crt);
}

TEST_F(Certificate, OpensslAcceptsAndVerifiesIt) {
  if (!cryptotest::HaveTool("openssl")) GTEST_SKIP() << "openssl is not installed";
  std::string der = WriteDer("xx.cer", cert);
  int status;
  std::string text = cryptotest::RunCommand("openssl x509 -inform DER -noout -text -in " + der + " 2>&1", &status);
  ASSERT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Version: 3"), std::string::npos) << text;
  EXPECT_NE(text.find("CN = ETHBURN Test Device"), std::string::npos) << text;
  EXPECT_NE(text.find("Public-Key: (1024 bit)"), std::string::npos) << text;
  EXPECT_NE(text.find("sha1WithRSAEncryption"), std::string::npos) << text;
  std::string keyId;
  for (int i = 0; i < 20; ++i) keyId += (i ? ":" : "") + Hex(cert + CERT_KEY_ID_OFFSET + i, 1);
  for (char& c : keyId) c = (char)toupper(c);
  EXPECT_NE(text.find("X509v3 Subject Key Identifier: \n                " + keyId), std::string::npos) << text;

  std::string modulus = cryptotest::RunCommand("openssl x509 -inform DER -noout -modulus -in " + der, &status);
  char n[FIXBI_TEXT_LEN + 1];
  int len;
  FixBI_ToString(&pri.modulus, n, &len);
  std::string want = n;
  for (char& c : want) c = (char)toupper(c);
  EXPECT_EQ(modulus, "Modulus=" + want + "\n");

  // Self-signed: it verifies against itself, its own signature included
  // (-check_ss_sig). The auth level admits the 1024-bit key and SHA-1
  // digest the firmware reads.
  std::string pem = dir.Path("xx.pem");
  cryptotest::RunCommand("openssl x509 -inform DER -in " + der + " -out " + pem, &status);
  ASSERT_EQ(status, 0);
  std::string verify = cryptotest::RunCommand(
      "openssl verify -auth_level 0 -check_ss_sig -CAfile " + pem + " " + pem + " 2>&1", &status);
  EXPECT_EQ(status, 0) << verify;
  EXPECT_EQ(verify, pem + ": OK\n");

  UCHAR forged[CERT_TEMPLATE_LEN];
  memcpy(forged, cert, sizeof forged);
  forged[600] ^= 0x20;  // inside the Netscape comment
  std::string forgedDer = WriteDer("forged.cer", forged), forgedPem = dir.Path("forged.pem");
  cryptotest::RunCommand("openssl x509 -inform DER -in " + forgedDer + " -out " + forgedPem, &status);
  ASSERT_EQ(status, 0);
  cryptotest::RunCommand("openssl verify -auth_level 0 -check_ss_sig -CAfile " + forgedPem + " " + forgedPem + " 2>&1",
                         &status);
  EXPECT_NE(status, 0);
}

}  // namespace
