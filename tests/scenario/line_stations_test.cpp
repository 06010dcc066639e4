// Several stations of a factory line on one folder: serial production from
// one configuration file by stations running at once, each on its own board,
// the lock that makes them take turns, and the traceability log they share.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "scenario/eeprom_harness.h"
#include "scenario/efuse_harness.h"
#include "sim/controller.h"
#include "support/run_tool.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using eepromtest::Bytes;
using eepromtest::Hex;
using eepromtest::Word;
using testsupport::RunResult;
using testsupport::TempDir;
using Json = nlohmann::json;

std::string F3Cfg(const std::string& last, const std::string& endId = "D2") {
  return "VERSION = 1.004\nNODEID = 02 C0 DE 30 00 " + last + "\nENDID = 02 C0 DE 30 00 " + endId +
         "\nVID = C0 DE\nDID = D0 2F\nSN = 46 33 2D 30 30 30 00 " + last + "\n";
}

// Station k's board in the shared folder: boardK.json with eepromK.bin.
std::string StationBoard(const TempDir& dir, int k, const std::string& topKeys = "") {
  std::string eeprom = "eeprom" + std::to_string(k) + ".bin";
  std::string board = "board" + std::to_string(k) + ".json";
  dir.Write(board, testsupport::OneControllerBoard("VXF3", R"("eeprom": {"type": "93c46", "file": ")" + eeprom + "\"}",
                                                  topKeys));
  return board;
}

RunResult RunStation(const TempDir& dir, const std::string& board, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--programmer", "sim:" + board};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"/eeprom", "/w"});
  return testsupport::RunTool(testsupport::BinPath("f1burn"), args, "", dir.path(), 120);
}

std::vector<Json> LogLines(const TempDir& dir, const std::string& name) {
  std::vector<Json> lines;
  std::istringstream log(dir.Read(name));
  std::string line;
  while (std::getline(log, line)) {
    Json j = Json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not one JSON value: " << line;
    lines.push_back(j);
  }
  return lines;
}

