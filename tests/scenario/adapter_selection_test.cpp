// Choosing the adapter: by number (/#), by key after the /advance list, or
// the first; the adapter views over every adapter; and the controller fields
// loaded through either configuration access method.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

using testsupport::After;
using testsupport::Scenario;

const char* kChoice = "Card Select, or \"Esc\" to exit: ";
const char* kRefused = "\n This Adapter is Not Supported!!!";

std::string Again(int cards) {
  return "\n\rPlease select Adapter '1'~'" + std::to_string(cards) + "', or \"Esc\" to exit: ";
}

// What follows the banner.
std::string Body(const std::string& out) {
  const std::string last = std::string(73, '*') + "\n";
  size_t at = out.rfind(last);
  return at == std::string::npos ? out : out.substr(at + last.size());
}

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// One G8 in the F1 edition: listed (it might be an F9), refused once chosen
// (exit 9), so that each key script ends in a known way.
const std::string kOneAdapter = testsupport::OneControllerBoard("VXG8");

struct KeyCase {
  const char* what;
  std::string keys;
  int prompts;  // "Please select" messages before the outcome
  int exitCode;
};

TEST(AdapterChoice, KeysWithOneAdapter) {
  const KeyCase kCases[] = {
      {"1 selects", "1", 0, 9},
      {"2 is out of range", "21", 1, 9},
      {"9 is out of range", "91", 1, 9},
      {"0 and other keys", "0xz\r1", 4, 9},
      {"an extended key never selects, whatever its code", std::string("\0001\0H1", 5), 2, 9},
      {"Esc", "\x1b", 0, 7},
      {"q", "q1", 0, 7},
      {"Q", "Q", 0, 7},
      {"end of input reads as Esc", "", 0, 7},
      {"out of range, then Esc", "2\x1b", 1, 7},
      {"extended key, then end of input", std::string("\0001", 2), 1, 7},
  };
  Scenario s(kOneAdapter);
  for (const KeyCase& c : kCases) {
    auto r = s.Run("f1burn", {"/advance"}, c.keys);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    std::string expected = std::string(kChoice) + Repeat(Again(1), c.prompts) + (c.exitCode == 9 ? kRefused : "");
    EXPECT_EQ(After(r.out, kChoice), expected) << c.what;
  }
}

TEST(AdapterChoice, KeyPicksTheAdapterOfTheList) {
  // 1: an F3 (its EEPROM flow then misses its configuration file, exit 11),
  // 2: the G8 that this edition refuses (exit 9).
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 2}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXF3", "irq": 5}, {"bus": 2, "dev": 0, "model": "VXG8"}]})");
  auto second = s.Run("f1burn", {"/advance"}, "2");
  EXPECT_EQ(second.exitCode, 9);
  EXPECT_NE(second.out.find(" 1. NODE ID: 02 00 00 00 00 01  IOBASE:E000  IRQ:05 \n\r"
                            " 2. NODE ID: 02 00 00 00 00 02  IOBASE:E100  IRQ:0A \n\r"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(After(second.out, kChoice), std::string(kChoice) + kRefused);

  auto first = s.Run("f1burn", {"/advance"}, "31");
  EXPECT_EQ(first.exitCode, 11);
  EXPECT_EQ(After(first.out, kChoice).substr(0, std::string(kChoice).size() + Again(2).size() + 14),
            std::string(kChoice) + Again(2) + "\n This is VXF3");
  EXPECT_NE(first.out.find("\n\n\t Can't open F3.cfg !!"), std::string::npos);
}

// 1: a G8 this edition refuses (exit 9); 2: an F3 without its configuration
// file (exit 11).
const char* kTwoAdapters = R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 2}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXG8"}, {"bus": 2, "dev": 0, "model": "VXF3"}]})";

TEST(AdapterChoice, NumberFromTheCommandLine) {
  Scenario s(kTwoAdapters);
  auto usage = s.Run("f1burn", {"/#"});  // a parse error shows the same usage text
  ASSERT_EQ(usage.exitCode, 3);
  const std::string usageText = After(usage.out, "\nArgument syntax error!\nUsage:\n");
  ASSERT_FALSE(usageText.empty());

  auto beyond = s.Run("f1burn", {"/eeprom", "/#", "3", "/w"});
  EXPECT_EQ(beyond.exitCode, 8);
  EXPECT_EQ(Body(beyond.out), usageText) << "nothing else is printed";

  for (const char* number : {"0", "1"}) {
    auto r = s.Run("f1burn", {"/eeprom", "/#", number, "/w"});
    EXPECT_EQ(r.exitCode, 9) << number;
    EXPECT_EQ(Body(r.out), kRefused) << number;
  }
  auto second = s.Run("f1burn", {"/eeprom", "/#", "2", "/w"});
  EXPECT_EQ(second.exitCode, 11);
  EXPECT_EQ(Body(second.out).substr(0, 14), "\n This is VXF3");
}

