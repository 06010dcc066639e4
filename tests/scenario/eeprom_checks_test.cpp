// What the EEPROM flow checks before it touches the EEPROM, and what the
// main driver does around it: LED drive strength, BIOS notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "sim/controller.h"
#include "support/scenario.h"

namespace {

using eepromtest::Board;
using eepromtest::Stat;
using testsupport::Scenario;

// Each case must end with exit code 1 before an EEPROM type is reported or a word is written, with
// the configuration file byte for byte as it was. The last two cases differ only in /vdldbg, which
// decides whether the reason is printed.
TEST(EepromChecks, AStoppedTimerOrEqualPhyRegistersEndTheFlow) {
  struct Case {
    const char* name;
    const char* model;
    const char* type;
    const char* edition;
    const char* cfgName;
    const char* deviceKeys;
    std::vector<std::string> args;
    const char* debugText;  // nullptr: no debug text expected
  };
  const Case cases[] = {
      // The G9's timer runs only once enabled; this one never counts.
      {"timer", "VXG9revB", "twi", "g1burn", "G9.cfg", R"("timer": "zero", "efuse": {})", {"/vdldbg", "/w"},
       "\n Check Timer Fail!!!"},
      {"PHY registers", "VXF3", "93c46", "f1burn", "F3.cfg", R"("phy_regs_equal": true)", {"/vdldbg", "/w"},
       "\n Check Phy Reg Fail!!!"},
      {"PHY registers, no debug text", "VXF3", "93c46", "f1burn", "F3.cfg", R"("phy_regs_equal": true)", {"/w"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board(c.model, c.type, "", c.deviceKeys));
    std::string cfg = "NODEID = 02 C0 DE 30 00 01\n";
    s.Write(c.cfgName, cfg);
    auto r = s.Run(c.edition, c.args);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
    if (c.debugText) {
      EXPECT_NE(r.out.find(c.debugText), std::string::npos) << r.out;
    } else {
      // The closing line says "Failed!!!", which does not contain "Fail!!!", so it cannot trip
      // this search. The check after it finds the two surrounding lines adjacent, so nothing was
      // printed between them.
      EXPECT_EQ(r.out.find("Fail!!!\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\n Use EEPROM\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Selected."), std::string::npos) << r.out;
    // Stat also fails the test when the key is absent, so a run that left no stats cannot pass for
    // 0 writes.
    EXPECT_EQ(Stat(s, "eeprom_word_writes"), 0u);
    EXPECT_EQ(s.Read(c.cfgName), cfg);
  }
}

// The LED drive strength is raised for the flow and lowered after it on the
// models that have the register; other models keep the register as it is.
TEST(EepromMain, TheLedDriveIsLoweredAfterTheFlow) {
  struct Case {
    const char* model;
    const char* deviceKeys;
    ULONG edition;
    // The register byte after the run, from 0xFF before it: 0x7D (0111 1101) has bits 7 and 1
    // cleared, 0xFF has none.
    uint32_t after;
  };
  const Case cases[] = {
      {"VXG6revA", R"("efuse": {})", 0x4, 0x7D},
      {"VXG8", R"("efuse": {})", 0x4, 0xFF},
      {"VXF3", "", 0x1, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Scenario s(Board(c.model, "93c46", "", c.deviceKeys));
    eepromtest::InProcess p(s);
    // Starting from all ones makes a cleared bit visible. This needs the in-process board: the
    // value set here must reach the run, and the result must be readable after it.
    p.controller().IoWrite(0xD1, 1, 0xFF);
    auto r = p.Run(c.edition, {"/eeprom", "/r"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(p.controller().PeekIo(0xD1, 1), c.after);
  }
}

TEST(EepromMain, TheBiosIsNotifiedAfterEachAdapterThatSucceeded) {
  struct Case {
    const char* name;
    const char* boardJson;
    std::vector<std::string> args;
    int exitCode;
    uint64_t notifications;
  };
  // The table below keeps c_str() pointers, so both board strings have to be named objects that
  // outlive it.
  const std::string two = R"({"stats": "stats.json", "devices": [
    {"dev": 3, "model": "VXF3", "eeprom": {"type": "93c46"}},
    {"dev": 4, "model": "VXF3", "eeprom": {"type": "93c46"}}]})";
  const std::string failing = Board("VXF3", "93c46", "", R"("phy_regs_equal": true)");
  const Case cases[] = {
      {"one read", two.c_str(), {"/callbios", "1", "/r"}, 0, 1},
      {"a view of two adapters", two.c_str(), {"/callbios", "1", "/v"}, 0, 2},
      {"a failed flow", failing.c_str(), {"/callbios", "1", "/r"}, 1, 0},
      {"not asked for", two.c_str(), {"/r"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.boardJson);
    auto r = s.Run("f1burn", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_EQ(Stat(s, "bios_notifications"), c.notifications);
    size_t count = 0;
    // The message begins and ends with a newline, so two in a row may share one; searching on from
    // at + 1, not past the whole match, counts both.
    for (size_t at = r.out.find("\n Call Bios Via Int 15. \n"); at != std::string::npos;
         at = r.out.find("\n Call Bios Via Int 15. \n", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, c.notifications) << r.out;
  }
}

}  // namespace
