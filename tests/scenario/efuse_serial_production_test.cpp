// Serial production in eFuse mode on each eFuse layout: every run appends
// only the MAC address bytes that changed, the controller reloads the new
// address, the configuration file names the next board, the write counter
// counts the runs, and a run with nothing to change burns nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/efuse_harness.h"
#include "sim/controller.h"
#include "sim/controller_parts.h"
#include "sim/efuse_array.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using testsupport::Scenario;

const ULONG kEditionG1 = 0x4;

std::string Example(const std::string& folder, const std::string& name) {
  return testsupport::ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + folder + "/" + name);
}

// The sample file with another NODEID and SN.
std::string WithIdentity(std::string cfg, const std::string& nodeId, const std::string& sn) {
  auto replace = [&cfg](const std::string& key, const std::string& value) {
    size_t at = cfg.find("\n" + key);
    size_t eq = cfg.find('=', at);
    size_t end = cfg.find('\n', eq);
    cfg.replace(eq + 2, end - eq - 2, value);
  };
  replace("NODEID", nodeId);
  replace("SN ", sn);
  return cfg;
}

std::string Hex(const std::array<uint8_t, 6>& mac) {
  char text[32];
  snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// Record-area positions (below the bookkeeping bytes of every layout) that
// a run burned.
std::vector<unsigned> Burned(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  std::vector<unsigned> at;
  for (unsigned pos = 0; pos < 0xB0 && pos < after.size(); ++pos) {
    if (before[pos] != after[pos]) at.push_back(pos);
  }
  return at;
}

struct Layout {
  const char* folder;
  const char* cfg;
  const char* prefix;     // the MAC address bytes 0-3 of the sample
  unsigned idHeaderBytes;  // of the records that carry the MAC address
};

class EfuseSerialProduction : public ::testing::TestWithParam<Layout> {};

TEST_P(EfuseSerialProduction, ThreeBoardsThenNothingToChange) {
  const Layout& l = GetParam();
  Scenario s(Example(l.folder, "board.json"));
  const std::string sample = Example(l.folder, l.cfg);
  const std::string prefix = l.prefix;
  const std::string firstSn = "47 39 2D 30 30 30 30 FE";
  s.Write(l.cfg, WithIdentity(sample, prefix + " 00 FE", firstSn));
  eepromtest::InProcess p(s);

  const std::vector<std::string> ids = {prefix + " 00 FE", prefix + " 00 FF", prefix + " 01 00", prefix + " 01 01"};
  const std::vector<std::string> sns = {firstSn, "47 39 2D 30 30 30 30 FF", "47 39 2D 30 30 30 31 00",
                                        "47 39 2D 30 30 30 31 01"};
  std::vector<uint8_t> cells(256, 0xFF);
  uint64_t burnsBefore = 0;
  for (size_t run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    auto r = p.Run(kEditionG1, {"/efuse", "/w"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\n PG EFuse is Successful!!!\n NodeID = " + ids[run] + "\n EFuse Remain "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Hex(p.controller().Mac()), ids[run]);
    EXPECT_EQ(s.Read(l.cfg), WithIdentity(sample, ids[run + 1], sns[run + 1]));

    std::vector<uint8_t> now = s.ReadBytes("efuse.bin");
    ASSERT_EQ(now.size(), 256u);
    uint64_t burns = p.parts().efuse()->burns();
    if (run > 0) {
      // One address record with the bytes that changed (byte 5, then bytes
      // 4 and 5), and the write counter.
      unsigned changed = run == 1 ? 1 : 2;
      EXPECT_EQ(burns - burnsBefore, l.idHeaderBytes + changed + 1);
      // Byte 5 is 0xFF in run 2, which leaves its cell blank; in run 3 it is 0.
      std::vector<unsigned> at = Burned(cells, now);
      ASSERT_FALSE(at.empty());
      if (run == 2) {
        EXPECT_EQ(now[at.back()], 0x00);
      }
    }
    burnsBefore = burns;
    cells = now;
  }
  auto read = p.Run(kEditionG1, {"/efuse", "/r"});
  EXPECT_NE(read.out.find("\n Efuse Write Count = 3 "), std::string::npos) << read.out;

  // The array's own identity again: nothing differs.
  s.Write(l.cfg, WithIdentity(sample, ids[2], firstSn));
  auto again = p.Run(kEditionG1, {"/efuse", "/w"});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_NE(again.out.find("\n No Item Need To Be Modified!!!"), std::string::npos) << again.out;
  EXPECT_EQ(s.ReadBytes("efuse.bin"), cells);
}

// A file that cannot name the next board stops the run before the array is
// touched: nothing burned, the file as it was.
TEST(EfuseSerialProduction, RefusedBeforeTheBoardWhenTheFileCannotAdvance) {
  struct Case {
    const char* name;
    const char* nodeId;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"used up", "02 C0 DE FF FF FF", 3, "no identity is left to hand out.\n The board was not programmed.\n"},
      {"short line", "02 C0 DE 60 01", 3, "\n Error: line 2 of G6EF.cfg: NODEID takes six values, the line holds 5.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(efusetest::Board("VXG6revC"));
    const std::string cfg = efusetest::Cfg(std::string("NODEID = ") + c.nodeId + "\nCONFIG1 = CF\n");
    s.Write("G6EF.cfg", cfg);
    auto r = s.Run("g1burn", {"/efuse", "/w"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_TRUE(efusetest::Has(r.out, c.message)) << r.out;
    std::vector<uint8_t> cells = s.ReadBytes("efuse.bin");
    EXPECT_TRUE(cells.empty() || cells == efusetest::Array(0, {}));
    EXPECT_EQ(s.Read("G6EF.cfg"), cfg);
  }
}

// A serial number in the array is kept, but not one whose record a power
// failure cut short: that one is written again from the file.
TEST(EfuseSerialProduction, ASerialNumberCutShortIsWrittenAgain) {
  struct Case {
    const char* name;
    std::array<uint8_t, 4> high;  // the data of the serial number's second record
    const char* sn;         // what the board reads afterwards
  };
  const Case cases[] = {
      {"whole", {0x30, 0x30, 0x30, 0x39}, "SN = 47 36 2D 30 30 30 30 39"},
      {"cut short", {0x30, 0x30, 0xFF, 0xFF}, "SN = 47 36 2D 30 30 30 30 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Example("g6ef", "board.json"));
    s.Write("G6EF.cfg", Example("g6ef", "G6EF.cfg"));
    s.WriteBytes("efuse.bin", efusetest::Array(8, {0x41, 0x64, 0x47, 0x36, 0x2D, 0x30, 0x41, 0x68, c.high[0],
                                                   c.high[1], c.high[2], c.high[3]}));
    auto r = s.Run("g1burn", {"/efuse", "/w"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto read = s.Run("g1burn", {"/efuse", "/r"});
    EXPECT_TRUE(efusetest::Has(read.out, c.sn)) << read.out;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, EfuseSerialProduction,
                         ::testing::Values(Layout{"g6ef", "G6EF.cfg", "02 C0 DE 60", 1},
                                           Layout{"g8ef", "G8EF.cfg", "02 C0 DE 80", 1},
                                           Layout{"g9ef", "G9EF.cfg", "02 C0 DE 90", 2},
                                           Layout{"g9bef", "G9EF.cfg", "02 C0 DE 91", 2}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
