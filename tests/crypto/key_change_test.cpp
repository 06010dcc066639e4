// Key change computation: the registers of a new key, and
// both records re-encrypted only when they decrypt with the current key.
#include "crypto/key_change.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/credential_block.h"
#include "crypto/key_record.h"
#include "crypto/sha1.h"

namespace {

TEST(KeyChange, KeyRegistersHoldTheKeyAndItsLength) {
  KEY_REGISTER regs[KEY_CHANGE_REGISTERS];
  KeyChangeRegisters("abcde", 5, regs);  // a short key is zero-padded
  EXPECT_EQ(regs[0].Reg, 0x070);
  EXPECT_EQ(regs[0].Value, 0x64636261u);
  EXPECT_EQ(regs[1].Reg, 0x074);
  EXPECT_EQ(regs[1].Value, 0x00000065u);
  EXPECT_EQ(regs[3].Value, 0u);
  EXPECT_EQ(regs[4].Reg, 0x080);
  EXPECT_EQ(regs[4].Value, 0x054C4456u);  // "VDL", length 5
}

struct Records {
  std::vector<UCHAR> settings = std::vector<UCHAR>(KEY_CHANGE_SECTOR_BYTES);
  std::vector<UCHAR> record = std::vector<UCHAR>(KEY_CHANGE_SECTOR_BYTES, 0xEE);
};

// Hexadecimal text in the order LoadParts fills. The values form no working key (0x0B * 0x0C is
// not the modulus), so the code under test must carry them without checking how they relate.
const char* const kParts[KEY_RECORD_COMPONENTS] = {"C0FFEE0123456789", "010001", "7A7A", "0B", "0C", "0D", "0E", "0F"};

// The context must be initialised first, since each read writes into an existing number. The
// pointer order has to match kParts.
void LoadParts(mbedtls_rsa_context* rsa) {
  mbedtls_mpi* parts[] = {&rsa->N, &rsa->E, &rsa->D, &rsa->P, &rsa->Q, &rsa->DP, &rsa->DQ, &rsa->QP};
  for (int k = 0; k < KEY_RECORD_COMPONENTS; ++k) mbedtls_mpi_read_string(parts[k], 16, kParts[k]);
}

// A board as it leaves the factory: both records under the default pass
// phrase, or under the key text given.
Records FactoryRecords(const char* blockKey = nullptr, const char* recordKey = nullptr) {
  Records r;
  for (size_t k = 0; k < r.settings.size(); ++k) r.settings[k] = static_cast<UCHAR>(k * 3);
  // Exactly 16 bytes, "admin" and eleven zeros, replace the start of the pattern. This must come
  // before the encryption, which works on the buffer in place.
  memcpy(r.settings.data(), "admin\0\0\0\0\0\0\0\0\0\0\0", 16);
  CREDENTIAL_CIPHER cipher;
  CredentialCipherForForm(CredentialFormPassPhrase, blockKey, &cipher);
  CredentialBlockEncrypt(r.settings.data(), &cipher);

  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  LoadParts(&rsa);
  std::vector<UCHAR> cert(KEY_RECORD_CERT_BYTES, 0x5A);
  // Bytes 2 and 3 are a big-endian length that leaves out the 4 header bytes: 0x0020 = 32, and 32
  // + 4 = 36.
  cert[2] = 0x00;
  cert[3] = 0x20;  // 36 bytes
  std::string phrase = recordKey ? recordKey : EthburnSettings()->PassPhrase;
  UCHAR digest[20];
  SHA_1(reinterpret_cast<UCHAR*>(phrase.data()), static_cast<ULONG>(phrase.size()), digest);
  // Goes in as the room in the output buffer and comes back as the length of the record.
  ULONG length = KEY_CHANGE_SECTOR_BYTES;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function has
  // to return its records.
  EXPECT_EQ(VdlOutCredential(&rsa, cert.data(), r.record.data(), &length, digest), STATUS_WORD_SUCCESS);
  mbedtls_rsa_free(&rsa);
  return r;
}

TEST(KeyChange, BothRecordsAreReencryptedForTheNewKey) {
  Records before = FactoryRecords();
  Records after;
  const char* key = "NewKey-0001";
  ASSERT_EQ(KeyChangePrepare(before.settings.data(), before.record.data(), key, strlen(key), after.settings.data(),
                             after.record.data()),
            KEY_CHANGE_READY);
  // FactoryRecords uses no random input, so a second call yields the same bytes and can serve as
  // the reference.
  EXPECT_EQ(before.settings, FactoryRecords().settings) << "the inputs are not changed";

  CREDENTIAL_CIPHER byDefault, byNew;
  CredentialCipherFromText(nullptr, 0, &byDefault);
  CredentialCipherFromText(key, strlen(key), &byNew);
  EXPECT_FALSE(CredentialBlockChecks(after.settings.data(), &byDefault));
  EXPECT_TRUE(CredentialBlockChecks(after.settings.data(), &byNew));
  // Only the first 64 bytes may change; the settings behind them have to be copied over as they
  // were.
  EXPECT_EQ(std::vector<UCHAR>(after.settings.begin() + 64, after.settings.end()),
            std::vector<UCHAR>(before.settings.begin() + 64, before.settings.end()));

  UCHAR digest[20];
  SHA_1(reinterpret_cast<UCHAR*>(const_cast<char*>(key)), static_cast<ULONG>(strlen(key)), digest);
  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  UCHAR cert[KEY_RECORD_CERT_BYTES];
  ULONG certLen = 0;
  // The record key is the last 16 bytes of the 20-byte SHA-1 digest, hence digest + 4.
  EXPECT_EQ(KeyRecordRead(after.record.data(), KEY_CHANGE_SECTOR_BYTES, digest + 4, cert, sizeof cert, &certLen, &rsa),
            STATUS_WORD_SUCCESS);
  EXPECT_EQ(certLen, 36u);
  mbedtls_rsa_context expected;
  KeyRecordRsaInit(&expected);
  LoadParts(&expected);
  // The modulus is the first component and QP the last, so a match of both shows that the reader
  // kept its place through the whole record.
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(&rsa.N, &expected.N), 0);
  EXPECT_EQ(mbedtls_mpi_cmp_mpi(&rsa.QP, &expected.QP), 0);
  mbedtls_rsa_free(&rsa);
  mbedtls_rsa_free(&expected);
  EXPECT_EQ(after.record.back(), 0xEE) << "the rest of the sector is kept";
}

