// The firmware-key settings file in a flash run.
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"

namespace {

using testsupport::Scenario;

TEST(FlashKeySettings, BadSettingsFileEndsAFlashRunBeforeAnyHardware) {
  Scenario s(testsupport::OneControllerBoard("VXG7revF"));
  s.Write("ETHBURN.KEY", "; our keys\nCREDENTIAL_KEY = TopSecretShort\n");
  auto r = s.Run("ethburn", {"/flash", "/info"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\n Settings file ETHBURN.KEY, line 2: CREDENTIAL_KEY needs exactly 16 characters.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("TopSecret"), std::string::npos) << "no key is shown";

  // The EEPROM mode does not read the file.
  auto e = s.Run("ethburn", {"/eeprom", "/r"});
  EXPECT_EQ(e.out.find("Settings file"), std::string::npos) << e.out;
}

}  // namespace