std::vector<uint8_t> ReadImage(const std::string& path) {
  std::string bytes = testsupport::ReadFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string Mac(const std::vector<uint8_t>& id) {
  std::string text = Hex(id);
  for (char& c : text) c = c == ' ' ? ':' : c;
  return text;
}

struct Station {
  int boards = 0;
  RunResult last{-1, "", ""};
};

// Eight stations at once on one F3.cfg that holds 210 identities, each
// station programming board after board until the ENDID guard stops it.
// Every identity goes to exactly one board, in the file's order, none is
// skipped; the file ends naming the next one; the shared log holds one whole
// line per run whose identities are those of the saved images.
TEST(LineStations, EightStationsShareOneConfigurationFile) {
  const int kStations = 8;
  const int kIdentities = 0xD2;
  TempDir dir;
  dir.Write("F3.cfg", F3Cfg("01"));
  ASSERT_EQ(mkdir(dir.Path("boards").c_str(), 0755), 0);
  std::vector<std::string> boards;
  for (int k = 0; k < kStations; ++k) boards.push_back(StationBoard(dir, k));

  std::vector<Station> stations(kStations);
  std::vector<std::thread> threads;
  for (int k = 0; k < kStations; ++k) {
    threads.emplace_back([&, k] {
      Station& station = stations[k];
      for (;;) {
        station.last = RunStation(dir, boards[k], {"--log", "line.log"});
        if (station.last.exitCode != 0) return;
        std::string saved = "boards/" + std::to_string(k) + "-" + std::to_string(station.boards++) + ".bin";
        if (rename(dir.Path("eeprom" + std::to_string(k) + ".bin").c_str(), dir.Path(saved).c_str()) != 0) return;
      }
    });
  }
  for (std::thread& t : threads) t.join();

  int total = 0;
  for (int k = 0; k < kStations; ++k) {
    SCOPED_TRACE("station " + std::to_string(k));
    const RunResult& r = stations[k].last;
    EXPECT_EQ(r.exitCode, 11) << r.out << r.err;
    EXPECT_NE(r.out.find("\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Programming the following data"), std::string::npos) << r.out;
    EXPECT_FALSE(dir.Exists("eeprom" + std::to_string(k) + ".bin"));
    total += stations[k].boards;
  }
  EXPECT_EQ(total, kIdentities);

  // Every identity of the range on exactly one board, its serial number with it.
  std::map<std::string, std::vector<uint8_t>> images;  // "k-j" -> image
  std::set<int> handedOut;
  for (int k = 0; k < kStations; ++k) {
    for (int j = 0; j < stations[k].boards; ++j) {
      std::string name = std::to_string(k) + "-" + std::to_string(j);
      std::vector<uint8_t> image = ReadImage(dir.Path("boards/" + name + ".bin"));
      ASSERT_EQ(image.size(), 128u) << name;
      EXPECT_EQ(Word(image, 0), 0x6E37) << name;
      EXPECT_EQ(Hex(Bytes(image, 0x0E, 5)), "02 C0 DE 30 00") << name;
      EXPECT_EQ(Hex(Bytes(image, 0x20, 7)), "46 33 2D 30 30 30 00") << name;
      EXPECT_EQ(image[0x13], image[0x27]) << name;
      EXPECT_TRUE(handedOut.insert(image[0x13]).second) << "identity " << int(image[0x13]) << " twice";
      images[name] = image;
    }
  }
  ASSERT_EQ(handedOut.size(), static_cast<size_t>(kIdentities));
  EXPECT_EQ(*handedOut.begin(), 1);
  EXPECT_EQ(*handedOut.rbegin(), kIdentities);
  EXPECT_EQ(dir.Read("F3.cfg"), F3Cfg("D3"));
  EXPECT_EQ(dir.Read("F3.bak"), F3Cfg("D2"));
  std::vector<std::string> expected = {"F3.bak", "F3.cfg"};
  for (const std::string& b : boards) expected.push_back(b);
  expected.push_back("boards");
  expected.push_back("line.log");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testsupport::ListDir(dir.path()), expected);

  // The log: one line per run, each station's in its own order.
  std::vector<Json> lines = LogLines(dir, "line.log");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kIdentities + kStations));
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  std::vector<int> seen(kStations, 0);
  std::vector<bool> stopped(kStations, false);
  for (Json line : lines) {
    SCOPED_TRACE(line.dump());
    ASSERT_TRUE(line.is_object());
    EXPECT_TRUE(std::regex_match(line.value("time", ""), iso));
    EXPECT_FALSE(line.value("host", "").empty());
    EXPECT_EQ(line.value("edition", ""), "F1BURN");
    EXPECT_FALSE(line.value("version", "").empty());
    EXPECT_EQ(line.value("pci", ""), "01:00.0");
    EXPECT_EQ(line.value("model", ""), "VXF3");
    EXPECT_EQ(line.value("mode", ""), "eeprom");
    EXPECT_EQ(line.value("action", ""), "eeprom-write");
    EXPECT_EQ(line.value("config", ""), "F3.cfg");
    EXPECT_TRUE(line["virtual_us"].is_number_unsigned());
    EXPECT_TRUE(line["wall_us"].is_number());
    EXPECT_EQ(line["before"]["mac"], Json("02:00:00:00:00:01"));  // each board new from the maker
    int k = -1;
    for (int s = 0; s < kStations; ++s) {
      if (line.value("programmer", "") == "sim:" + boards[s]) k = s;
    }
    ASSERT_GE(k, 0);
    ASSERT_FALSE(stopped[k]) << "a line after the station's last run";
    if (line.value("status", -1) == 11) {
      stopped[k] = true;
      EXPECT_TRUE(line["after"].is_null());
      continue;
    }
    ASSERT_EQ(line.value("status", -1), 0);
    const std::vector<uint8_t>& image = images[std::to_string(k) + "-" + std::to_string(seen[k]++)];
    EXPECT_EQ(line["after"]["mac"], Json(Mac(Bytes(image, 0x0E, 6))));
    EXPECT_EQ(line["after"]["sn"], Json(Hex(Bytes(image, 0x20, 8))));
  }
  for (int k = 0; k < kStations; ++k) {
    EXPECT_EQ(seen[k], stations[k].boards);
    EXPECT_TRUE(stopped[k]);
  }
}

