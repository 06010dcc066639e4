// The flash timings and --verify on simulated G7 boards: the standard timing
// drives the board exactly as this program always has (port for port), the
// data-sheet timing leaves the same flash in less time on every part, and
// neither talks to a busy part or changes a data bit with the clock; --verify
// compares the flash after the write or update, ends with 21 at the first
// difference and says so in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/flash_harness.h"
#include "support/scenario.h"

namespace {

using eepromtest::Stat;
using flashtest::ImageRecipe;
using testsupport::Scenario;

const char* const kDashOff = R"("mgmt": {"running": false})";
const char* const kConfig = "NODEID = 02 C0 DE 00 00 01\nIP = 10.0.0.2\n";

std::unique_ptr<Scenario> Board(const std::string& jedec, char rev = 'B', unsigned sectors = 40,
                                unsigned remainder = 100) {
  auto s = std::make_unique<Scenario>(flashtest::Board(flashtest::Model(rev), jedec, "", kDashOff));
  s->WriteBytes(flashtest::ImageName(rev), flashimage::Build(ImageRecipe(rev, sectors, remainder)));
  s->Write("G7SPI.cfg", kConfig);
  return s;
}

std::vector<std::string> Args(const std::vector<std::string>& platform, const std::vector<std::string>& action) {
  std::vector<std::string> all = platform;
  all.push_back("/flash");
  all.insert(all.end(), action.begin(), action.end());
  return all;
}

struct Counts {
  uint64_t virtualUs, reads, writes, delayUs, programs, erases;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Counts& c) {
  return o << "{" << c.virtualUs << ", " << c.reads << ", " << c.writes << ", " << c.delayUs << ", " << c.programs
           << ", " << c.erases << "}";
}

Counts CountsOf(const Scenario& s) {
  return {Stat(s, "virtual_us"),  Stat(s, "port_reads"),          Stat(s, "port_writes"),
          Stat(s, "delay_us"),    Stat(s, "flash_page_programs"), Stat(s, "flash_sector_erases")};
}

TEST(FlashTiming, TheStandardTimingDrivesTheBoardPortForPortAsBefore) {
  // What a W25X80A board of revision B counted for a 40-sector image and
  // 100 bytes in the build before there was a choice of timing (virtual
  // time, port reads and writes, delays, programs, erases). A change of the
  // flash flows themselves moves these; the timing option never may.
  // The write reads page 0 first: a board whose flash holds an image may
  // carry an identity of the line already (a rework).
  const Counts kWrite = {8147900, 352752, 6302314, 4820000, 672, 42};
  const Counts kVerify = {1779663, 852016, 2558576, 74000, 0, 0};
  const Counts kUpdate = {5293057, 328694, 4232686, 3012000, 416, 26};
  for (const std::vector<std::string>& platform :
       {std::vector<std::string>{}, std::vector<std::string>{"--flash-timing", "standard"}}) {
    SCOPED_TRACE(platform.empty() ? "default" : "--flash-timing standard");
    auto s = Board(flashtest::kW25X80);
    ASSERT_EQ(s->Run("ethburn", Args(platform, {"/wr"})).exitCode, 0);
    EXPECT_EQ(CountsOf(*s), kWrite);
    ASSERT_EQ(s->Run("ethburn", Args(platform, {"/verify"})).exitCode, 0);
    EXPECT_EQ(CountsOf(*s), kVerify);
    ASSERT_EQ(s->Run("ethburn", Args(platform, {"/updatefw"})).exitCode, 0);
    EXPECT_EQ(CountsOf(*s), kUpdate);
  }
}

struct Part {
  const char* jedec;
  const char* name;
  unsigned sectors;     // of the image
  bool blockErase;      // the part has the 64 KB erase
};

class FlashTimingParts : public testing::TestWithParam<Part> {};

TEST_P(FlashTimingParts, TheDatasheetTimingLeavesTheSameFlashInLessTime) {
  const Part& part = GetParam();
  std::unique_ptr<Scenario> runs[2] = {Board(part.jedec, 'B', part.sectors), Board(part.jedec, 'B', part.sectors)};
  const std::vector<std::string> timings[2] = {{"--flash-timing", "standard"}, {"--flash-timing", "datasheet"}};
  std::string outputs[2];
  uint64_t writeUs[2] = {};
  for (int t = 0; t < 2; ++t) {
    Scenario& s = *runs[t];
    auto r = s.Run("ethburn", Args(timings[t], {"/wr"}));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    outputs[t] = r.out;
    writeUs[t] = Stat(s, "virtual_us");
    EXPECT_EQ(Stat(s, "flash_commands_while_busy"), 0u) << "a write that talked to a busy part";
    EXPECT_EQ(Stat(s, "flash_unstable_data_edges"), 0u) << "data changed with the clock edge";
    if (t == 1) {
      // 40 sectors and a remainder: two whole blocks, the rest sector by sector.
      EXPECT_EQ(Stat(s, "flash_block_erases"), part.blockErase ? 2u : 0u);
      EXPECT_EQ(Stat(s, "flash_sector_erases"), part.blockErase ? part.sectors + 2 - 32 : part.sectors + 2)
          << "with the rewrite of sector 0 at the end";
    }
    r = s.Run("ethburn", Args(timings[t], {"/updatefw"}));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = s.Run("ethburn", Args(timings[t], {"/verify"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Stat(s, "flash_commands_while_busy"), 0u);
  }
  EXPECT_EQ(flashtest::Flash(*runs[1]), flashtest::Flash(*runs[0]));
  EXPECT_EQ(runs[1]->Read("G7SPI.cfg"), runs[0]->Read("G7SPI.cfg"));
  EXPECT_EQ(outputs[1], outputs[0]) << "the console says the same";
  EXPECT_LT(writeUs[1] * 2, writeUs[0]) << "at most half the time";
}

INSTANTIATE_TEST_SUITE_P(Parts, FlashTimingParts,
                         testing::Values(Part{flashtest::kW25X80, "W25X80A", 40, true},
                                         Part{flashtest::kAT26DF081, "AT26DF081A", 40, true},
                                         Part{"BF 8E 00", "SST25VF080B", 40, true},
                                         Part{flashtest::kAT25F512, "AT25F512A", 15, false}),
                         [](const testing::TestParamInfo<Part>& info) { return std::string(info.param.name); });

TEST(FlashVerifyOption, AWriteIsVerifiedInTheSameRunAndTheLogSaysSo) {
  auto s = Board(flashtest::kW25X80);
  auto r = s->Run("ethburn", {"--verify", "--flash-timing", "datasheet", "--log", "run.log", "/flash", "/wr"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(" Flash program ok!         \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Flash verify ok!         \n"), std::string::npos) << r.out;
  EXPECT_NE(s->Read("run.log").find(R"("action":"flash-write")"), std::string::npos);
  EXPECT_NE(s->Read("run.log").find(R"("status":0,)"), std::string::npos) << s->Read("run.log");
  EXPECT_NE(s->Read("run.log").find(R"("verified":true,)"), std::string::npos) << s->Read("run.log");

  // Without --verify the line is as it always was.
  r = s->Run("ethburn", {"--log", "plain.log", "/flash", "/wr"});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(s->Read("plain.log").find("verified"), std::string::npos);
  EXPECT_EQ(r.out.find("verify ok"), std::string::npos);
}

TEST(FlashVerifyOption, AnUpdateThatLeavesADifferenceEndsWith21AtTheFirstOne) {
  // The board holds another build's sector 0, which an update keeps: the
  // comparison that /verify makes finds it.
  auto s = Board(flashtest::kW25X80);
  ASSERT_EQ(s->Run("ethburn", {"/flash", "/wr"}).exitCode, 0);
  std::vector<uint8_t> other = flashimage::Build(ImageRecipe('B', 40, 100, 7));
  std::vector<uint8_t> image = s->ReadBytes("G7SPI.bin");
  size_t k = 0;
  while (k < flashtest::kSector && other[k] == image[k]) ++k;
  ASSERT_LT(k, flashtest::kSector) << "the builds differ in sector 0";
  s->WriteBytes("G7SPI.bin", other);

  auto r = s->Run("ethburn", {"--verify", "--log", "run.log", "/flash", "/updatefw"});
  EXPECT_EQ(r.exitCode, 21) << r.out;
  EXPECT_NE(r.out.find(" Update flash ok!         \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Verify flash sector 0 offset " + std::to_string(k) + " failed!\n"), std::string::npos)
      << r.out;
  EXPECT_NE(s->Read("run.log").find(R"("status":21,)"), std::string::npos) << s->Read("run.log");
  EXPECT_NE(s->Read("run.log").find(R"("verified":false,)"), std::string::npos) << s->Read("run.log");
}

TEST(FlashVerifyOption, OtherActionsAndUnknownTimingsAreRefusedBeforeTheBoard) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case kCases[] = {
      {{"--verify", "/flash", "/dump"}, 3, "--verify goes with /flash /wr or /flash /updatefw\n"},
      {{"--verify", "/eeprom", "/w"}, 3, "--verify goes with /flash /wr or /flash /updatefw\n"},
      {{"--flash-timing", "fast", "/flash", "/wr"}, 1, "--flash-timing fast: expected standard or datasheet\n"},
      {{"--flash-timing", "/flash", "/wr"}, 1, "--flash-timing /flash: expected standard or datasheet\n"},
  };
  for (const Case& c : kCases) {
    auto s = Board(flashtest::kW25X80);
    auto r = s->Run("ethburn", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(s->dir().Exists("flash.bin")) << "the board was not touched";
    EXPECT_EQ(s->Read("G7SPI.cfg"), kConfig);
  }
}

}  // namespace
