// The key-and-certificate record: padding, the writer and the reader, and
// records whose lengths do not fit.
#include "crypto/key_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/credential_block.h"
#include "crypto/sha1.h"

namespace {

TEST(KeyRecord, PadLengthAndDigits) {
  // The pad length counts one byte less than what is appended: length + pad + 1 has to be a
  // multiple of the block size.
  EXPECT_EQ(checkPadLen(16, 5), 10);   // 5 + 10 + 1 = 16
  // With 15 bytes only the extra byte would fit and the pad length would be 0, so a whole block is
  // added. For 16-byte blocks the result therefore runs from 1 to 16.
  EXPECT_EQ(checkPadLen(16, 15), 16);  // 15 + 16 + 1 = 32
  EXPECT_EQ(checkPadLen(16, 14), 1);
  EXPECT_EQ(checkPadLen(16, 0), 15);
  // A block size of 0 gives 0, where a plain remainder would divide by zero.
  EXPECT_EQ(checkPadLen(0, 7), 0);
  // Zero still takes one digit, and 4294967295 is the largest 32-bit value, with ten.
  const std::pair<ULONG, int> digits[] = {{0, 1}, {9, 1}, {10, 2}, {837, 3}, {4096, 4}, {4294967295u, 10}};
  for (auto [value, n] : digits) EXPECT_EQ(DigitLength(value), n) << value;
}

// The writer takes the whole digest, while the AES calls and KeyRecordRead take only its last 16
// bytes, which key() points to. The pointer is valid only as long as the object lives.
struct RecordKey {
  UCHAR digest[20];
  const UCHAR* key() const { return digest + 4; }
};

RecordKey DefaultKey() {
  RecordKey k;
  std::string phrase = EthburnSettings()->PassPhrase;
  SHA_1(reinterpret_cast<UCHAR*>(phrase.data()), static_cast<ULONG>(phrase.size()), k.digest);
  return k;
}

TEST(KeyRecord, ComponentTextIsPaddedToBlocks) {
  RecordKey k = DefaultKey();
  mbedtls_aes_context enc, dec;
  mbedtls_aes_init(&enc);
  mbedtls_aes_init(&dec);
  mbedtls_aes_setkey_enc(&enc, k.key(), 128);
  mbedtls_aes_setkey_dec(&dec, k.key(), 128);
  struct Case {
    const char* text;
    const char* head;
    int pad;
  };
  // The three texts need 5 + 10 + 1 = 16, 15 + 16 + 1 = 32 and 14 + 1 + 1 = 16 bytes. The head is
  // that total in decimal with a line end, and it stays unencrypted.
  const Case cases[] = {{"ABCDE", "16\n", 10}, {"0123456789ABCDE", "32\n", 16}, {"0123456789ABCD", "16\n", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UCHAR buffer[64] = {};
    long length = 0;
    ASSERT_EQ(generateCipher(&enc, c.text, buffer, &length, sizeof buffer), STATUS_WORD_SUCCESS);
    size_t head = strlen(c.head);
    int total = static_cast<int>(strlen(c.text)) + c.pad + 1;
    ASSERT_EQ(length, static_cast<long>(head) + total);
    EXPECT_EQ(memcmp(buffer, c.head, head), 0);
    UCHAR iv[16];
    // The CBC call overwrites its IV, so each case works on a fresh copy and the settings stay as
    // they are.
    memcpy(iv, EthburnSettings()->CredentialIvRevF, 16);
    UCHAR plain[64];
    mbedtls_aes_crypt_cbc(&dec, MBEDTLS_AES_DECRYPT, total, iv, buffer + head, plain);
    EXPECT_EQ(memcmp(plain, c.text, strlen(c.text)), 0);
    // All bytes after the text hold the pad length, the last one included: "ABCDE" is followed by
    // eleven bytes of value 10.
    for (int j = static_cast<int>(strlen(c.text)); j < total; ++j) EXPECT_EQ(plain[j], c.pad) << j;
  }
  UCHAR small[20];
  long length = 0;
  // The text needs 3 + 32 = 35 bytes and only 20 are there. The length must stay 0, so that a
  // caller adding up lengths does not count a failed component.
  EXPECT_EQ(generateCipher(&enc, "0123456789ABCDE", small, &length, sizeof small), STATUS_WORD_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0);
  mbedtls_aes_free(&enc);
  mbedtls_aes_free(&dec);
}

// Eight components of different text lengths (they need not form a real key).
const char* const kComponents[KEY_RECORD_COMPONENTS] = {
    "C3A5F0E1D2B4968778695A4B3C2D1E0F00112233445566778899AABBCCDDEEFF"
    "C3A5F0E1D2B4968778695A4B3C2D1E0F00112233445566778899AABBCCDDEEFF"
    "C3A5F0E1D2B4968778695A4B3C2D1E0F00112233445566778899AABBCCDDEEFF"
    "C3A5F0E1D2B4968778695A4B3C2D1E0F00112233445566778899AABBCCDDEEFF",
    "010001",
    "7F",
    "0123456789ABCDEF0123456789ABCDEF",
    "0123456789ABCD",
    "FEDCBA98765432",
    "0A",
    "1234567890ABCDEF1234567890ABCDEF1234567890ABCDEF",
};

// Ties the library context to a scope. Do not copy a filled one: the copy would share the number
// buffers, and both destructors would free them.
struct Rsa {
  mbedtls_rsa_context ctx;
  Rsa() { KeyRecordRsaInit(&ctx); }
  ~Rsa() { mbedtls_rsa_free(&ctx); }
  // The order N, E, D, P, Q, DP, DQ, QP is that of kComponents, so one index k serves for both.
  mbedtls_mpi* part(int k) {
    mbedtls_mpi* parts[] = {&ctx.N, &ctx.E, &ctx.D, &ctx.P, &ctx.Q, &ctx.DP, &ctx.DQ, &ctx.QP};
    return parts[k];
  }
};

std::vector<UCHAR> Certificate() {
  std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES);
  // The pattern gives neighbouring bytes different values, so a shifted copy does not compare
  // equal. The four header bytes are set afterwards because the writer takes the certificate
  // length from them.
  for (size_t k = 0; k < cert.size(); ++k) cert[k] = static_cast<UCHAR>(k * 13);
  cert[0] = 0x30;
  cert[1] = 0x82;
  cert[2] = 0x03;  // 833 + 4 = 837 bytes
  cert[3] = 0x41;
  return cert;
}

std::vector<UCHAR> WrittenRecord() {
  Rsa rsa;
  for (int k = 0; k < KEY_RECORD_COMPONENTS; ++k) mbedtls_mpi_read_string(rsa.part(k), 16, kComponents[k]);
  std::vector<UCHAR> cert = Certificate();
  // Filled with 0xFF, so whatever lies behind the written record does not look like a further
  // length line.
  std::vector<UCHAR> sector(KEY_RECORD_SECTOR_BYTES, 0xFF);
  RecordKey k = DefaultKey();
  ULONG length = static_cast<ULONG>(sector.size());
  EXPECT_EQ(VdlOutCredential(&rsa.ctx, cert.data(), sector.data(), &length, k.digest), STATUS_WORD_SUCCESS);
  // The returned length has to go beyond the certificate, since the components follow it.
  EXPECT_GT(length, 837u);
  return sector;
}

TEST(KeyRecord, WrittenRecordParsesBackIntoTheSameComponents) {
  std::vector<UCHAR> sector = WrittenRecord();
  // The record opens with the certificate length in decimal and a line end, then the certificate
  // itself in plain form, 4 + 837 = 841 bytes in all.
  EXPECT_EQ(memcmp(sector.data(), "837\n", 4), 0);
  EXPECT_EQ(memcmp(sector.data() + 4, Certificate().data(), 837), 0);

  Rsa rsa;
  std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES);
  // No key is passed here: this reader works with the default pass phrase, the one WrittenRecord
  // used.
  ASSERT_EQ(VdlDecryptCredential(sector.data(), cert.data(), &rsa.ctx), STATUS_WORD_SUCCESS);
  EXPECT_EQ(memcmp(cert.data(), Certificate().data(), 837), 0);
  for (int k = 0; k < KEY_RECORD_COMPONENTS; ++k) {
    mbedtls_mpi expected;
    mbedtls_mpi_init(&expected);
    mbedtls_mpi_read_string(&expected, 16, kComponents[k]);
    // Compared as numbers and not as text, so leading zeros such as those in "010001" do not
    // matter.
    EXPECT_EQ(mbedtls_mpi_cmp_mpi(rsa.part(k), &expected), 0) << k;
    mbedtls_mpi_free(&expected);
  }
}

