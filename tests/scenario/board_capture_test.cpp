// --capture: a clone of a board, read through the program's own read
// paths, that the same command lines meet as they meet the original.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efuse/efuse_writers.h"
#include "support/board_adapter.h"
#include "support/scenario.h"

namespace {

using testsupport::RunResult;
using testsupport::Scenario;

std::string Example(const std::string& path) {
  return testsupport::ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + path);
}

// Fills a test image whose byte i is i * 37 + seed * 11 + i / 8, cut to eight bits; with seed 1,
// byte 8 is 296 + 11 + 1 = 308, stored as 0x34. The i / 8 term makes bytes 256 apart differ by
// 0x20, so a long image repeats after 2048 bytes and not after 256, and a read that slips by one
// 256-byte page shows up.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 37 + seed * 11 + (i >> 3)) & 0xFF);
  return b;
}

// The same edition and arguments on the clone, from the same folder.
RunResult OnClone(Scenario& s, const std::string& edition, std::vector<std::string> args) {
  // The simulator path is relative, so it resolves only because the tool is started in the
  // scenario's own folder. The arguments are taken by value, which lets this insertion leave the
  // caller's list unchanged for other runs.
  args.insert(args.begin(), {"--programmer", "sim:clone/board.json"});
  return testsupport::RunTool(testsupport::BinPath(edition), args, "", s.dir().path());
}

// Takes an empty read as a part still blank and returns size bytes of FF for it. Comparing with
// the result therefore also checks the length of the cloned image, even where the test wrote no
// file.
std::vector<uint8_t> ImageOrBlank(Scenario& s, const std::string& name, size_t size) {
  std::vector<uint8_t> b = s.ReadBytes(name);
  return b.empty() ? std::vector<uint8_t>(size, 0xFF) : b;
}

// One board and what is done to it before the capture. An empty cfg skips the EEPROM write,
// eepromBytes of 0 means that the clone must have no EEPROM file, and efuse both seeds the cells
// and turns on the burn comparison at the end.
struct Case {
  const char* name;
  std::string board;
  const char* edition;
  std::string cfg;  // a sample configuration written to the EEPROM first
  size_t eepromBytes;
  bool efuse;
  std::vector<uint8_t> eepromImage;  // else the part starts blank
};

