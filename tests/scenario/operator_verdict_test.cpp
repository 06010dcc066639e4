// What the operator sees at the station: the verdict line on standard
// error, the log's record of what the board holds, and the rework check,
// on the sample boards of examples/.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using testsupport::ReadFile;
using testsupport::Scenario;

// A sample's folder copied into a scenario; boardKeys are added to its
// device's part (e.g. R"("fail_words": [8])" into "eeprom").
struct Sample {
  const char* folder;
  const char* edition;
  std::vector<const char*> files;
  const char* part;  // the machine file's part key whose object takes extra keys
};

const Sample kF3 = {"f3", "f1burn", {"F3.cfg"}, "eeprom"};
const Sample kG8 = {"g8ef", "g1burn", {"G8EF.cfg"}, "efuse"};
const Sample kG7 = {"g7b", "ethburn", {"G7SPI.cfg", "G7SPI.bin"}, "flash"};

std::string SampleBoard(const Sample& sample, const std::string& partKeys = "") {
  std::string board = ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + sample.folder + "/board.json");
  if (!partKeys.empty()) {
    const std::string file = std::string("\"") + sample.part + "\": { ";
    size_t at = board.find(file);
    EXPECT_NE(at, std::string::npos) << board;
    board.insert(at + file.size(), partKeys + ", ");
  }
  return board;
}

void CopySample(Scenario& s, const Sample& sample) {
  for (const char* name : sample.files) {
    s.Write(name, ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + sample.folder + "/" + name));
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The last line of standard error, the verdict.
std::string Verdict(const testsupport::RunResult& r) {
  std::vector<std::string> lines = Lines(r.err);
  return lines.empty() ? "" : lines.back();
}

std::vector<json> LogLines(const Scenario& s) {
  std::vector<json> lines;
  for (const std::string& line : Lines(s.Read("line.log"))) lines.push_back(json::parse(line));
  return lines;
}

TEST(Verdict, PassSaysWhatTheBoardGotAndWhatIsLeft) {
  const std::string kTime = R"( [0-9]+\.[0-9]{2} s)";
  struct Case {
    Sample sample;
    std::vector<std::string> args;
    std::string pattern;
  };
  const Case cases[] = {
      {kF3, {"/eeprom", "/w"},
       "PASS 01:00\\.0 VXF3 eeprom-write MAC 02:C0:DE:30:00:01 SN F3-00001" + kTime + "; 65,534 identities left"},
      {kG8, {"/efuse", "/w"},
       "PASS 01:00\\.0 VXG8 efuse-write MAC 02:C0:DE:80:00:01 SN G8-00001" + kTime + "; 65,534 identities left"},
      // The flash file has no ENDID: what is left of the block.
      {kG7, {"/flash", "/wr"}, "PASS 01:00\\.0 VXG7revB flash-write MAC 02:47:37:00:00:01" + kTime +
                                   "; 16,777,213 identities left"},
      // An action that gives no identity.
      {kF3, {"/eeprom", "/r"}, "PASS 01:00\\.0 VXF3 eeprom-read" + kTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Scenario s(SampleBoard(c.sample));
    CopySample(s, c.sample);
    auto r = s.Run(c.sample.edition, c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.pattern + "\n"))) << r.err;
    EXPECT_EQ(r.out.find("PASS"), std::string::npos) << "standard output is as it was";
  }
}