// A station killed in the middle of its write, while it holds the file,
// blocks no one: its lock ends with its process, and the next station takes
// the identity the file names at once.
TEST(LineStations, AStationKilledWhileHoldingTheFileBlocksNoOne) {
  // Where the write is half done: half of a whole run's port accesses.
  TempDir reference;
  reference.Write("F3.cfg", F3Cfg("01"));
  std::string refBoard = StationBoard(reference, 0, R"("stats": "stats.json")");
  ASSERT_EQ(RunStation(reference, refBoard, {}).exitCode, 0);
  const uint64_t half = testsupport::PortAccesses(reference.Read("stats.json")) / 2;

  TempDir dir;
  dir.Write("F3.cfg", F3Cfg("01"));
  std::string killed = StationBoard(dir, 0, R"("signal_after": )" + std::to_string(half) + R"(, "signal": "SIGKILL")");
  RunResult r = RunStation(dir, killed, {});
  ASSERT_EQ(r.exitCode, 128 + 9) << r.out << r.err;
  // Whatever the file names now goes to no board yet: the killed one is not
  // signed (it saved nothing), so the next board may take it.
  const std::string named = dir.Read("F3.cfg");
  ASSERT_TRUE(named == F3Cfg("01") || named == F3Cfg("02")) << named;
  const std::string last = named == F3Cfg("01") ? "01" : "02";

  std::string next = StationBoard(dir, 1);
  r = RunStation(dir, next, {"--lock-wait", "0"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("Waiting for"), std::string::npos) << r.out;
  std::vector<uint8_t> image = ReadImage(dir.Path("eeprom1.bin"));
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(Word(image, 0), 0x6E37);
  EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), "02 C0 DE 30 00 " + last);
  EXPECT_EQ(dir.Read("F3.cfg"), F3Cfg(last == "01" ? "02" : "03"));
}