// Per case, the parts are filled, the board is captured, the clone's images are compared with the
// original's, and then the same reads run on both. The order matters: the expected images are read
// after the preparing write, so they hold what the capture should have found.
TEST(BoardCapture, TheCloneHasTheOriginalsImagesAndAnswersReadsAsItDoes) {
  const std::string efuseKey = R"("efuse": {"file": "efuse.bin"})";
  const Case cases[] = {
      {"93C46 after a write", Example("f3/board.json"), "f1burn", "F3.cfg", 128, false, {}},
      {"93C56 after a write", Example("g1/board.json"), "g1burn", "G1.cfg", 256, false, {}},
      {"93C66 after a write", Example("g5/board.json"), "g1burn", "G5.cfg", 512, false, {}},
      {"blank 93C66, told apart by the probe",
       testsupport::OneControllerBoard("VXG5revB", R"("eeprom": {"type": "93c66", "file": "eeprom.bin"})"), "g1burn",
       "", 512, false, {}},
      {"no EEPROM", testsupport::OneControllerBoard("VXF3", R"("eeprom": {"type": "none"})"), "f1burn", "", 0, false,
       {}},
      {"eFuse generation 1 (plain cells)",
       testsupport::OneControllerBoard("VXF6revA", R"("eeprom": {"type": "93c46", "file": "eeprom.bin"}, )" + efuseKey),
       "f1burn", "", 128, true, Pattern(128, 1)},
      {"eFuse generation 1 with its switch register",
       testsupport::OneControllerBoard("VXG6revA", R"("eeprom": {"type": "93c56", "file": "eeprom.bin"}, )" + efuseKey),
       "g1burn", "", 256, true, Pattern(256, 2)},
      {"eFuse generation 2 (16+1 cells) after a write and its patch", Example("g8/board.json"), "g1burn", "G8.cfg",
       512, true, {}},
      {"eFuse generation 3, two-wire EEPROM after a write", Example("g9/board.json"), "g1burn", "G9.cfg", 512, true,
       {}},
      {"G7 with its SPI flash",
       testsupport::OneControllerBoard(
           "VXG7revA", R"("eeprom": {"type": "none"}, "flash": {"jedec": "EF 30 11", "file": "flash.bin"}, )" + efuseKey),
       "g1burn", "", 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.board);
    if (!c.eepromImage.empty()) s.WriteBytes("eeprom.bin", c.eepromImage);
    // The flash has no field in Case; its key in the board text decides. A board that names one
    // gets 128 KiB of pattern.
    const bool flash = c.board.find("\"flash\"") != std::string::npos;
    if (flash) s.WriteBytes("flash.bin", Pattern(128 * 1024, 3));
    if (c.efuse) {
      // A stream's end, then bytes past it that no autoload reads.
      std::vector<uint8_t> cells(256, 0xFF);
      // The product is cut to a byte: cell 0xF0 gets 0x30 and cell 0xFF gets 0xF3. None of the
      // sixteen comes out as FF, so a clone that left them blank would differ in each.
      for (unsigned k = 0xF0; k < 0x100; ++k) cells[k] = static_cast<uint8_t>(k * 13);
      s.WriteBytes("efuse.bin", cells);
    }
    if (!c.cfg.empty()) {
      // The example folder is found by comparing the whole board text, and anything unmatched
      // falls through to g9/. A new case with a cfg from another folder needs its own branch here.
      std::string folder = c.board == Example("f3/board.json")   ? "f3/"
                           : c.board == Example("g1/board.json") ? "g1/"
                           : c.board == Example("g5/board.json") ? "g5/"
                           : c.board == Example("g8/board.json") ? "g8/"
                                                                 : "g9/";
      s.Write(c.cfg, Example(folder + c.cfg));
      // A failed assertion leaves the whole test, not just this case, so the cases after it do not
      // run.
      ASSERT_EQ(s.Run(c.edition, {"/eeprom", "/w"}).exitCode, 0);
    }

    const std::vector<uint8_t> eepromBefore = s.ReadBytes("eeprom.bin"), efuseBefore = s.ReadBytes("efuse.bin");
    RunResult capture = s.Run(c.edition, {"--capture", "clone"});
    ASSERT_EQ(capture.exitCode, 0) << capture.out << capture.err;
    if (!eepromBefore.empty()) {
      EXPECT_EQ(s.ReadBytes("eeprom.bin"), eepromBefore);  // capture only reads
    }
    // This comparison also runs for boards without an eFuse, where both reads are expected to give
    // the same empty result.
    EXPECT_EQ(s.ReadBytes("efuse.bin"), efuseBefore);
    EXPECT_NE(capture.out.find("\n Board captured: "), std::string::npos) << capture.out;
    if (c.eepromBytes) {
      EXPECT_EQ(s.ReadBytes("clone/eeprom.bin"), ImageOrBlank(s, "eeprom.bin", c.eepromBytes));
    } else {
      EXPECT_FALSE(s.dir().Exists("clone/eeprom.bin"));
    }
    if (c.efuse) {
      EXPECT_EQ(s.ReadBytes("clone/efuse.bin"), ImageOrBlank(s, "efuse.bin", 256));
    }
    if (flash) {
      EXPECT_EQ(s.ReadBytes("clone/flash.bin"), Pattern(128 * 1024, 3));
      EXPECT_EQ(s.ReadBytes("flash.bin"), Pattern(128 * 1024, 3));
    }

    // Exit codes are compared between the two boards and not with 0, so a board without an EEPROM
    // may fail a read as long as its clone fails with the same text.
    for (const std::vector<std::string>& read : std::vector<std::vector<std::string>>{{"/eeprom", "/r"}, {"/vMAC"}}) {
      SCOPED_TRACE(read[0]);
      RunResult original = s.Run(c.edition, read);
      RunResult clone = OnClone(s, c.edition, read);
      EXPECT_EQ(clone.exitCode, original.exitCode);
      EXPECT_EQ(clone.out, original.out);
    }

    // The same eFuse write burns the same bytes on both.
    if (c.efuse) {
      // Builds the board inside the test process, burns through the writer directly and copies the
      // cells out while the board still exists. Nothing is written if the board did not load,
      // because the check on ok() comes first.
      auto burn = [](const std::string& json, const std::string& dir, std::vector<uint8_t>* cells) {
        testsupport::BoardAdapter b(json, dir, PG_MODE_EFUSE);
        EXPECT_TRUE(b.ok());
        bool burned = b.ok() && EfuseWriteGMacIOReg(b.adapter(), 0xF0, 0x55, 1, 0);
        *cells = b.controller().efuse_image()->bytes();
        return burned;
      };
      std::vector<uint8_t> original, clone;
      EXPECT_TRUE(burn(s.Read("board.json"), s.dir().path(), &original));
      EXPECT_TRUE(burn(s.Read("clone/board.json"), s.dir().Path("clone"), &clone));
      EXPECT_EQ(clone, original);
      // Rules out two burns that agree only because neither changed a cell. It relies on the burn
      // staying in memory, with efuse.bin still holding the cells from before.
      EXPECT_NE(original, ImageOrBlank(s, "efuse.bin", 256));
    }
  }
}

