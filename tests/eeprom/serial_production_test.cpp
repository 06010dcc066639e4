// Serial production end to end: a write with the shared sample file, and the
// switches that keep the node ID, the serial number or the file as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

// The range must lie inside the image; nothing is checked here, so the test asserts the size of
// 128 bytes first.
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& image, unsigned at, unsigned n) {
  return std::vector<uint8_t>(image.begin() + at, image.begin() + at + n);
}

// The keyword must follow a line feed, so the first line of the text is never found. The result
// has no line feed, and a last line without one is returned up to the end of the text.
std::string LineOf(const std::string& text, const std::string& keyword) {
  size_t at = text.find("\n" + keyword);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(SerialProduction, WriteAdvancesTheFileUnlessToldToKeep) {
  struct Case {
    std::vector<std::string> options;
    bool keepsMac;
    bool keepsSn;
    bool keepsFile;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{"/manchg"}, true, false, false},
      {{"/snnchg"}, false, true, false},
      {{"/cfgnchg"}, false, false, true},
  };
  const std::string fixture = testsupport::ReadFile(std::string(ETHBURN_TEST_FIXTURES) + "/F3.cfg");
  ASSERT_FALSE(fixture.empty());
  // What the board held before: another node ID and serial number.
  std::vector<uint8_t> before(128, 0xFF);
  const std::vector<uint8_t> oldId = {0x02, 0xC0, 0xDE, 0x00, 0x00, 0x99};
  const std::vector<uint8_t> oldSn = {0x46, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0x77};
  std::copy(oldId.begin(), oldId.end(), before.begin() + 0x0E);
  std::copy(oldSn.begin(), oldSn.end(), before.begin() + 0x20);
  const std::vector<uint8_t> fileId = {0x02, 0xC0, 0xDE, 0x00, 0x00, 0x01};
  const std::vector<uint8_t> fileSn = {0x46, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "plain" : c.options[0]);
    testsupport::Scenario s(
        testsupport::OneControllerBoard("VXF3", R"("eeprom": {"type": "93c46", "file": "eeprom.bin"})"));
    s.WriteBytes("eeprom.bin", before);
    s.Write("F3.cfg", fixture);
    std::vector<std::string> args = {"/eeprom", "/w"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testsupport::RunResult r = s.Run("f1burn", args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(Bytes(image, 0x0E, 6), c.keepsMac ? oldId : fileId);
    EXPECT_EQ(Bytes(image, 0x20, 8), c.keepsSn ? oldSn : fileSn);

    std::string cfg = s.Read("F3.cfg");
    if (c.keepsFile) {
      EXPECT_EQ(cfg, fixture);
      EXPECT_FALSE(s.dir().Exists("F3.bak"));
      continue;
    }
    EXPECT_EQ(s.Read("F3.bak"), fixture);
    EXPECT_EQ(LineOf(cfg, "NODEID"), c.keepsMac ? "NODEID  = 02 C0 DE 00 00 01" : "NODEID  = 02 C0 DE 00 00 02");
    EXPECT_EQ(LineOf(cfg, "SN "), c.keepsSn ? "SN      = 46 33 00 00 00 00 00 01" : "SN      = 46 33 00 00 00 00 00 02");
    EXPECT_EQ(LineOf(cfg, "ENDID"), "ENDID   = 02 C0 DE 00 FF FF");
  }
}

}  // namespace
