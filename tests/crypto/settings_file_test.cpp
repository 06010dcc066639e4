// The optional settings file that replaces the built-in keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/settings.h"
#include "crypto/credential_block.h"
#include "support/temp_dir.h"

namespace {

// Pairs the loader's status with everything it printed, so a test judges both from one call. A
// missing file gives 0 and no output, and a rejected file gives 1 with the reason on stdout.
struct Loaded {
  SHORT status;
  std::string out;
};

Loaded Load(const std::string& path) {
  testing::internal::CaptureStdout();
  SHORT status = LoadEthburnSettings(path.c_str());
  // The capture works on the file descriptor, so text still in the stdio buffer must reach it
  // before the capture is read.
  fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

class SettingsFile : public testing::Test {
 protected:
  // The settings are shared by the whole process. Without this reset, keys loaded by one test
  // would be the starting values of the next.
  void TearDown() override { ResetEthburnSettings(); }
  testsupport::TempDir dir;
};

TEST_F(SettingsFile, MissingFileKeepsTheDefaults) {
  // This has to be a copy: comparing through the pointer alone would compare the live settings
  // with themselves.
  ETHBURN_SETTINGS before = *EthburnSettings();
  Loaded r = Load(dir.Path(SETTINGS_FILE_NAME));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(memcmp(&before, EthburnSettings(), sizeof before), 0);
  EXPECT_STREQ(before.PassPhrase, "Hq4v!Tmw82&pLxe95z");
}

TEST_F(SettingsFile, EveryKeywordOverridesItsDefault) {
  // The lines differ in form on purpose: lower-case keyword, no blanks around the equals sign,
  // blanks at either end, and a CRLF ending. The semicolon inside the first key belongs to the
  // value, which needs it to reach 16 characters.
  std::string path = dir.Write(SETTINGS_FILE_NAME,
                               "; keys of our firmware build\n"
                               "\n"
                               "credential_key = AAAABBBBCCCC;DD#\n"
                               "CREDENTIAL_IV  = 0123456789abcdef\r\n"
                               "  REVF_IV=fedcba9876543210  \n"
                               "PASS_PHRASE = a phrase with blanks\n"
                               "KEY_SEED = 00 01 02 03 04 05 06 07 08 09 0a 0B 0C 0D 0E 0F 10 11 12 FF\n");
  ASSERT_EQ(Load(path).status, 0);
  const ETHBURN_SETTINGS* s = EthburnSettings();
  EXPECT_STREQ(s->CredentialKey, "AAAABBBBCCCC;DD#");
  EXPECT_STREQ(s->CredentialIv, "0123456789abcdef");
  EXPECT_STREQ(s->CredentialIvRevF, "fedcba9876543210");
  EXPECT_STREQ(s->PassPhrase, "a phrase with blanks");
  EXPECT_EQ(s->KeySeed[10], 0x0A);
  EXPECT_EQ(s->KeySeed[19], 0xFF);

  // The credential blocks follow the file.
  CREDENTIAL_CIPHER cipher;
  CredentialCipherForForm(CredentialFormSettingsKey, nullptr, &cipher);
  EXPECT_EQ(memcmp(cipher.Key, "AAAABBBBCCCC;DD#", 16), 0);
  EXPECT_EQ(memcmp(cipher.Iv, "0123456789abcdef", 16), 0);
}

TEST_F(SettingsFile, ErrorsNameLineAndKeywordButNoValueAndChangeNothing) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"PASS_PHRASE = fine\nCREDENTIAL_KEY = Secret15chars!!\n", "line 2: CREDENTIAL_KEY needs exactly 16 characters"},
      {"REVF_IV = Secret17characters\n", "line 1: REVF_IV needs exactly 16 characters"},
      {"PASS_PHRASE =   \n", "line 1: PASS_PHRASE needs 1 to 64 characters"},
      {"KEY_SEED = 00 11 22\n", "line 1: KEY_SEED needs 20 two-digit hexadecimal bytes"},
      {"AESKEY = Secret\n", "line 1: AESKEY is not a keyword of this file"},
      {"Secret\n", "line 1: \"KEYWORD = value\" expected"},
  };
  for (const Case& c : cases) {
    ETHBURN_SETTINGS before = *EthburnSettings();
    Loaded r = Load(dir.Write(SETTINGS_FILE_NAME, c.text));
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // "Secret" marks the rejected text in four of the cases. Even a line without an equals sign
    // must not be echoed, since it could be a key.
    EXPECT_EQ(r.out.find("Secret"), std::string::npos) << r.out;
    EXPECT_EQ(memcmp(&before, EthburnSettings(), sizeof before), 0) << c.text;
  }
}

}  // namespace