TEST(KeyRecord, RecordUnderAnotherKeyIsRejected) {
  Rsa rsa;
  for (int k = 0; k < KEY_RECORD_COMPONENTS; ++k) mbedtls_mpi_read_string(rsa.part(k), 16, kComponents[k]);
  std::vector<UCHAR> cert = Certificate();
  std::vector<UCHAR> sector(KEY_RECORD_SECTOR_BYTES);
  UCHAR digest[20];
  UCHAR text[] = "new-key";
  SHA_1(text, 7, digest);
  ULONG length = KEY_RECORD_SECTOR_BYTES;
  ASSERT_EQ(VdlOutCredential(&rsa.ctx, cert.data(), sector.data(), &length, digest), STATUS_WORD_SUCCESS);
  Rsa back;
  // A wrong key is noticed only through what the decrypted text looks like, so it is reported as
  // bad padding and has no status of its own.
  EXPECT_EQ(VdlDecryptCredential(sector.data(), cert.data(), &back.ctx), STATUS_WORD_BAD_PADDING);
  // The same bytes read well with the matching key, which shows that the record was whole and the
  // key alone caused the refusal. The output for the certificate length is optional and may be
  // null.
  EXPECT_EQ(KeyRecordRead(sector.data(), length, digest + 4, cert.data(), KEY_RECORD_CERT_BYTES, nullptr, &back.ctx),
            STATUS_WORD_SUCCESS);
}

