// Serial production with bad files and faults: a failure is never reported
// as success, the file names an identity only one board gets, and the normal
// path after each fault prints and writes what it always did.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/status.h"
#include "eeprom/config_reader.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/node_id_update.h"
#include "identity/cfg_file_source.h"
#include "scenario/eeprom_harness.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using eepromtest::Board;
using eepromtest::Bytes;
using eepromtest::Hex;
using eepromtest::Stat;
using eepromtest::Word;
using testsupport::Scenario;

std::string F3Cfg(const std::string& nodeId, const std::string& sn = "46 33 2D 30 30 30 30 31",
                  const std::string& extra = "") {
  return "VERSION = 1.004\nNODEID = " + nodeId + "\n" + extra + "VID = C0 DE\nDID = D0 2F\nSN = " + sn + "\n";
}

template <size_t N>
std::string WithNul(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// The EEPROM holds a valid image with this identity.
void ExpectBoardHolds(const Scenario& s, const std::string& nodeId, const std::string& sn) {
  std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(Word(image, 0), 0x6E37);
  EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), nodeId);
  EXPECT_EQ(Hex(Bytes(image, 0x20, 8)), sn);
}

// The normal serial-production run on an F3: its texts, the board, the file.
void ExpectNormalRun(Scenario& s, const std::string& nodeId, const std::string& sn, const std::string& nextCfg) {
  std::string before = s.Read("F3.cfg");
  auto r = s.Run("f1burn", {"/eeprom", "/w"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\n 93C46 is Selected.\n BUS=01,DEV=00,FUN=00 IOAddr=E000\n Programming the following data "
                       "to EEPROM: \n 37 6E DE C0 2F D0"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !\n NodeID = " + nodeId + "\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  ExpectBoardHolds(s, nodeId, sn);
  EXPECT_EQ(s.Read("F3.cfg"), nextCfg);
  EXPECT_EQ(s.Read("F3.bak"), before);
}

// The run stopped with the configuration-file status before the EEPROM was
// written: the message, nothing programmed, the file as it was (when given).
void ExpectRefusedBeforeTheBoard(Scenario& s, const testsupport::RunResult& r, const std::string& message,
                                 const std::string& cfg = "") {
  EXPECT_EQ(r.exitCode, 11) << r.out;
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Programming the following data"), std::string::npos) << r.out;
  EXPECT_FALSE(s.dir().Exists("eeprom.bin"));  // never written, so never saved
  if (!cfg.empty()) {
    EXPECT_EQ(s.Read("F3.cfg"), cfg);
  }
}

// Whatever stands in the way of advancing the file is found before the board
// is touched: the run fails, the EEPROM is never written and the file keeps
// every byte. Once the obstacle is gone the same run is the normal one.
TEST(SerialProductionFaults, AFileThatCannotBeAdvancedStopsTheRunBeforeTheBoard) {
  struct Case {
    const char* name;
    void (*block)(Scenario&);
    void (*unblock)(Scenario&);
    const char* message;
  };
  const Case cases[] = {
      {"a folder in the way of the backup", [](Scenario& s) { mkdir(s.dir().Path("F3.bak").c_str(), 0755); },
       [](Scenario& s) { rmdir(s.dir().Path("F3.bak").c_str()); },
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (F3.bak: is a folder).\n"
       " The board was not programmed.\n"},
      {"a read-only configuration file", [](Scenario& s) { chmod(s.dir().Path("F3.cfg").c_str(), 0444); },
       [](Scenario& s) { chmod(s.dir().Path("F3.cfg").c_str(), 0644); },
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (F3.cfg: is read-only).\n"
       " The board was not programmed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXF3", "93c46"));
    const std::string cfg = F3Cfg("02 C0 DE 30 00 01");
    s.Write("F3.cfg", cfg);
    c.block(s);
    ExpectRefusedBeforeTheBoard(s, s.Run("f1burn", {"/eeprom", "/w"}),
                                std::string(c.message) + "\n PG EEPROM is Failed!!!", cfg);
    c.unblock(s);
    ExpectNormalRun(s, "02 C0 DE 30 00 01", "46 33 2D 30 30 30 30 31",
                    F3Cfg("02 C0 DE 30 00 02", "46 33 2D 30 30 30 30 32"));
  }
}

// A disk that takes no more data (here: a file size limit of 0 for the run)
// shows while the new file is prepared, before the board is touched.
TEST(SerialProductionFaults, AFullDiskStopsTheRunBeforeTheBoard) {
  Scenario s(Board("VXF3", "93c46"));
  const std::string cfg = F3Cfg("02 C0 DE 30 00 01");
  s.Write("F3.cfg", cfg);
  auto r = testsupport::RunTool("sh",
                                {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" --programmer sim:board.json /eeprom /w",
                                 testsupport::BinPath("f1burn")},
                                "", s.dir().path());
  ExpectRefusedBeforeTheBoard(s, r, "cannot write the new content: File too large).\n The board was not programmed.\n",
                              cfg);
  EXPECT_EQ(testsupport::ListDir(s.dir().path()), (std::vector<std::string>{"F3.cfg", "board.json"}));
}

TEST(SerialProductionFaults, AReadOnlyFolderStopsTheRunBeforeTheBoard) {
  if (geteuid() == 0) GTEST_SKIP() << "a superuser writes into read-only folders";
  Scenario s(Board("VXF3", "93c46"));
  s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01"));
  chmod(s.dir().path().c_str(), 0555);
  auto r = s.Run("f1burn", {"/eeprom", "/w"});
  chmod(s.dir().path().c_str(), 0755);
  ExpectRefusedBeforeTheBoard(s, r, " cannot create a file there: Permission denied).\n The board was not programmed.\n");
}

// The file is taken away between the preparation and the end of the
// verification: the board is left unsigned, so no board carries the identity
// that the file still names.
TEST(SerialProductionFaults, AFileThatCannotBeAdvancedAfterTheWriteLeavesTheBoardUnsigned) {
  Scenario s(Board("VXF3", "93c46"));
  s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01"));
  eepromtest::InProcess p(s);
  PMP_ADAPTER a = p.Identify(0x1, {"/eeprom", "/w"});
  ASSERT_NE(a, nullptr);
  std::string out;
  SHORT status = STATUS_OK;
  p.RunOnBoard([&] {
    testing::internal::CaptureStdout();
    settable(a);
    ASSERT_EQ(CheckEepromType(a), 0);
    SetEepromTableFromNic(a);
    ASSERT_EQ(readtxt(a), 0);
    ModifyEepromTable(a);
    USHORT checksum = GetChecksumFromTable(a);
    a->EepromTable[a->EepRegChecksum] = static_cast<UCHAR>(checksum);
    a->EepromTable[a->EepRegChecksum + 1] = static_cast<UCHAR>(checksum >> 8);
    ASSERT_EQ(PrepareCfgAdvance(a), CFG_ADVANCE_OK);
    WritetoEEPROM_SC(a);
    ASSERT_EQ(unlink("F3.cfg"), 0);
    ASSERT_EQ(mkdir("F3.cfg", 0755), 0);
    status = Verify_EEPROM_SC(a, 1);
    out = testing::internal::GetCapturedStdout();
  });
  p.Save();
  EXPECT_NE(out.find("\n Error: the configuration file F3.cfg could not be advanced past NODEID 02 C0 DE 30 00 01 "
                     "(F3.cfg: cannot be replaced: Is a directory).\n The EEPROM is left without a valid signature: "
                     "NODEID 02 C0 DE 30 00 01 is not handed out.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("SUCCESSED"), std::string::npos) << out;
  EXPECT_EQ(status, STATUS_NO_EEPROM);
  EXPECT_TRUE(a->CfgAdvance.Failed);
  std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(Word(image, 0), 0xFFFF);
  EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), "02 C0 DE 30 00 01");
}

// A configuration path that is a folder, or a file whose reading fails,
// reads as an error, not as an empty file that programs the EEPROM's old
// content.
TEST(SerialProductionFaults, AConfigurationFileThatCannotBeReadIsAnError) {
  struct Case {
    const char* name;
    void (*make)(Scenario&);
    const char* message;
  };
  const Case cases[] = {
      {"a folder", [](Scenario& s) { mkdir(s.dir().Path("F3.cfg").c_str(), 0755); },
       "\n\n\t Can't open F3.cfg !!\n F3.cfg is not a regular file.\n\n PG EEPROM is Failed!!!"},
      // The reading process's own memory at address 0: every read fails.
      {"a read error", [](Scenario& s) { ASSERT_EQ(symlink("/proc/self/mem", s.dir().Path("F3.cfg").c_str()), 0); },
       "\n Error: F3.cfg could not be read to its end.\n\n\n PG EEPROM is Failed!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXF3", "93c46"));
    c.make(s);
    ExpectRefusedBeforeTheBoard(s, s.Run("f1burn", {"/eeprom", "/w"}), c.message);
  }
}