TEST(Verdict, FailSaysTheStatusTheCauseAndWhatBecameOfTheIdentity) {
  struct Case {
    const char* what;
    Sample sample;
    std::string partKeys;
    std::vector<std::string> args;
    bool removeCfg;
    int exitCode;
    std::string verdict;
  };
  const Case cases[] = {
      {"no configuration file", kF3, "", {"/eeprom", "/w"}, true, 11,
       "FAIL 01:00.0 VXF3 eeprom-write status 11 (configuration file not read): the configuration file is missing "
       "or a line of it is wrong; check the configuration file in the line's folder"},
      {"a word that does not take", kF3, R"("fail_words": [8])", {"/eeprom", "/w"}, false, 1,
       "FAIL 01:00.0 VXF3 eeprom-write status 1 (verification failed): the part did not read back as written; "
       "reseat the board and run again; if it fails again, set the board aside; MAC 02:C0:DE:30:00:01 returned"},
      {"a record fails before the identity's", kG8, R"("fail_burns": [{"pos": "0x0C", "times": 20}])",
       {"/efuse", "/w"}, false, 48,
       "FAIL 01:00.0 VXG8 efuse-write status 48 (eFuse write failed): the record stream, the configuration or a "
       "record write failed; see the messages above; a board whose eFuse write failed twice goes to an engineer; "
       "MAC 02:C0:DE:80:00:01 returned"},
      {"a record of the identity fails", kG8, R"("fail_burns": [{"pos": "0x20", "times": 20}])", {"/efuse", "/w"},
       false, 48,
       "FAIL 01:00.0 VXG8 efuse-write status 48 (eFuse write failed): the record stream, the configuration or a "
       "record write failed; see the messages above; a board whose eFuse write failed twice goes to an engineer; "
       "MAC 02:C0:DE:80:00:01 skipped"},
      {"a stuck flash", kG7, R"("busy_stuck": true)", {"/flash", "/wr"}, false, 23,
       "FAIL 01:00.0 VXG7revB flash-write status 23 (flash program failed): a flash program or erase failed, or the "
       "flash was not identified; reseat the board and run again; if it fails again, set the board aside; "
       "MAC 02:47:37:00:00:01 returned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s(SampleBoard(c.sample, c.partKeys));
    CopySample(s, c.sample);
    if (c.removeCfg) remove(s.dir().Path(c.sample.files[0]).c_str());
    auto r = s.Run(c.sample.edition, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_EQ(Verdict(r), c.verdict) << r.err;
  }
}

TEST(Verdict, QuietAndColourChangeOnlyTheLine) {
  Scenario s(SampleBoard(kF3));
  CopySample(s, kF3);
  auto quiet = s.Run("f1burn", {"--quiet", "/eeprom", "/w"});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  auto colour = s.Run("f1burn", {"--color", "/eeprom", "/r"});
  EXPECT_EQ(colour.err.rfind("\x1b[32mPASS\x1b[0m 01:00.0 VXF3 eeprom-read ", 0), 0u) << colour.err;
  auto never = s.Run("f1burn", {"--color=never", "/eeprom", "/r"});
  EXPECT_EQ(never.err.rfind("PASS 01:00.0", 0), 0u) << never.err;
  EXPECT_EQ(s.Run("f1burn", {"--quiet", "/eeprom", "/r"}).out, s.Run("f1burn", {"/eeprom", "/r"}).out);

  auto bad = s.Run("f1burn", {"--color=pink", "/eeprom", "/r"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "--color pink: expected always, never or auto\n");
}

// The log says what the board holds after the action, read from it: a
// repeated eFuse write gives a new node ID, but the serial number is burned
// once; a failed flash write leaves the board as it was.
TEST(TraceLog, AfterIsWhatTheBoardHolds) {
  Scenario g8(SampleBoard(kG8));
  CopySample(g8, kG8);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(g8.Run("g1burn", {"--log", "line.log", "/efuse", "/w"}).exitCode, 0);
  auto read = g8.Run("g1burn", {"/efuse", "/r"});
  EXPECT_NE(read.out.find("47 38 2D 30 30 30 30 31"), std::string::npos) << "the board's serial number";
  std::vector<json> lines = LogLines(g8);
  ASSERT_EQ(lines.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const json& line = lines[k];
    EXPECT_EQ(line["action"], "efuse-write");
    EXPECT_EQ(line["after"]["mac"], "02:C0:DE:80:00:0" + std::to_string(k + 1));
    EXPECT_EQ(line["after"]["sn"], "47 38 2D 30 30 30 30 31");
    EXPECT_EQ(line["after"]["sn_text"], "G8-00001");
    // What the write handed out: the file's identity, which it used up.
    EXPECT_EQ(line["identity"]["state"], "used");
    EXPECT_EQ(line["identity"]["sn_text"], "G8-0000" + std::to_string(k + 1));
    EXPECT_EQ(line["identity"]["source"], "G8EF.cfg");
    EXPECT_EQ(line["identity"]["left"], 65534 - k);
    EXPECT_EQ(line["verified"], true);
    EXPECT_EQ(line["rework"], k == 0 ? json(nullptr) : json("02:C0:DE:80:00:0" + std::to_string(k)));
    EXPECT_EQ(line["status_name"], "passed");
  }

  Scenario g7(SampleBoard(kG7));
  CopySample(g7, kG7);
  ASSERT_EQ(g7.Run("ethburn", {"/flash", "/wr"}).exitCode, 0);
  g7.Write("board.json", SampleBoard(kG7, R"("busy_stuck": true)"));
  auto failed = g7.Run("ethburn", {"--log", "line.log", "/flash", "/wr"});
  EXPECT_EQ(failed.exitCode, 23);
  std::vector<json> flash = LogLines(g7);
  ASSERT_EQ(flash.size(), 1u);
  EXPECT_EQ(flash[0]["action"], "flash-write");
  EXPECT_EQ(flash[0]["status"], 23);
  EXPECT_EQ(flash[0]["status_name"], "flash program failed");
  // A part that stays busy answers no read: nothing of it could be read.
  EXPECT_EQ(flash[0]["after"], nullptr);
  EXPECT_EQ(flash[0]["identity"]["state"], "returned");
  EXPECT_EQ(flash[0]["identity"]["mac"], "02:47:37:00:00:02");
  EXPECT_EQ(flash[0]["rework"], "02:47:37:00:00:01");
  EXPECT_NE(g7.Read("G7SPI.cfg").find("NODEID     = 02 47 37 00 00 02"), std::string::npos)
      << "the file names the returned identity again";
}

// A second write to a board that already carries an identity of this line:
// said in the verdict and the log; --fresh-only refuses the board before
// anything is written, with its own status, and the identity stays free.
TEST(Rework, SaidOnEveryModeAndRefusedWithFreshOnly) {
  struct Case {
    Sample sample;
    std::vector<std::string> args;
    const char* image;
    const char* held;
  };
  const Case cases[] = {
      {kF3, {"/eeprom", "/w"}, "eeprom.bin", "02:C0:DE:30:00:01"},
      {kG8, {"/efuse", "/w"}, "efuse.bin", "02:C0:DE:80:00:01"},
      {kG7, {"/flash", "/wr"}, "flash.bin", "02:47:37:00:00:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample.folder);
    Scenario s(SampleBoard(c.sample));
    CopySample(s, c.sample);
    auto first = s.Run(c.sample.edition, c.args);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(Verdict(first).find("REWORK"), std::string::npos) << "a fresh board";

    const std::string cfg = s.Read(c.sample.files[0]);
    const std::vector<uint8_t> image = s.ReadBytes(c.image);
    std::vector<std::string> fresh = {"--fresh-only", "--log", "line.log"};
    fresh.insert(fresh.end(), c.args.begin(), c.args.end());
    auto refused = s.Run(c.sample.edition, fresh);
    EXPECT_EQ(refused.exitCode, 70) << refused.out;
    EXPECT_NE(refused.out.find(std::string("\n Error: the board already carries ") + c.held +
                               ", an identity of this line: --fresh-only refuses it; nothing was written to it.\n"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(Verdict(refused).find(std::string(" status 70 (board already carries an identity): ")),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(s.Read(c.sample.files[0]), cfg) << "the identity is not used up";
    EXPECT_EQ(s.ReadBytes(c.image), image) << "nothing was written";
    json line = LogLines(s).back();
    EXPECT_EQ(line["rework"], c.held);
    EXPECT_EQ(line["after"]["mac"], c.held);

    auto again = s.Run(c.sample.edition, c.args);
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(Verdict(again).substr(0, 4), "PASS");
    EXPECT_NE(Verdict(again).find(std::string("; REWORK: the board held ") + c.held), std::string::npos)
        << again.err;
  }
}

// An EEPROM that holds a MAC address of another block, or of this block
// above the file's NODEID, carries no identity of this line.
TEST(Rework, OnlyAMacOfTheLinesBlockBelowItsNodeIdCounts) {
  const char* const kNext[] = {"02 C0 DF 30 00 02", "02 C0 DE 30 00 00"};
  for (const char* next : kNext) {
    SCOPED_TRACE(next);
    Scenario s(SampleBoard(kF3));
    CopySample(s, kF3);
    ASSERT_EQ(s.Run("f1burn", {"/eeprom", "/w"}).exitCode, 0);  // the board holds 02:C0:DE:30:00:01
    std::string cfg = s.Read("F3.cfg");
    cfg.replace(cfg.find("02 C0 DE 30 00 02"), 17, next);
    cfg.replace(cfg.find("02 C0 DE 30 FF FF"), 17, "02 C0 DF 30 FF FF");
    s.Write("F3.cfg", cfg);
    auto r = s.Run("f1burn", {"--fresh-only", "/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Verdict(r).find("REWORK"), std::string::npos) << r.err;
  }
}

// --sn-counter decimal: a text serial number counts in its last ASCII
// digits; past them the write stops as at the end of the range, and one
// that ends in no digit is a file that cannot be advanced.
TEST(SnCounter, DecimalCarriesAndStopsAtItsLastDigits) {
  struct Case {
    Sample sample;
    std::vector<std::string> args;
    const char* sn;    // the file's SN line, replacing the sample's
    int exitCode;
    const char* next;  // the SN line after the run
  };
  const char* kF3Sn = "46 33 2D 30 30 30 30 31";
  const char* kG8Sn = "47 38 2D 30 30 30 30 31";
  const Case cases[] = {
      {kF3, {"/eeprom", "/w"}, "46 33 2D 30 30 30 30 39", 0, "46 33 2D 30 30 30 31 30"},
      {kF3, {"/eeprom", "/w"}, "46 33 2D 30 39 39 39 39", 0, "46 33 2D 31 30 30 30 30"},
      {kF3, {"/eeprom", "/w"}, "46 33 2D 39 39 39 39 39", 3, "46 33 2D 39 39 39 39 39"},
      {kF3, {"/eeprom", "/w"}, "46 33 2D 30 30 30 30 3A", 11, "46 33 2D 30 30 30 30 3A"},
      {kG8, {"/efuse", "/w"}, "47 38 2D 30 30 30 30 39", 0, "47 38 2D 30 30 30 31 30"},
      {kG8, {"/efuse", "/w"}, "47 38 2D 39 39 39 39 39", 3, "47 38 2D 39 39 39 39 39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample.folder) + " " + c.sn);
    Scenario s(SampleBoard(c.sample));
    CopySample(s, c.sample);
    std::string cfg = s.Read(c.sample.files[0]);
    const std::string old = c.sample.folder == std::string("f3") ? kF3Sn : kG8Sn;
    cfg.replace(cfg.find(old), old.size(), c.sn);
    s.Write(c.sample.files[0], cfg);
    std::vector<std::string> args = {"--sn-counter", "decimal"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(c.sample.edition, args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(s.Read(c.sample.files[0]).find(std::string("= ") + c.next + "\n"), std::string::npos)
        << s.Read(c.sample.files[0]);
    if (c.exitCode == 3) {
      EXPECT_NE(r.out.find("\n Error: the SN range is used up: "), std::string::npos) << r.out;
      EXPECT_NE(Verdict(r).find(" status 3 (identities used up): "), std::string::npos) << r.err;
    }
  }
  auto bad = Scenario(SampleBoard(kF3)).Run("f1burn", {"--sn-counter", "octal", "/eeprom", "/r"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "--sn-counter octal: expected binary or decimal\n");
}

}  // namespace