// A record with one component put together by hand from its plain text.
std::vector<UCHAR> HandMadeRecord(const std::string& head, std::vector<UCHAR> plain) {
  RecordKey k = DefaultKey();
  mbedtls_aes_context enc;
  mbedtls_aes_init(&enc);
  mbedtls_aes_setkey_enc(&enc, k.key(), 128);
  UCHAR iv[16];
  memcpy(iv, EthburnSettings()->CredentialIvRevF, 16);
  // Encrypts in place, in the function's own copy of the text. CBC mode takes whole blocks only,
  // so plain must be a multiple of 16 bytes long.
  mbedtls_aes_crypt_cbc(&enc, MBEDTLS_AES_ENCRYPT, plain.size(), iv, plain.data(), plain.data());
  mbedtls_aes_free(&enc);
  std::vector<UCHAR> record(head.begin(), head.end());
  record.insert(record.end(), plain.begin(), plain.end());
  // Zero bytes fill the rest of the sector. Zero is no digit, so a reader that looks for another
  // length line there has to fail.
  record.resize(KEY_RECORD_SECTOR_BYTES);
  return record;
}

TEST(KeyRecord, BadPaddingAndLengthsThatDoNotFitAreRejected) {
  // A pad length can be 16 at most, so 17 must be refused before it is used to step back through
  // the text.
  std::vector<UCHAR> padded17(16, 17);
  // The last byte claims 13, which fits 2 + 13 + 1 = 16, but one byte in the middle is 12. Looking
  // at the last byte alone would accept it.
  std::vector<UCHAR> shortPad = {'7', 'F', 13, 13, 13, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  std::vector<UCHAR> good = {'7', 'F', 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  // The padding is correct here, so the refusal has to come from the conversion to a number.
  std::vector<UCHAR> notHex = {'X', 'Y', 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  struct Case {
    const char* name;
    std::vector<UCHAR> record;
  };
  // In "4\nCERT16\n" the certificate is the 4 bytes "CERT" and 16 is the length of the first
  // component. 304 is 19 whole blocks, so the block rule does not catch it and the buffer limit
  // must. "0000004" has a harmless value but too many digits.
  std::vector<Case> cases = {
      {"last byte 17", HandMadeRecord("4\nCERT16\n", padded17)},
      {"pad bytes differ", HandMadeRecord("4\nCERT16\n", shortPad)},
      {"not hexadecimal", HandMadeRecord("4\nCERT16\n", notHex)},
      {"certificate beyond its buffer", HandMadeRecord("2000\n", good)},
      {"certificate beyond the sector", HandMadeRecord("99999\n", good)},
      {"component beyond the work buffer", HandMadeRecord("4\nCERT304\n", good)},
      {"component beyond the sector", HandMadeRecord("4\nCERT4096\n", good)},
      {"component not whole blocks", HandMadeRecord("4\nCERT20\n", good)},
      {"component of no bytes", HandMadeRecord("4\nCERT0\n", good)},
      {"length without line end", HandMadeRecord("4 CERT16\n", good)},
      {"length too long", HandMadeRecord("0000004\nCERT16\n", good)},
      {"no length", HandMadeRecord("\nCERT16\n", good)},
      {"erased sector", std::vector<UCHAR>(KEY_RECORD_SECTOR_BYTES, 0xFF)},
  };
  for (Case& c : cases) {
    Rsa rsa;
    std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES);
    EXPECT_EQ(VdlDecryptCredential(c.record.data(), cert.data(), &rsa.ctx), STATUS_WORD_BAD_PADDING) << c.name;
  }
  // A good first component: the reader then fails on the missing second one.
  std::vector<UCHAR> one = HandMadeRecord("4\nCERT16\n", good);
  Rsa rsa;
  std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES);
  EXPECT_EQ(VdlDecryptCredential(one.data(), cert.data(), &rsa.ctx), STATUS_WORD_BAD_PADDING);
  // A failed read can leave components already loaded, so a caller must not use the context unless
  // the status is success.
  EXPECT_EQ(mbedtls_mpi_cmp_int(&rsa.ctx.N, 0x7F), 0);
}

TEST(KeyRecord, ReaderStaysInsideAShortRecord) {
  std::vector<UCHAR> sector = WrittenRecord();
  RecordKey k = DefaultKey();
  // The whole record is shorter than the sector; every cut before its end fails.
  for (ULONG cut : {0u, 3u, 4u, 840u, 900u, 1100u}) {
    // The copy holds exactly cut bytes, so a memory checker can notice a read past them. The
    // length line and certificate end at 841: 3 cuts the line itself, 840 loses the last
    // certificate byte, and 900 and 1100 fall inside the first component.
    std::vector<UCHAR> part(sector.begin(), sector.begin() + cut);
    Rsa rsa;
    std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES);
    EXPECT_EQ(KeyRecordRead(part.data(), cut, k.key(), cert.data(), KEY_RECORD_CERT_BYTES, nullptr, &rsa.ctx),
              STATUS_WORD_BAD_PADDING)
        << cut;
  }
}