// The lines the reader takes the identity from are the lines that advance,
// and nothing else in the file changes: every run gets the next identity.
TEST(SerialProductionFaults, EveryLineTheReaderAcceptsAdvances) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::string third;
  };
  const Case cases[] = {
      {"lower case and indented", "VERSION = 1.004\n  nodeid = 02 C0 DE 30 00 01\n sn = 46 33 2D 30 30 30 30 31\n",
       "VERSION = 1.004\n  nodeid = 02 C0 DE 30 00 02\n sn = 46 33 2D 30 30 30 30 32\n",
       "VERSION = 1.004\n  nodeid = 02 C0 DE 30 00 03\n sn = 46 33 2D 30 30 30 30 33\n"},
      {"CRLF line ends", "VERSION = 1.004\r\nNODEID = 02 C0 DE 30 00 01\r\nSN = 46 33 2D 30 30 30 30 31\r\n",
       "VERSION = 1.004\r\nNODEID = 02 C0 DE 30 00 02\r\nSN = 46 33 2D 30 30 30 30 32\r\n",
       "VERSION = 1.004\r\nNODEID = 02 C0 DE 30 00 03\r\nSN = 46 33 2D 30 30 30 30 33\r\n"},
      {"values spaced with several blanks", "NODEID =  02  C0  DE  30  00  01\nSN = 46 33 2D 30 30 30 30  31   \n",
       "NODEID =  02  C0  DE  30  00  02\nSN = 46 33 2D 30 30 30 30  32   \n",
       "NODEID =  02  C0  DE  30  00  03\nSN = 46 33 2D 30 30 30 30  33   \n"},
      {"a NUL byte in another line",
       WithNul("NODEID = 02 C0 DE 30 00 01\nMXLAT = 00\0 x\nSN = 46 33 2D 30 30 30 30 31\n"),
       WithNul("NODEID = 02 C0 DE 30 00 02\nMXLAT = 00\0 x\nSN = 46 33 2D 30 30 30 30 32\n"),
       WithNul("NODEID = 02 C0 DE 30 00 03\nMXLAT = 00\0 x\nSN = 46 33 2D 30 30 30 30 33\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXF3", "93c46"));
    s.Write("F3.cfg", c.first);
    for (int run = 1; run <= 2; ++run) {
      auto r = s.Run("f1burn", {"/eeprom", "/w"});
      EXPECT_EQ(r.exitCode, 0) << r.out;
      ExpectBoardHolds(s, "02 C0 DE 30 00 0" + std::to_string(run), "46 33 2D 30 30 30 30 3" + std::to_string(run));
      EXPECT_EQ(s.Read("F3.cfg"), run == 1 ? c.second : c.third);
      EXPECT_EQ(s.Read("F3.bak"), run == 1 ? c.first : c.second);
    }
  }
}