TEST(BoardCapture, TheSelectedAdapterKeepsItsNumberOnTheClone) {
  Scenario s(Example("several.json"));
  RunResult capture = s.Run("ethburn", {"/#", "2", "--capture", "clone"});
  ASSERT_EQ(capture.exitCode, 0) << capture.out << capture.err;
  EXPECT_NE(capture.out.find("VXG8 at 02:00.1"), std::string::npos) << capture.out;
  EXPECT_EQ(capture.err, "") << "an adapter was chosen";
  RunResult first = s.Run("ethburn", {"--capture", "first"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.err.rfind("2 adapters found; using adapter 1 (PCI 01:00.0).", 0), 0u) << first.err;
  for (const std::vector<std::string>& read :
       std::vector<std::vector<std::string>>{{"/#", "2", "/eeprom", "/r"}, {"/v"}, {"/#", "1", "/vMAC"}}) {
    RunResult original = s.Run("ethburn", read);
    RunResult clone = OnClone(s, "ethburn", read);
    EXPECT_EQ(clone.exitCode, original.exitCode);
    EXPECT_EQ(clone.out, original.out);
  }
}

// The capture option comes before or after the action, and the last line has a malformed number,
// yet all four must give the same refusal. The zero port reads in the statistics show that the
// refusal comes before any access to the controller.
TEST(BoardCapture, WithAnyActionItIsRefusedBeforeAnythingIsTouched) {
  Scenario s(Example("f3/board.json"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--capture", "clone", "/eeprom", "/r"},
           {"/eeprom", "/w", "--capture", "clone"},
           {"--capture", "clone", "/#", "1", "/direct"},
           {"--capture", "clone", "/#", "x"}}) {
    RunResult r = s.Run("f1burn", args);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("--capture only reads the board"), std::string::npos) << r.err;
    EXPECT_FALSE(s.dir().Exists("clone"));
    EXPECT_NE(s.Read("stats.json").find("\"port_reads\": 0,"), std::string::npos) << s.Read("stats.json");
  }
}

}  // namespace

namespace {

// The dry run: the eFuse write rehearsed on the clone burns what it then
// burns on the original, and both runs say the same. Skipped while this
// build has no eFuse programming mode.
TEST(BoardCapture, AnEfuseWriteOnTheCloneBurnsWhatItBurnsOnTheOriginal) {
  struct Case {
    const char* folder;
    const char* cfg;
    const char* efuseCfg;
  } cases[] = {{"g8", "G8.cfg", "G8EF.cfg"}, {"g9", "G9.cfg", "G9EF.cfg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // The capture is taken before either configuration file exists. The same text is then written
    // twice, because a run may change its file and the real run must start from the same input as
    // the rehearsal.
    Scenario s(Example(std::string(c.folder) + "/board.json"));
    const std::string cfg = Example(std::string(c.folder) + "/" + c.cfg);
    ASSERT_EQ(s.Run("g1burn", {"--capture", "clone"}).exitCode, 0);
    s.Write(std::string("rehearsal/") + c.efuseCfg, cfg);
    // The working folder is rehearsal/, so the clone is named by its full path here; the relative
    // form used by OnClone would not resolve.
    RunResult rehearsal =
        testsupport::RunTool(testsupport::BinPath("g1burn"),
                             {"--programmer", "sim:" + s.dir().Path("clone/board.json"), "/efuse", "/w"}, "",
                             s.dir().Path("rehearsal"));
    // The skip leaves the whole test before the real run, so nothing is burned on the original.
    if (rehearsal.out.find("not available in this build") != std::string::npos) {
      GTEST_SKIP() << "no eFuse programming mode in this build";
    }
    s.Write(c.efuseCfg, cfg);
    RunResult real = s.Run("g1burn", {"/efuse", "/w"});
    EXPECT_EQ(rehearsal.exitCode, real.exitCode);
    EXPECT_EQ(rehearsal.out, real.out);
    EXPECT_EQ(s.ReadBytes("clone/efuse.bin"), s.ReadBytes("efuse.bin"));
    EXPECT_EQ(s.Read(std::string("rehearsal/") + c.efuseCfg), s.Read(c.efuseCfg));
  }
}

}  // namespace
