// The credential form each G7 revision's management firmware reads, and
// none for a model without a management processor.
#include "flash/flash_layout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks which credential cipher a chip model gets. For each G7 revision listed, the cipher chosen
// by chip must equal the one built directly from the expected form with the same key text, and
// models of other generations must be refused.
TEST(FlashCredentialCipher, EachRevisionHasItsFormAndOtherModelsNone) {
  struct Case {
    GNIC_CHIP_TYPE chip;
    CREDENTIAL_FORM form;
  };
  const Case cases[] = {{VXG7revA, CredentialFormPlain},
                        {VXG7revB, CredentialFormSettingsKey},
                        {VXG7revE, CredentialFormSettingsKey},
                        {VXG7revF, CredentialFormPassPhrase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    CREDENTIAL_CIPHER byChip, byForm;
    ASSERT_TRUE(FlashCredentialCipher(c.chip, "station-key", &byChip));
    CredentialCipherForForm(c.form, "station-key", &byForm);
    // The comparison covers the whole structure, so a difference in any field fails, not just one
    // in the key.
    EXPECT_EQ(memcmp(&byChip, &byForm, sizeof byChip), 0);
  }
  CREDENTIAL_CIPHER none;
  EXPECT_FALSE(FlashCredentialCipher(VXG6revA, nullptr, &none)) << "no credential block on other models";
  EXPECT_FALSE(FlashCredentialCipher(VXG8, nullptr, &none));
}

}  // namespace
