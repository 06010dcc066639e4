// Serial production from the ledger: stations (processes on simulated boards)
// drawing from one pool at once, a station cut off in the middle of a write,
// a write that fails, the file flow's identities for one station, and the
// errors that end a run before any part is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/hex_text.h"
#include "ledger/ledger_boards.h"
#include "ledger/ledger_server.h"
#include "platform/file_lock.h"
#include "support/run_tool.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using ledgertest::BoardIdentity;
using ledgertest::BoardJson;
using ledgertest::F3Cfg;
using ledgertest::LedgerTest;
using ledgertest::ReservedMac;
using testsupport::BinPath;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::RunTool;
using testsupport::TempDir;

// The file with the last values of the line that starts with `line` replaced
// (a pool made from an example needs only its first identities; a station's
// file that names other values shows that the ledger's went to the board).
std::string WithLastValue(std::string cfg, const std::string& line, const std::string& value) {
  size_t at = cfg.find(line);
  size_t end = at == std::string::npos ? at : cfg.find('\n', at + 1);
  if (end != std::string::npos && end >= value.size()) cfg.replace(end - value.size(), value.size(), value);
  return cfg;
}

uint64_t PortAccesses(const TempDir& station, int k) {
  return testsupport::PortAccesses(station.Read("stats_" + std::to_string(k) + ".json"));
}

class LedgerProduction : public LedgerTest {
 protected:
  // One board programmed at a station, from the file or from the ledger.
  RunResult Program(const TempDir& station, int k, const std::string& pool) {
    std::vector<std::string> args = {"--programmer", "sim:board_" + std::to_string(k) + ".json"};
    if (!pool.empty()) args.insert(args.end(), {"--ledger", Url(), "--pool", pool});
    args.insert(args.end(), {"/eeprom", "/w"});
    return RunTool(BinPath("f1burn"), args, "", station.path());
  }
  // "mac sn" of every identity in a state, in pool order.
  std::vector<std::string> InState(const std::string& state) {
    return Sql("SELECT upper(mac::text) || ' ' || coalesce(sn, '') FROM ethburn.identities WHERE state = '" + state +
               "' ORDER BY seq");
  }
};

struct BoardRun {
  int station;
  int board;
  RunResult result;
  std::string identity;  // what the board holds afterwards
};