TEST(KeyChange, NothingIsMadeUnlessBothRecordsAreUnderTheCurrentKey) {
  struct Case {
    const char* name;
    Records records;
    KeyChangePrepareResult result;
  };
  // Output of a completed change to "k1". Fed in again below, neither of its records is under the
  // current key, and the expected result names the credential block, so that check takes
  // precedence over the one on the key record.
  Records twice;
  Records first = FactoryRecords();
  ASSERT_EQ(KeyChangePrepare(first.settings.data(), first.record.data(), "k1", 2, twice.settings.data(),
                             twice.record.data()),
            KEY_CHANGE_READY);
  Case cases[] = {
      {"credential block under another AESKEY", FactoryRecords("station-key"), KEY_CHANGE_CREDENTIAL_NOT_CURRENT},
      {"key record under another key", FactoryRecords(nullptr, "other"), KEY_CHANGE_RECORD_NOT_CURRENT},
      {"a second key change", twice, KEY_CHANGE_CREDENTIAL_NOT_CURRENT},
  };
  for (Case& c : cases) {
    Records out;
    EXPECT_EQ(KeyChangePrepare(c.records.settings.data(), c.records.record.data(), "k2", 2, out.settings.data(),
                               out.record.data()),
              c.result)
        << c.name;
  }
}

// Once the key is burned, a change cut short between its two sector writes
// is finished: the record still under the current key is re-encrypted, the
// one under the new key kept as it is. Before the burn both must be current.
TEST(KeyChange, AfterTheBurnARecordUnderTheNewKeyIsKept) {
  Records before = FactoryRecords();
  Records after;
  ASSERT_EQ(KeyChangePrepare(before.settings.data(), before.record.data(), "k1", 2, after.settings.data(),
                             after.record.data()),
            KEY_CHANGE_READY);
  struct Case {
    const char* name;
    const Records& settingsFrom;
    const Records& recordFrom;
    KeyChangePrepareResult result;
    bool settings, record;  // rewritten
  };
  const Case cases[] = {
      {"nothing rewritten yet", before, before, KEY_CHANGE_READY, true, true},
      {"settings sector rewritten", after, before, KEY_CHANGE_READY, false, true},
      {"both rewritten", after, after, KEY_CHANGE_ALREADY_DONE, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records out;
    KEY_CHANGE_REWRITES rewrites;
    EXPECT_EQ(KeyChangePrepareAfterBurn(c.settingsFrom.settings.data(), c.recordFrom.record.data(), "k1", 2,
                                        out.settings.data(), out.record.data(), &rewrites),
              c.result);
    EXPECT_EQ(rewrites.Settings != 0, c.settings);
    EXPECT_EQ(rewrites.KeyRecord != 0, c.record);
    if (c.result != KEY_CHANGE_READY) continue;
    EXPECT_EQ(std::vector<UCHAR>(out.settings.begin(), out.settings.begin() + 64),
              std::vector<UCHAR>(after.settings.begin(), after.settings.begin() + 64));
    EXPECT_EQ(out.record, after.record);
  }
  Records out;
  EXPECT_EQ(KeyChangePrepare(after.settings.data(), before.record.data(), "k1", 2, out.settings.data(),
                             out.record.data()),
            KEY_CHANGE_CREDENTIAL_NOT_CURRENT);
}

}  // namespace
