// The firmware-key settings file in a flash run.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A FIFO (or anything but a regular file) in the settings file's place is
// not opened: the run ends at once instead of waiting for a writer.
TEST(FlashKeySettings, ASettingsFileThatIsNotARegularFileIsRefused) {
  Scenario s(testsupport::OneControllerBoard("VXG7revF"));
  ASSERT_EQ(mkfifo(s.dir().Path("ETHBURN.KEY").c_str(), 0644), 0);
  auto r = s.Run("ethburn", {"/flash", "/info"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\n Settings file ETHBURN.KEY is not a regular file.\n"), std::string::npos) << r.out;
}

}  // namespace