// A station that finds the file held past its --lock-wait says so, ends with
// its mode's status of a configuration file that cannot be opened and
// changes nothing: no part, no file. A stop signal ends the wait at once.
// Once the file is free the same run is the normal one.
TEST(LineStations, AStationThatWaitsPastItsTimeChangesNothing) {
  struct Case {
    const char* name;
    const char* sample;  // nullptr: an F3 board of its own with F3.cfg
    const char* cfg;
    std::string edition;
    std::vector<std::string> args;
    std::string topKeys;
    std::vector<std::string> wait;
    int status;
    std::string message;
    const char* advanced;  // in the file after the normal run
  };
  const std::string waited = " is held by another station; it was not free within 0.2 s.\n The board was not programmed.\n";
  const Case cases[] = {
      {"the wait runs out", nullptr, "F3.cfg", "f1burn", {"/eeprom", "/w"}, "", {"--lock-wait", "0.2"}, 11,
       "\n Waiting for F3.cfg: another station holds it.\n Error: F3.cfg" + waited + "\n PG EEPROM is Failed!!!",
       "NODEID = 02 C0 DE 30 00 02"},
      {"a stop signal ends it", nullptr, "F3.cfg", "f1burn", {"/eeprom", "/w"}, R"("signal_after": 1, "signal": "SIGINT")",
       {}, 11, "\n Error: the wait for F3.cfg was stopped.\n The board was not programmed.\n\n PG EEPROM is Failed!!!",
       nullptr},
      {"in eFuse mode", "g8ef", "G8EF.cfg", "g1burn", {"/efuse", "/w"}, "", {"--lock-wait", "0.2"}, 5,
       "\n Use EFuse\n Waiting for G8EF.cfg: another station holds it.\n Error: G8EF.cfg" + waited +
           "\n PG EFuse is Failed!!!",
       "NODEID  = 02 C0 DE 80 00 02"},
      {"in flash mode", "g7b", "G7SPI.cfg", "g1burn", {"/flash", "/wr"}, "", {"--lock-wait", "0.2"}, 1,
       "\n Program Flash \n\n Waiting for G7SPI.cfg: another station holds it.\n Error: G7SPI.cfg" + waited,
       "NODEID     = 02 47 37 00 00 02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string board = "board.json";
    if (c.sample) {
      const std::string from = std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.sample + "/";
      for (const std::string& name : testsupport::ListDir(from)) dir.Write(name, testsupport::ReadFile(from + name));
    } else {
      dir.Write("F3.cfg", F3Cfg("01"));
      board = StationBoard(dir, 0, c.topKeys);
    }
    const std::vector<std::string> files = testsupport::ListDir(dir.path());
    const std::string cfg = dir.Read(c.cfg);
    FILE_LOCK held = {};
    std::string why;
    ASSERT_EQ(LockFileExclusive(dir.Path(c.cfg).c_str(), 0, &held, &why, nullptr), FILE_LOCK_TAKEN) << why;

    std::vector<std::string> args = {"--programmer", "sim:" + board, "--log", "line.log"};
    args.insert(args.end(), c.wait.begin(), c.wait.end());
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = testsupport::RunTool(testsupport::BinPath(c.edition), args, "", dir.path(), 120);
    EXPECT_EQ(r.exitCode, c.status) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("93C46 is Selected"), std::string::npos) << r.out;
    EXPECT_EQ(dir.Read(c.cfg), cfg);
    std::vector<std::string> expected = files;
    expected.push_back("line.log");
    if (c.sample) {
      // The sample boards count what they do.
      expected.push_back("stats.json");
      Json stats = Json::parse(dir.Read("stats.json"));
      for (const char* count : {"eeprom_word_writes", "efuse_burns", "flash_page_programs", "flash_sector_erases"}) {
        EXPECT_EQ(stats[count], Json(0)) << count;
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testsupport::ListDir(dir.path()), expected) << "no part saved, no file made";
    std::vector<Json> lines = LogLines(dir, "line.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["status"], Json(c.status));
    EXPECT_EQ(lines[0]["config"], Json(c.cfg));
    EXPECT_TRUE(lines[0]["after"].is_null());

    UnlockFile(&held);
    if (!c.advanced) continue;
    r = testsupport::RunTool(testsupport::BinPath(c.edition), args, "", dir.path(), 120);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(dir.Read(c.cfg).find(c.advanced), std::string::npos) << dir.Read(c.cfg);
  }
}

// A log or a wait the run cannot use stops it before any part is touched;
// a log that does not take a board's line fails the run that programmed it.
TEST(LineStations, PlatformOptionsTheRunCannotUseStopIt) {
  struct Case {
    std::vector<std::string> options;
    const char* error;
  };
  const Case refused[] = {
      {{"--log", "."}, "--log .: cannot be opened for appending: Is a directory\n"},
      {{"--log", "missing/line.log"}, "--log missing/line.log: cannot be opened for appending: No such file or directory\n"},
      {{"--lock-wait", "soon"}, "--lock-wait soon: expected a number of seconds from 0 to 3600\n"},
      {{"--lock-wait", "-1"}, "--lock-wait -1: expected a number of seconds from 0 to 3600\n"},
      {{"--lock-wait", "3601"}, "--lock-wait 3601: expected a number of seconds from 0 to 3600\n"},
      {{"--lock-wait", "nan"}, "--lock-wait nan: expected a number of seconds from 0 to 3600\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    TempDir dir;
    dir.Write("F3.cfg", F3Cfg("01"));
    std::string board = StationBoard(dir, 0);
    RunResult r = RunStation(dir, board, c.options);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out.find("Use EEPROM"), std::string::npos) << r.out;
    EXPECT_EQ(dir.Read("F3.cfg"), F3Cfg("01"));
    EXPECT_FALSE(dir.Exists("eeprom0.bin"));
  }

  TempDir dir;
  dir.Write("F3.cfg", F3Cfg("01"));
  std::string board = StationBoard(dir, 0);
  RunResult r = RunStation(dir, board, {"--log", "/dev/full"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("\n Error: the log /dev/full did not take the line of this adapter (No space left on device).\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.Read("F3.cfg"), F3Cfg("02"));  // the board was programmed all the same

  // /flash /efuse: without the flash action's line the eFuse action does not
  // start, and the run says so once.
  TempDir g7;
  const std::string from = std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/";
  for (const std::string& name : testsupport::ListDir(from)) g7.Write(name, testsupport::ReadFile(from + name));
  const std::string efuseCfg = g7.Read("G7EF.cfg");
  r = testsupport::RunTool(testsupport::BinPath("g1burn"),
                           {"--programmer", "sim:board.json", "--log", "/dev/full", "/flash", "/efuse", "/w", "/wr"}, "",
                           g7.path(), 120);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  const std::string error = "did not take the line of this adapter";
  ASSERT_NE(r.out.find(error), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(error, r.out.find(error) + 1), std::string::npos) << r.out;
  EXPECT_NE(g7.Read("G7SPI.cfg").find("\nNODEID     = 02 47 37 00 00 02\n"), std::string::npos);
  EXPECT_EQ(g7.Read("G7EF.cfg"), efuseCfg);
  EXPECT_FALSE(g7.Exists("efuse.bin"));
}

// What a saved G7 or G8 board carries: the node ID of its flash settings,
// or the MAC address its eFuse records load at power-up.
std::string CarriedMac(const std::string& part, const std::string& model, const std::string& path) {
  std::vector<uint8_t> image = ReadImage(path);
  if (part == "flash") return image.size() >= 4096 + 118 ? Mac(Bytes(image, 4096 + 112, 6)) : "short image";
  testsupport::Scenario s(efusetest::Board(model));
  s.WriteBytes("efuse.bin", image);
  eepromtest::InProcess board(s);
  std::array<uint8_t, 6> mac = board.controller().Mac();
  return Mac(std::vector<uint8_t>(mac.begin(), mac.end()));
}

// The eFuse and flash configuration files on a line: two stations at once,
// each on its own board, programming board after board from one sample
// folder. Each file hands every node ID to one board, in order, and ends
// naming the next; the log has a line for each action, whose identity is
// the one in that board's saved flash or eFuse. /flash /efuse writes two
// files in one run, the flash action's line first.
TEST(LineStations, TwoStationsShareTheEfuseOrFlashConfigurationFile) {
  struct Step {
    const char* part;  // "flash" or "efuse": the saved part and the line's mode
    const char* cfg;
    const char* prefix;     // of the node IDs the file hands out, in the log's form
    const char* nextLine;   // the file's NODEID line after the runs
  };
  struct Case {
    const char* sample;
    const char* model;
    std::vector<std::string> args;
    std::vector<Step> steps;
  };
  const Step efuse = {"efuse", "G8EF.cfg", "02:C0:DE:80:00:0", "\nNODEID  = 02 C0 DE 80 00 09\n"};
  const Step flash = {"flash", "G7SPI.cfg", "02:47:37:00:00:0", "\nNODEID     = 02 47 37 00 00 09\n"};
  const Step flashEfuse = {"efuse", "G7EF.cfg", "02:47:37:80:00:0", "\nNODEID  = 02 47 37 80 00 09\n"};
  const Case cases[] = {
      {"g8ef", "VXG8", {"/efuse", "/w"}, {efuse}},
      {"g7b", "VXG7revB", {"/flash", "/wr"}, {flash}},
      {"g7b", "VXG7revB", {"/flash", "/efuse", "/w", "/wr"}, {flash, flashEfuse}},
  };
  const int kStations = 2;
  const int kRuns = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    TempDir dir;
    for (const std::string& name : testsupport::ListDir(std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.sample)) {
      if (name != "board.json") dir.Write(name, testsupport::ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.sample + "/" + name));
    }
    ASSERT_EQ(mkdir(dir.Path("boards").c_str(), 0755), 0);
    std::vector<std::string> boards;
    for (int k = 0; k < kStations; ++k) {
      const std::string n = std::to_string(k);
      std::string keys = R"("eeprom": {"type": "none"}, "efuse": {"file": "efuse)" + n + R"(.bin"})";
      if (c.steps[0].part == std::string("flash")) {
        keys += R"(, "flash": {"jedec": "EF 30 14", "file": "flash)" + n + R"(.bin"}, "mgmt": {"running": false})";
      }
      boards.push_back("board" + n + ".json");
      dir.Write(boards.back(), testsupport::OneControllerBoard(c.model, keys));
    }

    std::vector<RunResult> last(kStations, RunResult{-1, "", ""});
    std::vector<std::thread> threads;
    for (int k = 0; k < kStations; ++k) {
      threads.emplace_back([&, k] {
        const std::string n = std::to_string(k);
        std::vector<std::string> args = {"--programmer", "sim:" + boards[k], "--log", "line.log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (int j = 0; j < kRuns; ++j) {
          last[k] = testsupport::RunTool(testsupport::BinPath("g1burn"), args, "", dir.path(), 120);
          if (last[k].exitCode != 0) return;
          for (const Step& step : c.steps) {
            const std::string saved = "boards/" + n + "-" + std::to_string(j) + "." + step.part;
            if (rename(dir.Path(step.part + n + ".bin").c_str(), dir.Path(saved).c_str()) != 0) last[k].exitCode = -2;
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (const RunResult& r : last) ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    std::map<std::string, std::string> carried;  // "k-j.part" -> MAC
    for (const Step& step : c.steps) {
      std::set<std::string> got;
      std::set<std::string> want;
      for (int k = 0; k < kStations; ++k) {
        for (int j = 0; j < kRuns; ++j) {
          const std::string saved = std::to_string(k) + "-" + std::to_string(j) + "." + step.part;
          carried[saved] = CarriedMac(step.part, c.model, dir.Path("boards/" + saved));
          EXPECT_TRUE(got.insert(carried[saved]).second) << carried[saved] << " twice";
          want.insert(step.prefix + std::to_string(k * kRuns + j + 1));
        }
      }
      EXPECT_EQ(got, want) << step.cfg;
      EXPECT_NE(dir.Read(step.cfg).find(step.nextLine), std::string::npos) << dir.Read(step.cfg);
    }

    // Each station's lines in its own order, a line for each step of a run.
    std::vector<Json> lines = LogLines(dir, "line.log");
    ASSERT_EQ(lines.size(), kStations * kRuns * c.steps.size());
    std::vector<size_t> seen(kStations, 0);
    for (const Json& line : lines) {
      SCOPED_TRACE(line.dump());
      const int k = line.value("programmer", "") == "sim:" + boards[1] ? 1 : 0;
      ASSERT_EQ(line.value("programmer", ""), "sim:" + boards[k]);
      const Step& step = c.steps[seen[k] % c.steps.size()];
      const std::string saved = std::to_string(k) + "-" + std::to_string(seen[k]++ / c.steps.size()) + "." + step.part;
      EXPECT_EQ(line.value("status", -1), 0);
      EXPECT_EQ(line.value("mode", ""), step.part);
      EXPECT_EQ(line.value("action", ""), step.part == std::string("flash") ? "flash-write" : "efuse-write");
      EXPECT_EQ(line.value("config", ""), step.cfg);
      EXPECT_EQ(line["after"]["mac"], Json(carried[saved]));
    }
  }
}

}  // namespace