// /eepsize limits the bytes written to the EEPROM, not the identity the file
// hands to the next board.
TEST(SerialProductionFaults, TheEepromSizeLimitLeavesTheAdvanceAlone) {
  {
    Scenario s(Board("VXF3", "93c46"));
    s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01"));
    auto r = s.Run("f1burn", {"/eeprom", "/w", "/eepsize", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(s.Read("F3.cfg"), F3Cfg("02 C0 DE 30 00 02", "46 33 2D 30 30 30 30 32"));
  }
  {
    Scenario s(Board("VXG8", "93c66", "", R"("efuse": {"file": "efuse.bin"})"));
    const std::string cfg = "VERSION = 1.004\nNODEID = 02 C0 DE 80 00 01\nSN = 47 38 2D 30 30 30 30 31\n";
    s.Write("G8.cfg", cfg);
    auto r = s.Run("g1burn", {"/eeprom", "/w", "/eepsize", "40"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(s.Read("G8.cfg"), "VERSION = 1.004\nNODEID = 02 C0 DE 80 00 02\nSN = 47 38 2D 30 30 30 30 32\n");
  }
}

// The node ID never wraps into addresses already handed out: the last one of
// the block leaves the file at the used-up mark, which the next run refuses.
TEST(SerialProductionFaults, AUsedUpNodeIdBlockIsRefused) {
  struct Case {
    const char* name;
    std::string endId;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"without ENDID", "", 3,
       "\n Error: the NODEID range is used up: F3.cfg names 02 C0 DE FF FF FF, the end of its block; no identity is "
       "left to hand out.\n The board was not programmed.\n"},
      {"with ENDID", "ENDID = 02 C0 DE FF FF FE\n", 11,
       "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"},
      {"with ENDID at the end of the block", "ENDID = 02 C0 DE FF FF FF\n", 3,
       "\n Error: the NODEID range is used up: F3.cfg names 02 C0 DE FF FF FF, the end of its block; no identity is "
       "left to hand out.\n The board was not programmed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXF3", "93c46"));
    s.Write("F3.cfg", F3Cfg("02 C0 DE FF FF FE", "46 33 2D 30 30 30 30 31", c.endId));
    ExpectNormalRun(s, "02 C0 DE FF FF FE", "46 33 2D 30 30 30 30 31",
                    F3Cfg("02 C0 DE FF FF FF", "46 33 2D 30 30 30 30 32", c.endId));
    const std::vector<uint8_t> programmed = s.ReadBytes("eeprom.bin");
    const std::string usedUp = s.Read("F3.cfg");
    auto r = s.Run("f1burn", {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(Stat(s, "eeprom_word_writes"), 0u);
    EXPECT_EQ(s.ReadBytes("eeprom.bin"), programmed);
    EXPECT_EQ(s.Read("F3.cfg"), usedUp);
  }
}

// After each rename the folder is synced, so that a power failure of the
// computer cannot bring back the file as it was. Watched through the system
// calls of the run, where the tracer is there and allowed.
TEST(SerialProductionFaults, TheFolderIsSyncedAfterEachRename) {
  Scenario s(Board("VXF3", "93c46"));
  s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01"));
  auto r = testsupport::RunTool("strace", {"-o", "calls.txt", "-e", "trace=openat,rename,fsync",
                                           testsupport::BinPath("f1burn"), "--programmer", "sim:board.json",
                                           "/eeprom", "/w"},
                                "", s.dir().path());
  if (r.exitCode != 0 || !s.dir().Exists("calls.txt")) GTEST_SKIP() << "no system call tracer here: " << r.err;
  std::string calls = s.Read("calls.txt");
  for (const char* name : {"\"F3.bak\")", "\"F3.cfg\")"}) {
    SCOPED_TRACE(name);
    size_t rename = calls.find(name);
    ASSERT_NE(rename, std::string::npos) << calls;
    size_t folder = calls.find("openat(AT_FDCWD, \".\", O_RDONLY|O_DIRECTORY) = ", rename);
    ASSERT_NE(folder, std::string::npos) << calls;
    size_t fd = folder + strlen("openat(AT_FDCWD, \".\", O_RDONLY|O_DIRECTORY) = ");
    std::string sync = "fsync(" + calls.substr(fd, calls.find('\n', fd) - fd) + ")";
    size_t next = calls.find("rename(", rename + 1);
    size_t synced = calls.find(sync, folder);
    EXPECT_TRUE(synced != std::string::npos && (next == std::string::npos || synced < next)) << calls;
  }
  EXPECT_EQ(s.Read("F3.cfg"), F3Cfg("02 C0 DE 30 00 02", "46 33 2D 30 30 30 30 32"));
}

// A counter shared through a symbolic link advances in its own folder.
TEST(SerialProductionFaults, AConfigurationFileBehindALinkAdvances) {
  Scenario s(Board("VXF3", "93c46"));
  testsupport::TempDir shared;
  shared.Write("line3.cfg", F3Cfg("02 C0 DE 30 00 01"));
  ASSERT_EQ(symlink(shared.Path("line3.cfg").c_str(), s.dir().Path("F3.cfg").c_str()), 0);
  for (int run = 1; run <= 2; ++run) {
    auto r = s.Run("f1burn", {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ExpectBoardHolds(s, "02 C0 DE 30 00 0" + std::to_string(run), "46 33 2D 30 30 30 30 3" + std::to_string(run));
  }
  EXPECT_EQ(shared.Read("line3.cfg"), F3Cfg("02 C0 DE 30 00 03", "46 33 2D 30 30 30 30 33"));
  EXPECT_EQ(testsupport::ListDir(shared.path()), std::vector<std::string>{"line3.cfg"});
  struct stat st;
  ASSERT_EQ(lstat(s.dir().Path("F3.cfg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The eFuse patch after the EEPROM write fails: the board holds the
// identity and the file is past it, and the run says the board needs
// attention. A stuck access flag is given up after one time-out.
TEST(SerialProductionFaults, AFailedEfusePatchAfterTheWriteIsAFailure) {
  struct Case {
    const char* name;
    std::string efuseKeys;
    bool fullArray;
    size_t prompts;
  };
  const Case cases[] = {
      {"stuck access flag", R"("efuse": {"file": "efuse.bin", "flag_stuck": true})", false, 1},
      {"array full", R"("efuse": {"file": "efuse.bin"})", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXG8", "93c66", "", c.efuseKeys));
    if (c.fullArray) {
      // Every byte voided: the stream ends past its limit, no room for a patch.
      std::vector<uint8_t> cells(256, 0x00);
      s.WriteBytes("efuse.bin", cells);
    }
    const std::string cfg = "VERSION = 1.004\nNODEID = 02 C0 DE 80 00 01\nSN = 47 38 2D 30 30 30 30 31\n";
    s.Write("G8.cfg", cfg);
    auto r = s.Run("g1burn", {"/eeprom", "/w"});
    EXPECT_EQ(r.exitCode, 48) << r.out;
    EXPECT_NE(r.out.find("\n VERIFY EEPROM by Serial Clock SUCCESSED !\n NodeID = 02 C0 DE 80 00 01\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n The eFuse patch after the EEPROM write failed: this board needs attention.\n\n PG EEPROM "
                         "is Failed!!!"),
              std::string::npos)
        << r.out;
    size_t prompts = 0;
    for (size_t at = r.out.find("Press any key"); at != std::string::npos; at = r.out.find("Press any key", at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, c.prompts) << r.out;
    std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
    ASSERT_EQ(image.size(), 512u);
    EXPECT_EQ(Word(image, 0), 0x6E37);
    EXPECT_EQ(Hex(Bytes(image, 0x0E, 6)), "02 C0 DE 80 00 01");
    EXPECT_EQ(s.Read("G8.cfg"), "VERSION = 1.004\nNODEID = 02 C0 DE 80 00 02\nSN = 47 38 2D 30 30 30 30 32\n");
  }
}

// A load that fails, and dumps into names that cannot be written, fail the run.
TEST(SerialProductionFaults, SideFileFailuresFailTheRun) {
  struct Case {
    const char* option;
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"/d", "F3.map", "\n Dump EEPROM content to F3.map.\n Error: Failed to open the file, F3.map.\n"},
      {"/b", "F3.bin", "\n Dump EEPROM content to F3.bin.\n Error: Failed to open the file, F3.bin.\n"},
      {"/l", "F3.map", "\n Load EEPROM content from F3.map.\ndata 0 \n Error: Error file format.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Scenario s(Board("VXF3", "93c46"));
    mkdir(s.dir().Path(c.file).c_str(), 0755);
    auto r = s.Run("f1burn", {"/eeprom", c.option});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(std::string(c.message) + "\n PG EEPROM is Failed!!!"), std::string::npos) << r.out;
    // The normal dump still writes its file and ends with 0.
    rmdir(s.dir().Path(c.file).c_str());
    if (c.option[1] != 'l') {
      r = s.Run("f1burn", {"/eeprom", c.option});
      EXPECT_EQ(r.exitCode, 0) << r.out;
      EXPECT_TRUE(s.dir().Exists(c.file));
    }
  }
}

// A machine file the simulator cannot take is one line on standard error and
// exit code 1, never an abort or a stack overflow.
TEST(SimulatedBoardFaults, ABadMachineFileIsOneLine) {
  struct Case {
    const char* name;
    std::string board;
    const char* error;
  };
  const std::string board = Board("VXF3", "93c46");
  std::string hugeNumber = board;
  hugeNumber.insert(1, "\"port_access_ns\": 1e400, ");
  const Case cases[] = {
      {"a number no JSON value holds", hugeNumber, "number overflow parsing '1e400'"},
      {"an image path that is a folder", board, "eeprom.bin: is a folder, not an image file"},
      {"a document nested very deep", std::string(100000, '[') + std::string(100000, ']'),
       "malformed JSON: nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.board);
    mkdir(s.dir().Path("eeprom.bin").c_str(), 0755);
    auto r = s.Run("f1burn", {"/eeprom", "/r"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

// What the run programmed must be kept: a part image or a stats file that
// cannot be saved fails the run; the same run with them saved ends with 0.
TEST(SimulatedBoardFaults, AnUnsavedBoardFailsTheRun) {
  Scenario s(Board("VXF3", "93c46"));
  s.Write("F3.cfg", F3Cfg("02 C0 DE 30 00 01"));
  mkdir(s.dir().Path("stats.json").c_str(), 0755);
  auto r = s.Run("f1burn", {"/eeprom", "/w"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.err.find("stats.json: cannot be replaced: Is a directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nFAIL 01:00.0 VXF3 eeprom-write status 1 (board not saved): "), std::string::npos) << r.err;
  rmdir(s.dir().Path("stats.json").c_str());
  r = s.Run("f1burn", {"/eeprom", "/w"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err.rfind("PASS 01:00.0 VXF3 eeprom-write MAC 02:C0:DE:30:00:02 SN F3-00002 ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "nothing but the verdict: " << r.err;
}

}  // namespace