// Eight stations program 51 boards each from one pool at the same time. One
// board's EEPROM does not take a word, one station loses power in the middle
// of a write. Every other board gets a distinct identity; together with the
// one the lost station holds they are the pool's first ones, in pool order,
// none skipped; the failed board's identity went to another board (or to
// the lost station).
TEST_F(LedgerProduction, EightStationsShareOnePool) {
  const std::string cfg = F3Cfg("02 C0 DE 30 00 F0", "02 C0 DE 30 03 00", "46 33 2D 30 00 00 00 F0");
  MakePool("LINE", cfg);
  const int kStations = 8;
  const int kBoards = 51;
  const int kFaultStation = 2, kFaultBoard = 5;
  const int kCutStation = 5, kCutBoard = 7;

  std::vector<std::unique_ptr<TempDir>> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.push_back(std::make_unique<TempDir>());
    stations[s]->Write("F3.cfg", cfg);
    for (int k = 0; k < kBoards; ++k) {
      stations[s]->Write("board_" + std::to_string(k) + ".json",
                         BoardJson(k, s == kFaultStation && k == kFaultBoard ? R"(, "fail_words": [3])" : ""));
    }
  }
  std::vector<std::vector<BoardRun>> runs(kStations);
  std::vector<std::thread> threads;
  for (int s = 0; s < kStations; ++s) {
    threads.emplace_back([&, s] {
      TempDir& station = *stations[s];
      for (int k = 0; k < kBoards; ++k) {
        if (s == kCutStation && k == kCutBoard) {
          // The power goes about half-way through a run like the first one.
          uint64_t cut = PortAccesses(station, 0) / 2;
          station.Write("board_" + std::to_string(k) + ".json",
                        BoardJson(k, "", R"(, "power_cut_after": )" + std::to_string(cut)));
        }
        RunResult r = Program(station, k, "LINE");
        runs[s].push_back({s, k, r, BoardIdentity(station, k)});
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<std::string> good;  // identities of the boards that were programmed
  std::string faultMac, cutMac;
  for (int s = 0; s < kStations; ++s) {
    std::string last;
    for (const BoardRun& b : runs[s]) {
      SCOPED_TRACE("station " + std::to_string(s) + " board " + std::to_string(b.board));
      if (s == kFaultStation && b.board == kFaultBoard) {
        EXPECT_EQ(b.result.exitCode, 1) << b.result.out;
        EXPECT_EQ(b.identity, "");
        faultMac = ReservedMac(b.result.out);
        EXPECT_NE(b.result.out.find("\n Ledger: " + faultMac + " is back in pool LINE"), std::string::npos)
            << b.result.out;
        continue;
      }
      if (s == kCutStation && b.board == kCutBoard) {
        EXPECT_EQ(b.result.exitCode, 137) << b.result.out;
        EXPECT_EQ(b.identity, "");  // cut before the image became valid
        cutMac = ReservedMac(b.result.out);
        continue;
      }
      ASSERT_EQ(b.result.exitCode, 0) << b.result.out << b.result.err;
      ASSERT_NE(b.identity, "");
      EXPECT_NE(b.result.out.find("\n Ledger: " + b.identity.substr(0, 17) + " recorded as used in pool LINE.\n"),
                std::string::npos)
          << b.result.out;
      // A station's boards follow the pool's order, but for the identity
      // another station gave back.
      if (b.identity.substr(0, 17) != faultMac) {
        EXPECT_LT(last, b.identity);
        last = b.identity;
      }
      good.push_back(b.identity);
    }
    // The file is the stations' template, never advanced.
    EXPECT_EQ(stations[s]->Read("F3.cfg"), cfg);
  }
  ASSERT_EQ(faultMac.size(), 17u);
  ASSERT_EQ(cutMac.size(), 17u);

  // Distinct, and exactly what the ledger holds used.
  std::vector<std::string> sorted = good;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(sorted.size(), static_cast<size_t>(kStations * kBoards - 2));
  EXPECT_EQ(InState("used"), sorted);
  // The failed board's identity went to the next board that asked: a good
  // one, or the lost station's when that one asked first.
  EXPECT_EQ(std::count_if(good.begin(), good.end(), [&](const std::string& id) { return id.rfind(faultMac, 0) == 0; }) +
                (cutMac == faultMac ? 1 : 0),
            1);
  // The used and the one reserved are the first of the pool, none skipped.
  EXPECT_EQ(Sql("SELECT count(*) || ' ' || max(seq) FROM ethburn.identities WHERE state <> 'free'"),
            std::vector<std::string>{std::to_string(kStations * kBoards - 1) + " " +
                                     std::to_string(kStations * kBoards - 1)});
  std::vector<std::string> reserved = InState("reserved");
  ASSERT_EQ(reserved.size(), 1u);
  EXPECT_EQ(reserved[0].substr(0, 17), cutMac);
  EXPECT_EQ(Sql("SELECT DISTINCT pci_location || ' ' || model FROM ethburn.identities WHERE state = 'used'"),
            std::vector<std::string>{"01:00.0 VXF3, device D020 rev 08"});

  // The lost station's identity is the one stale reservation, once its
  // lease has lapsed.
  EndStationSessions();
  EXPECT_EQ(RunTool(BinPath("ethburn"), {"--ledger", Url(), "--ledger-stale"}, "").out, "no stale reservations\n");
  Sql("UPDATE ethburn.identities SET lease_until = now() - interval '1 second' WHERE state = 'reserved'");
  RunResult stale = RunTool(BinPath("ethburn"), {"--ledger", Url(), "--ledger-stale"}, "");
  EXPECT_EQ(stale.exitCode, 0);
  EXPECT_EQ(stale.out.rfind(cutMac + " pool=LINE seq=", 0), 0u) << stale.out;
  EXPECT_EQ(std::count(stale.out.begin(), stale.out.end(), '\n'), 1) << stale.out;
}

// One station, the same boards and command lines: the ledger made from the
// file hands out what the file itself does, a failed write's identity goes to
// the next board in both, and both end the same way when the file's range is
// used: at its ENDID, or at the end of the node-ID block.
TEST_F(LedgerProduction, OneStationGetsTheFilesIdentitiesInTheFilesOrder) {
  struct Case {
    const char* pool;
    std::string cfg;
    int faultBoard;
    std::vector<std::string> identities;  // per board; empty: none
    int lastStatus;
    const char* lastMessage;
  };
  const std::vector<Case> cases = {
      {"ENDID", F3Cfg("02 C0 DE 30 00 FD", "02 C0 DE 30 01 02", "46 33 2D 30 30 30 30 FE"), 2,
       {"02:C0:DE:30:00:FD 46332D30303030FE", "02:C0:DE:30:00:FE 46332D30303030FF", "",
        "02:C0:DE:30:00:FF 46332D3030303100", "02:C0:DE:30:01:00 46332D3030303101",
        "02:C0:DE:30:01:01 46332D3030303102", "02:C0:DE:30:01:02 46332D3030303103", ""},
       11, "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"},
      {"BLOCK", F3Cfg("02 C0 DE FF FF FC", "02 C0 DF 00 00 00", "46 33 2D 30 FF FF FF FE"), 1,
       {"02:C0:DE:FF:FF:FC 46332D30FFFFFFFE", "", "02:C0:DE:FF:FF:FD 46332D30FFFFFFFF",
        "02:C0:DE:FF:FF:FE 46332D3000000000", ""},
       3, "\n Error: the NODEID range is used up: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pool);
    MakePool(c.pool, c.cfg);
    const int boards = static_cast<int>(c.identities.size());
    TempDir fromFile, fromLedger;
    for (TempDir* d : {&fromFile, &fromLedger}) {
      d->Write("F3.cfg", c.cfg);
      for (int k = 0; k < boards; ++k) {
        d->Write("board_" + std::to_string(k) + ".json", BoardJson(k, k == c.faultBoard ? R"(, "fail_words": [7])" : ""));
      }
    }
    std::vector<std::string> fileIds, ledgerIds;
    for (int k = 0; k < boards; ++k) {
      SCOPED_TRACE("board " + std::to_string(k));
      RunResult f = Program(fromFile, k, "");
      RunResult l = Program(fromLedger, k, c.pool);
      EXPECT_EQ(l.exitCode, f.exitCode) << f.out << l.out;
      fileIds.push_back(BoardIdentity(fromFile, k));
      ledgerIds.push_back(BoardIdentity(fromLedger, k));
      if (k == boards - 1) {
        EXPECT_EQ(f.exitCode, c.lastStatus);
        EXPECT_NE(f.out.find(c.lastMessage), std::string::npos) << f.out;
        EXPECT_NE(l.out.find(c.lastMessage), std::string::npos) << l.out;
      }
    }
    EXPECT_EQ(ledgerIds, fileIds);
    EXPECT_EQ(ledgerIds, c.identities);
    EXPECT_EQ(fromLedger.Read("F3.cfg"), c.cfg);
    EXPECT_FALSE(fromLedger.Exists("F3.bak"));
  }
}

// Every layout takes the ledger's identity where the file's lines would have
// put it (the serial number straight, pair by pair swapped, or reversed in an
// OTP-style image): a board programmed from the file, and one programmed from
// a pool made from that file at a station whose file names other values,
// end with the same EEPROM, byte for byte.
TEST_F(LedgerProduction, EveryLayoutTakesTheIdentityWhereTheFileWouldPutIt) {
  struct Case {
    const char* folder;
    const char* cfg;
    const char* edition;
  };
  const Case cases[] = {{"f3", "F3.cfg", "f1burn"}, {"g5", "G5.cfg", "g1burn"}, {"g9", "G9.cfg", "g1burn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + c.folder + "/";
    const std::string cfg = ReadFile(folder + c.cfg);
    MakePool(c.folder, WithLastValue(cfg, "\nENDID", "00 08"));
    const std::string stationCfg = WithLastValue(WithLastValue(cfg, "\nNODEID", "05"), "\nSN", "99");
    ASSERT_NE(stationCfg, cfg);
    TempDir fromFile, fromLedger;
    fromFile.Write(c.cfg, cfg);
    fromLedger.Write(c.cfg, stationCfg);
    for (TempDir* d : {&fromFile, &fromLedger}) d->Write("board.json", ReadFile(folder + "board.json"));
    RunResult f = RunTool(BinPath(c.edition), {"--programmer", "sim:board.json", "/eeprom", "/w"}, "", fromFile.path());
    RunResult l = RunTool(BinPath(c.edition),
                          {"--programmer", "sim:board.json", "--ledger", Url(), "--pool", c.folder, "/eeprom", "/w"},
                          "", fromLedger.path());
    EXPECT_EQ(f.exitCode, 0) << f.out;
    EXPECT_EQ(l.exitCode, 0) << l.out;
    std::string image = fromLedger.Read("eeprom.bin");
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(image, fromFile.Read("eeprom.bin"));
    EXPECT_EQ(fromLedger.Read(c.cfg), stationCfg);
  }
}

// The eFuse write takes the ledger's identity in place of the file's, as the
// file would have given it. Its records take effect as they are burned: a
// write that fails before the identity is burned gives it back, one that
// fails while it is burned leaves it reserved, never handed out again.
TEST_F(LedgerProduction, TheEfuseWriteTakesTheLedgersIdentity) {
  const std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/g8ef/";
  const std::string cfg = ReadFile(folder + "G8EF.cfg");
  MakePool("G8", WithLastValue(cfg, "\nENDID", "00 08"));
  const std::string stationCfg = WithLastValue(WithLastValue(cfg, "\nNODEID", "05"), "\nSN", "99");
  // Burns that never take, at the given array positions.
  auto failing = [&](int first, int last) {
    std::string burns;
    for (int p = first; p <= last; ++p) burns += (burns.empty() ? "" : ", ") + std::string(R"({"pos": )") +
                                                 std::to_string(p) + R"(, "times": 99})";
    std::string board = ReadFile(folder + "board.json");
    board.replace(board.find(R"("file": "efuse.bin")"), 19, R"("file": "efuse.bin", "fail_burns": [)" + burns + "]");
    return board;
  };
  struct Case {
    const char* what;
    std::string board;
    int status;
    const char* ledger;  // what the run says of its identity
  };
  const Case cases[] = {
      {"first board", ReadFile(folder + "board.json"), 0, "\n Ledger: 02:C0:DE:80:00:01 recorded as used in pool G8.\n"},
      {"fails before the identity", failing(24, 34), 48, "\n Ledger: 02:C0:DE:80:00:02 is back in pool G8"},
      {"fails in the identity", failing(36, 44), 48, "\n Ledger: 02:C0:DE:80:00:02 stays reserved"},
      {"next board", ReadFile(folder + "board.json"), 0, "\n Ledger: 02:C0:DE:80:00:03 recorded as used in pool G8.\n"},
  };
  TempDir fromFile;
  fromFile.Write("board.json", ReadFile(folder + "board.json"));
  fromFile.Write("G8EF.cfg", cfg);
  RunResult f = RunTool(BinPath("g1burn"), {"--programmer", "sim:board.json", "/efuse", "/w"}, "", fromFile.path());
  ASSERT_EQ(f.exitCode, 0) << f.out;
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    TempDir station;
    station.Write("board.json", c.board);
    station.Write("G8EF.cfg", stationCfg);
    RunResult l = RunTool(BinPath("g1burn"), {"--programmer", "sim:board.json", "--ledger", Url(), "--pool", "G8",
                                              "/efuse", "/w"},
                          "", station.path());
    EXPECT_EQ(l.exitCode, c.status) << l.out;
    EXPECT_NE(l.out.find(c.ledger), std::string::npos) << l.out;
    EXPECT_EQ(station.Read("G8EF.cfg"), stationCfg);
    // The first board's array is what the file itself burns.
    if (k == 0) {
      EXPECT_EQ(station.Read("efuse.bin"), fromFile.Read("efuse.bin"));
    }
  }
  EXPECT_EQ(Sql("SELECT state FROM ethburn.identities WHERE seq <= 4 ORDER BY seq"),
            (std::vector<std::string>{"used", "reserved", "used", "free"}));
}

// The traceability log records the ledger's identity as what the board got,
// as it records the file's. A station with a ledger identity does not lock
// its configuration file, which it does not advance: one that another
// station holds does not stop it.
TEST_F(LedgerProduction, TheLogRecordsTheLedgersIdentity) {
  MakePool("LOG", F3Cfg("02 C0 DE 30 00 40", "02 C0 DE 30 00 4F", "46 33 2D 30 30 30 30 40"));
  const std::string g7b = std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/";
  MakePool("DASH", ReadFile(g7b + "G7SPI.cfg") + "ENDID = 02 47 37 00 00 0F\n");
  const std::string g8ef = std::string(ETHBURN_EXAMPLES_DIR) + "/g8ef/";
  MakePool("G8", WithLastValue(ReadFile(g8ef + "G8EF.cfg"), "\nENDID", "00 08"));
  struct Case {
    const char* what;
    const char* edition;
    const char* cfg;
    std::vector<std::string> args;
    nlohmann::json after;
    const char* pool;
    int left;  // the pool's free identities after the board
  };
  const Case cases[] = {
      {"EEPROM", "f1burn", "F3.cfg", {"--pool", "LOG", "/eeprom", "/w"},
       {{"mac", "02:C0:DE:30:00:40"}, {"sn", "46 33 2D 30 30 30 30 40"}, {"sn_text", "F3-0000@"}}, "LOG", 15},
      {"flash", "ethburn", "G7SPI.cfg", {"--pool", "DASH", "/flash", "/wr"},
       {{"mac", "02:47:37:00:00:01"}, {"sn", nullptr}, {"sn_text", nullptr}}, "DASH", 14},
      {"eFuse", "g1burn", "G8EF.cfg", {"--pool", "G8", "/efuse", "/w"},
       {{"mac", "02:C0:DE:80:00:01"}, {"sn", "47 38 2D 30 30 30 30 31"}, {"sn_text", "G8-00001"}}, "G8", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir station;
    if (std::string(c.cfg) == "F3.cfg") {
      station.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 99", "02 C0 DE 30 00 FF", "46 33 2D 30 30 30 30 99"));
      station.Write("board.json", BoardJson(0));
    } else if (std::string(c.cfg) == "G8EF.cfg") {
      for (const char* name : {"board.json", "G8EF.cfg"}) station.Write(name, ReadFile(g8ef + name));
    } else {
      for (const char* name : {"board.json", "G7SPI.cfg", "G7SPI.bin"}) station.Write(name, ReadFile(g7b + name));
    }
    const std::string cfg = station.Read(c.cfg);
    FILE_LOCK held = {};
    std::string why;
    ASSERT_EQ(LockFileExclusive(station.Path(c.cfg).c_str(), 0, &held, &why, nullptr), FILE_LOCK_TAKEN) << why;
    std::vector<std::string> args = {"--programmer", "sim:board.json", "--log", "line.log", "--lock-wait", "0",
                                     "--ledger", Url()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunTool(BinPath(c.edition), args, "", station.path());
    UnlockFile(&held);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    nlohmann::json line = nlohmann::json::parse(station.Read("line.log"), nullptr, false);
    ASSERT_TRUE(line.is_object()) << station.Read("line.log");
    EXPECT_EQ(line["after"], c.after);
    EXPECT_EQ(line["status"], 0);
    EXPECT_EQ(line["identity"]["state"], "used");
    EXPECT_EQ(line["identity"]["mac"], c.after["mac"]);
    EXPECT_EQ(line["identity"]["source"], std::string("ledger:") + c.pool);
    EXPECT_EQ(line["identity"]["left"], c.left);
    EXPECT_EQ(station.Read(c.cfg), cfg);
  }
}

// The ledger's errors end the run before the board is touched at all, with
// the status of a configuration that cannot be read, and so do requests that
// a ledger identity cannot serve (status 1).
TEST_F(LedgerProduction, AFailingLedgerEndsTheRunBeforeAnyPartIsTouched) {
  const std::string cfg = F3Cfg("02 C0 DE 30 00 01", "02 C0 DE 30 00 01", "46 33 2D 30 30 30 30 01");
  MakePool("ONE", cfg);
  Sql("UPDATE ethburn.identities SET state = 'used', station = 'earlier'");
  TempDir other;  // a folder without a server's socket
  CreatePasswordRole();
  struct Case {
    const char* what;
    std::vector<std::string> ledger;
    std::vector<std::string> program;
    int status;
    const char* message;
  };
  const std::string noServer = "host=" + other.path() + " dbname=x";
  const std::vector<Case> cases = {
      {"exhausted", {"--ledger", Url(), "--pool", "ONE"}, {"/eeprom", "/w"}, 11,
       "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n\n Ledger: pool ONE has no free"
       " identity left.\n"},
      {"no pool", {"--ledger", Url(), "--pool", "TWO"}, {"/eeprom", "/w"}, 11, "the ledger has no pool named TWO"},
      {"no server", {"--ledger", noServer, "--pool", "ONE"}, {"/eeprom", "/w"}, 11, "cannot be reached"},
      {"password", {"--ledger", UrlAs("ledger_password", "nope"), "--pool", "ONE"}, {"/eeprom", "/w"}, 11,
       "refused the password"},
      {"no schema", {"--ledger", AdminUrl(), "--pool", "ONE"}, {"/eeprom", "/w"}, 11,
       "holds no identity ledger"},
      {"not a write", {"--ledger", Url(), "--pool", "ONE"}, {"/eeprom", "/r"}, 1, "this run writes none"},
      {"keeps the MAC", {"--ledger", Url(), "--pool", "ONE"}, {"/eeprom", "/w", "/manchg"}, 1,
       "/manchg, /snnchg, /nicmac, /efwsn and /nodashmac keep the board's own"},
      {"keeps the flash's MAC", {"--ledger", Url(), "--pool", "ONE"}, {"/flash", "/wr", "/nodashmac"}, 1,
       "/nodashmac keep the board's own"},
      {"flash, exhausted", {"--ledger", Url(), "--pool", "ONE"}, {"/flash", "/wr"}, 3,
       "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"},
      {"flash, no server", {"--ledger", noServer, "--pool", "ONE"}, {"/flash", "/wr"}, 5, "cannot be reached"},
      {"flash report", {"--ledger", Url(), "--pool", "ONE"}, {"/flash", "/info"}, 1, "this run writes none"},
      {"flash and eFuse", {"--ledger", Url(), "--pool", "ONE"}, {"/flash", "/efuse", "/w", "/wr"}, 1,
       "this run writes the flash and then the eFuse"},
      {"eFuse from the EEPROM", {"--ledger", Url(), "--pool", "ONE"}, {"/efuse", "/effreep"}, 1, "this run writes none"},
      {"no pool given", {"--ledger", Url()}, {"/eeprom", "/w"}, 1, "without --pool the run would use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir station;
    station.Write("F3.cfg", cfg);
    station.Write("board_0.json", BoardJson(0));
    std::vector<std::string> args = {"--programmer", "sim:board_0.json"};
    args.insert(args.end(), c.ledger.begin(), c.ledger.end());
    args.insert(args.end(), c.program.begin(), c.program.end());
    RunResult r = RunTool(BinPath("f1burn"), args, "", station.path());
    EXPECT_EQ(r.exitCode, c.status) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(PortAccesses(station, 0), 0u);
    EXPECT_FALSE(station.Exists("eeprom_0.bin"));
    EXPECT_EQ(station.Read("F3.cfg"), cfg);
  }
  EXPECT_EQ(InState("free").size(), 0u);
  EXPECT_EQ(InState("reserved").size(), 0u);
}

// A board whose EEPROM holds an identity the ledger records as used is a
// rework, whatever pool the next write draws from; --fresh-only refuses it
// and gives the reserved identity back.
TEST_F(LedgerProduction, AMacTheLedgerRecordsAsUsedIsARework) {
  MakePool("FIRST", F3Cfg("02 C0 DE 30 00 40", "02 C0 DE 30 00 4F", "46 33 2D 30 30 30 30 40"));
  MakePool("OTHER", F3Cfg("02 C0 DF 30 00 01", "02 C0 DF 30 00 0F", "46 33 2D 31 30 30 30 01"));
  TempDir station;
  station.Write("F3.cfg", F3Cfg("02 C0 DE 50 00 01", "02 C0 DE 50 00 FF", "46 33 2D 30 30 30 30 01"));
  station.Write("board_0.json", BoardJson(0));
  ASSERT_EQ(Program(station, 0, "FIRST").exitCode, 0);
  std::vector<std::string> args = {"--programmer", "sim:board_0.json", "--ledger", Url(), "--pool", "OTHER",
                                   "--fresh-only", "/eeprom", "/w"};
  RunResult refused = RunTool(BinPath("f1burn"), args, "", station.path());
  EXPECT_EQ(refused.exitCode, 70) << refused.out;
  EXPECT_NE(refused.err.find("; REWORK: the board held 02:C0:DE:30:00:40"), std::string::npos) << refused.err;
  EXPECT_EQ(BoardIdentity(station, 0), "02:C0:DE:30:00:40 46332D3030303040");
  EXPECT_EQ(Sql("SELECT count(*) FROM ethburn.identities WHERE pool = 'OTHER' AND state = 'free'"),
            std::vector<std::string>{"15"});
}

}  // namespace