TEST(KeyRecord, DamagedRecordsAreReadOrRejectedNeverOverrun) {
  const std::vector<UCHAR> good = WrittenRecord();
  // A fixed seed repeats the same damage in each run, so a round number printed on failure can be
  // reproduced.
  std::mt19937 random(16);
  for (int round = 0; round < 2000; ++round) {
    std::vector<UCHAR> record = good;
    // Damage the length lines most often: they steer the copies.
    int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k) {
      // Half of the changes fall in the first 8 bytes, which hold the certificate's length line;
      // the others are spread over the first 1400 bytes.
      size_t at = random() % 2 ? random() % 8 : random() % 1400;
      // Half of the new values are digits, so that many damaged lengths still parse and reach the
      // range checks with a wrong value.
      record[at] = random() % 2 ? static_cast<UCHAR>('0' + random() % 10) : static_cast<UCHAR>(random());
    }
    Rsa rsa;
    std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES);
    ULONG status = VdlDecryptCredential(record.data(), cert.data(), &rsa.ctx);
    // Both results are fine, since damage inside the certificate goes unnoticed. The point is that
    // the reader returns one of the two without leaving its buffers.
    ASSERT_TRUE(status == STATUS_WORD_SUCCESS || status == STATUS_WORD_BAD_PADDING) << round;
  }
}

TEST(KeyRecord, WriterRefusesWhatDoesNotFit) {
  Rsa rsa;
  for (int k = 0; k < KEY_RECORD_COMPONENTS; ++k) mbedtls_mpi_read_string(rsa.part(k), 16, kComponents[k]);
  RecordKey k = DefaultKey();
  std::vector<UCHAR> cert = Certificate();
  std::vector<UCHAR> out(KEY_RECORD_SECTOR_BYTES);
  ULONG length = 900;  // the certificate fits, the components do not
  // The certificate part takes 841 of the 900 bytes, and the 59 left cannot hold the 256 digits of
  // the first component.
  EXPECT_EQ(VdlOutCredential(&rsa.ctx, cert.data(), out.data(), &length, k.digest), STATUS_WORD_BUFFER_TOO_SMALL);

  cert[2] = 0xFF;  // a certificate length beyond its buffer
  length = KEY_RECORD_SECTOR_BYTES;
  // The length bytes now read 0xFF41 = 65345, so the writer has to compare the length with its
  // limit before it copies.
  EXPECT_EQ(VdlOutCredential(&rsa.ctx, cert.data(), out.data(), &length, k.digest), STATUS_WORD_BUFFER_TOO_SMALL);

  // Restores the valid length, so that the oversized component is the only reason left for a
  // refusal.
  cert = Certificate();
  mbedtls_mpi_read_string(rsa.part(2), 16, std::string(300, 'F').c_str());  // text beyond the work buffer
  length = KEY_RECORD_SECTOR_BYTES;
  // 300 digits need 300 + 3 + 1 = 304 bytes, the same size that the reader refuses above.
  EXPECT_EQ(VdlOutCredential(&rsa.ctx, cert.data(), out.data(), &length, k.digest), STATUS_WORD_BUFFER_TOO_SMALL);
}

}  // namespace