TEST(AdapterChoice, SeveralAdaptersWithoutANumberSayWhichIsUsed) {
  const std::string kSaid =
      "2 adapters found; using adapter 1 (PCI 01:00.0). Choose another with /# N (1 to 2), or /advance to pick one "
      "from a list.\n";
  Scenario s(kTwoAdapters);
  // Without the verdict line, which follows on standard error.
  auto first = s.Run("f1burn", {"--quiet", "/eeprom", "/w"});
  EXPECT_EQ(first.exitCode, 9);
  EXPECT_EQ(first.err, kSaid);
  EXPECT_EQ(Body(first.out), kRefused) << "the console's text is the same as with /# 1";

  // A number chosen, the views (which walk every adapter) and a lone adapter: nothing to say.
  const std::vector<std::string> kQuiet[] = {
      {"--quiet", "/eeprom", "/#", "1", "/w"}, {"--quiet", "/eeprom", "/#", "2", "/w"}, {"--quiet", "/v"}};
  for (const auto& args : kQuiet) EXPECT_EQ(s.Run("f1burn", args).err, "") << args.back();
  EXPECT_EQ(Scenario(kOneAdapter).Run("f1burn", {"--quiet", "/eeprom", "/w"}).err, "");
}

TEST(AdapterChoice, ViewsWalkEveryAdapterUnlessOneIsNamed) {
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 3}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXF3"}, {"bus": 2, "dev": 0, "model": "VXF1"},
                {"bus": 3, "dev": 0, "model": "VXF5"}]})");
  auto all = s.Run("f1burn", {"/v"});
  EXPECT_EQ(all.exitCode, 0);
  size_t one = all.out.find("\n 1. \n This is VXF3");
  size_t two = all.out.find("\n 2. \n This is VXF2");
  size_t three = all.out.find("\n 3. \n This is VXF3");
  ASSERT_NE(one, std::string::npos) << all.out;
  ASSERT_NE(two, std::string::npos) << all.out;
  ASSERT_NE(three, std::string::npos) << all.out;
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_NE(all.out.find("IOBASE:E200"), std::string::npos);

  auto named = s.Run("f1burn", {"/eeprom", "/v", "/#", "2"});
  EXPECT_EQ(named.exitCode, 0);
  EXPECT_EQ(Body(named.out).substr(0, 20), "\n 2. \n This is VXF2\n");
  EXPECT_EQ(named.out.find("\n 1. "), std::string::npos);
  EXPECT_EQ(named.out.find("\n 3. "), std::string::npos);
}

TEST(AdapterChoice, ViewStopsAtTheFirstAdapterIdentificationRefuses) {
  Scenario s(kTwoAdapters);
  auto r = s.Run("f1burn", {"/eeprom", "/v", "/callbios", "1"});
  EXPECT_EQ(r.exitCode, 9);
  EXPECT_EQ(Body(r.out), std::string("\n 1. ") + kRefused) << "no second adapter, no BIOS notification";
}

TEST(AdapterChoice, DirectAccessLoadsTheSameControllerFields) {
  // I/O base, interrupt line and device ID (the G6 with 0xD001 is the F10)
  // all show in the views.
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 2}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXF3", "io_base": "0xC100", "irq": 9},
                {"bus": 2, "dev": 0, "fun": 0, "class": "0x0C0330"},
                {"bus": 2, "dev": 0, "fun": 2, "model": "VXG6revB", "device_id": "0xD001", "irq": 3}]})");
  auto bios = s.Run("f10burn", {"/f1", "/v"});
  auto direct = s.Run("f10burn", {"/f1", "/direct", "/v"});
  EXPECT_NE(bios.out.find("IOBASE:C100  IRQ:09"), std::string::npos) << bios.out;
  EXPECT_NE(bios.out.find("\n 2. \n This is VXF10"), std::string::npos) << bios.out;
  const std::string mode = "\n Using Direct Access Mode";
  ASSERT_NE(direct.out.find(mode), std::string::npos);
  std::string withoutMode = direct.out;
  withoutMode.erase(withoutMode.find(mode), mode.size());
  EXPECT_EQ(withoutMode, bios.out);
  EXPECT_EQ(direct.exitCode, bios.exitCode);
}

}  // namespace
