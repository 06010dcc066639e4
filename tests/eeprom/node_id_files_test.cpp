// Node-ID bookkeeping of serial production and the configuration-file update.
#include "eeprom/node_id_update.h"
#include "eeprom/node_id_input_files.h"
#include "identity/cfg_file_source.h"
#include "identity/identity_advance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eeprom/config_reader.h"
#include "efuse/efuse_items.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace {

TEST(IncNode, RewritesTheValuesInPlace) {
  struct Case {
    const char* line;
    UCHAR data[8];
    const char* result;
    SHORT status;
  };
  const Case cases[] = {
      {"NODEID = 02 11 22 33 44 55\n", {0x02, 0x11, 0x22, 0x33, 0x44, 0x56}, "NODEID = 02 11 22 33 44 56\n", 0},
      {"NODEID=02 11 22 33 44 55 ; remark\n", {1, 2, 3, 4, 5, 6}, "NODEID=01 02 03 04 05 06\n; remark\n", 0},
      {"SN = 1\n", {1, 2, 3, 4, 5, 6, 7, 8}, "SN = 01 02 03 04 05 06 07 08\n", 0},
      {"NODEID 02 11 22\n", {1, 2, 3, 4, 5, 6}, "NODEID 02 11 22\n", 1},
  };
  for (const Case& c : cases) {
    char line[200];
    snprintf(line, sizeof line, "%s", c.line);
    testing::internal::CaptureStdout();
    EXPECT_EQ(inc_node(line, c.data), c.status) << c.line;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(line, c.result);
    EXPECT_EQ(out, c.status ? "This character should be '='\n" : "");
  }
}

// A context in EEPROM mode for a model of the usual layout: the reader takes
// the identity from the file, the advance writes the next one back.
struct Production {
  // Declared first, so the fake hardware is in place before the adapter is used and goes away
  // last.
  testsupport::ScopedFakeBackend hw;
  testsupport::TempDir dir;
  MP_ADAPTER a{};
  // The adapter holds pointers into these strings. Assigning to them later can leave those
  // pointers dangling, so a test that changes the names must set CfgFileName and BackupCfgFileName
  // too.
  std::string cfg, bak;

  explicit Production(GNIC_CHIP_TYPE model = VXF3) {
    a.GigChipType = model;
    a.PgMode = PG_MODE_EEPROM;
    a.PgAction = ActionWriteEEPROM;
    a.EepromTableSize = 0x80;
    // Relies on the order of the model enumeration: from VXF6revA on, the serial number is at 0x4A
    // instead of 0x20.
    bool ext = model >= VXF6revA;
    a.EepRegNodeId = 0x0E;
    a.EepRegSn = ext ? 0x4A : 0x20;
    cfg = dir.Path("F3.cfg");
    bak = dir.Path("F3.bak");
    a.CfgFileName = cfg.c_str();
    a.BackupCfgFileName = bak.c_str();
    settable(&a);
  }
  // The file read as a write reads it; its console text.
  std::string Read(const std::string& content) {
    dir.Write("F3.cfg", content);
    testing::internal::CaptureStdout();
    EXPECT_EQ(readtxt(&a), 0);
    return testing::internal::GetCapturedStdout();
  }
  // Runs the check that comes before programming. Its console text is caught in each case and
  // handed over when the caller wants it.
  SHORT Prepare(std::string* out = nullptr) {
    testing::internal::CaptureStdout();
    SHORT status = PrepareCfgAdvance(&a);
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return status;
  }
  // Carries out the advance. Update_P1CFG returns no status here, so tests look at the text, the
  // files and CfgAdvance.Failed.
  std::string Update() {
    testing::internal::CaptureStdout();
    Update_P1CFG(&a);
    return testing::internal::GetCapturedStdout();
  }
  // Read, prepare, update: one board of serial production.
  std::string Advance(const std::string& content) {
    // The reader must run first, because the advance works from the lines and values it noted. The
    // reader's own console text is discarded; the result holds what the preparation and the update
    // print, and is empty when both are silent.
    Read(content);
    std::string out;
    EXPECT_EQ(Prepare(&out), CFG_ADVANCE_OK) << out;
    return out + Update();
  }
};

const char kFile[] =
    "; production file\n"
    "NODEID = 02 11 22 33 44 FF\n"
    "SN = 00 00 00 00 00 00 00 FF\n"
    "VID = C0 DE\n";

TEST(UpdateP1Cfg, AdvancesNodeIdAndSerialAndKeepsABackup) {
  Production p;
  EXPECT_EQ(p.Advance(kFile), "");
  EXPECT_EQ(p.dir.Read("F3.bak"), kFile);
  EXPECT_EQ(p.dir.Read("F3.cfg"),
            "; production file\n"
            "NODEID = 02 11 22 33 45 00\n"
            "SN = 00 00 00 00 00 00 01 00\n"
            "VID = C0 DE\n");
  // The controller was handed the node ID just programmed, unlocked by 0xC0;
  // the image in memory moved on with the file.
  ASSERT_GE(p.hw->writes.size(), 3u);
  EXPECT_EQ(p.hw->writes[0].value, 0xC0u);
  EXPECT_EQ(p.hw->writes[1].value, 0x33221102u);
  EXPECT_EQ(p.a.EepromTable[0x0E + 5], 0x00);
  EXPECT_EQ(p.a.EepromTable[0x0E + 4], 0x45);
  // Nothing is left beside the two files.
  EXPECT_EQ(testsupport::ListDir(p.dir.path()).size(), 2u);
}

TEST(UpdateP1Cfg, CarriesAndWraps) {
  struct Case {
    const char* node;
    const char* sn;
    const char* nextNode;
    const char* nextSn;
  };
  const Case cases[] = {
      {"02 11 22 33 FF FF", "01 02 03 04 FF FF FF FF", "02 11 22 34 00 00", "01 02 03 04 00 00 00 00"},
      {"02 11 22 FE FF FF", "00 00 00 00 00 00 FE FF", "02 11 22 FF 00 00", "00 00 00 00 00 00 FF 00"},
      // The last address of the block becomes the used-up mark.
      {"02 11 22 FF FF FE", "00 00 00 00 00 00 00 00", "02 11 22 FF FF FF", "00 00 00 00 00 00 00 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    Production p;
    p.Advance(std::string("NODEID = ") + c.node + "\nSN = " + c.sn + "\n");
    EXPECT_EQ(p.dir.Read("F3.cfg"), std::string("NODEID = ") + c.nextNode + "\nSN = " + c.nextSn + "\n");
  }
}

// Takes the length from the array, less the terminating NUL. Building the string from a plain
// pointer would stop at the first NUL inside the text.
template <size_t N>
std::string WithNul(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// The rewrite changes the value digits of the lines the reader took the
// identity from, and no other byte of the file.
TEST(UpdateP1Cfg, OnlyTheAdvancedValuesChange) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"indented, lower case", "  nodeid = 02 11 22 33 44 55\n  sn=00 00 00 00 00 00 00 01\n",
       "  nodeid = 02 11 22 33 44 56\n  sn=00 00 00 00 00 00 00 02\n"},
      {"CRLF line ends", "VERSION = 1.004\r\nNODEID = 02 11 22 33 44 55\r\nSN = 00 00 00 00 00 00 00 01\r\n",
       "VERSION = 1.004\r\nNODEID = 02 11 22 33 44 56\r\nSN = 00 00 00 00 00 00 00 02\r\n"},
      {"several blanks and tabs", "NODEID =  00  11\t22   33 44 55\nSN = 00 00 00 00 00 00 00  01   \n",
       "NODEID =  00  11\t22   33 44 56\nSN = 00 00 00 00 00 00 00  02   \n"},
      {"a remark stays on the line",
       "NODEID = 02 11 22 33 44 55 ; board A\nSN = 00 00 00 00 00 00 00 01;x\n",
       "NODEID = 02 11 22 33 44 56 ; board A\nSN = 00 00 00 00 00 00 00 02;x\n"},
      {"lower-case digits become upper case, long tokens keep their tail",
       "NODEID = 0a 0b 0c 0d 0e 0f\nSN = 00 00 00 00 00 00 00 0faa\n",
       "NODEID = 0A 0B 0C 0D 0E 10\nSN = 00 00 00 00 00 00 00 10aa\n"},
      {"a NUL byte in another line", WithNul("VID = C0 DE\0 junk\nNODEID = 02 11 22 33 44 55\n"),
       WithNul("VID = C0 DE\0 junk\nNODEID = 02 11 22 33 44 56\n")},
      {"the last NODEID line is the one read", "NODEID = 02 00 00 00 00 01\nNODEID = 02 00 00 00 00 07\n",
       "NODEID = 02 00 00 00 00 01\nNODEID = 02 00 00 00 00 08\n"},
      {"no line feed at the end", "NODEID = 02 11 22 33 44 55", "NODEID = 02 11 22 33 44 56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Production p;
    EXPECT_EQ(p.Advance(c.before), "");
    EXPECT_EQ(p.dir.Read("F3.cfg"), c.after);
    EXPECT_EQ(p.dir.Read("F3.bak"), c.before);
  }
}

// The file has no NODEID line, so the serial number, kept at 0x4A in this layout, advances on its
// own.
TEST(UpdateP1Cfg, ExtendedLayoutAdvancesTheSerialOfTheFile) {
  Production p(VXF6revA);
  p.Advance("SN = 01 02 03 04 05 06 07 08\n");
  EXPECT_EQ(p.dir.Read("F3.cfg"), "SN = 01 02 03 04 05 06 07 09\n");
}

// /eepsize limits what is written to the EEPROM, not what the file advances.
TEST(UpdateP1Cfg, TheImageSizeDoesNotChangeTheAdvance) {
  Production p(VXG8);
  p.a.EepromTableSize = 0x200;
  p.Read("NODEID = 02 C0 DE 80 00 01\nSN = 38 47 2D 30 30 30 30 31\n");
  // What the image limit does to the bytes beyond it.
  memset(p.a.EepromTable + 0x40, 0, sizeof p.a.EepromTable - 0x40);
  // With the clearing above, the whole table is now zero. The next identity can therefore come
  // only from what the reader noted, not from the image.
  memset(p.a.EepromTable, 0, 0x40);
  EXPECT_EQ(p.Prepare(), CFG_ADVANCE_OK);
  p.Update();
  EXPECT_EQ(p.dir.Read("F3.cfg"), "NODEID = 02 C0 DE 80 00 02\nSN = 38 47 2D 30 30 30 30 32\n");
}

// This path fills the eFuse items instead of the EEPROM image. PrepareCfgAdvance is not called, so
// Update_P1CFG has to do the preparation itself from the lines noted by SetEFuseTableFromCfg.
TEST(UpdateP1Cfg, EfuseModeTakesTheLinesTheReaderNoted) {
  Production p(VXG8);
  p.a.PgMode = PG_MODE_EFUSE;
  p.dir.Write("F3.cfg", "NODEID = 02 C0 DE 00 00 09\nSN = 10 20 30 40 50 60 70 80\n");
  testing::internal::CaptureStdout();
  InitEFuseTable(&p.a);
  EXPECT_EQ(SetEFuseTableFromCfg(&p.a), 0);
  testing::internal::GetCapturedStdout();
  p.Update();
  EXPECT_EQ(p.dir.Read("F3.cfg"), "NODEID = 02 C0 DE 00 00 0A\nSN = 10 20 30 40 50 60 70 81\n");
  EXPECT_EQ(p.a.CfgEfuseTable[EFUSE_ITEM_NODEID].data[5], 0x09);  // the item keeps the value programmed
}

TEST(UpdateP1Cfg, KeepSwitches) {
  const char file[] = "NODEID = 02 00 00 00 00 01\nSN = 00 00 00 00 00 00 00 01\n";
  struct Case {
    BOOLEAN MP_ADAPTER::*flag;
    const char* after;
  };
  const Case cases[] = {
      {&MP_ADAPTER::KeepCurMacAddr, "NODEID = 02 00 00 00 00 01\nSN = 00 00 00 00 00 00 00 02\n"},
      {&MP_ADAPTER::KeepCurSn, "NODEID = 02 00 00 00 00 02\nSN = 00 00 00 00 00 00 00 01\n"},
      {&MP_ADAPTER::KeepCurCfgFile, file},
  };
  for (const Case& c : cases) {
    Production p;
    p.Read(file);
    p.a.*c.flag = 1;  // the advance keeps what the switch keeps, whatever the reader noted
    EXPECT_EQ(p.Prepare(), CFG_ADVANCE_OK);
    p.Update();
    EXPECT_EQ(p.dir.Read("F3.cfg"), c.after);
    EXPECT_EQ(p.dir.Exists("F3.bak"), c.flag != &MP_ADAPTER::KeepCurCfgFile);
  }
  {
    // The board keeps the controller's address: the file gave none, so its
    // NODEID stays where it is (and never moves back to the board's).
    Production p;
    p.a.UseNicMacAddr = 1;
    p.Advance(file);
    EXPECT_EQ(p.dir.Read("F3.cfg"), "NODEID = 02 00 00 00 00 01\nSN = 00 00 00 00 00 00 00 02\n");
  }
}

// Every reason the file cannot be advanced shows before the board is touched,
// and leaves the file, the backup and the folder as they were.
TEST(PrepareCfgAdvance, RefusesWhatCannotBeAdvanced) {
  struct Case {
    const char* name;
    const char* file;
    void (*setup)(Production&);
    SHORT status;
    const char* message;
  };
  const Case cases[] = {
      {"range used up", "NODEID = 02 C0 DE FF FF FF\n", nullptr, CFG_ADVANCE_RANGE_USED_UP,
       "\n Error: the NODEID range is used up: F3.cfg names 02 C0 DE FF FF FF, the end of its block; no identity "
       "is left to hand out.\n"},
      {"short SN line", "SN = 01 02 03 04\n", nullptr, CFG_ADVANCE_FILE_ERROR,
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (its SN line holds fewer "
       "than 8 values).\n"},
      {"read-only file", kFile, [](Production& p) { chmod(p.cfg.c_str(), 0444); }, CFG_ADVANCE_FILE_ERROR,
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (F3.cfg: is read-only).\n"},
      {"a folder in the way of the backup", kFile, [](Production& p) { mkdir(p.bak.c_str(), 0755); },
       CFG_ADVANCE_FILE_ERROR,
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (F3.bak: is a folder).\n"},
      {"no folder for the backup", kFile, [](Production& p) { p.a.BackupCfgFileName = "gone/F3.bak"; },
       CFG_ADVANCE_FILE_ERROR,
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (gone: cannot create a "
       "file there: No such file or directory).\n"},
      {"changed after it was read", kFile,
       [](Production& p) { p.dir.Write("F3.cfg", "NODEID = 00 00 00 00 00 00\n"); }, CFG_ADVANCE_FILE_ERROR,
       "\n Error: the configuration file F3.cfg cannot be advanced to the next identity (it changed while it was "
       "read).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Production p;
    // Relative names, as the program has them.
    ASSERT_EQ(chdir(p.dir.path().c_str()), 0);
    p.a.CfgFileName = "F3.cfg";
    p.a.BackupCfgFileName = "F3.bak";
    p.cfg = "F3.cfg";
    p.bak = "F3.bak";
    p.Read(c.file);
    if (c.setup) c.setup(p);
    std::string before = p.dir.Read("F3.cfg");
    std::string out;
    EXPECT_EQ(p.Prepare(&out), c.status);
    EXPECT_EQ(out, c.message);
    EXPECT_EQ(p.dir.Read("F3.cfg"), before);
    EXPECT_EQ(testsupport::ListDir(p.dir.path()).size(), p.dir.Exists("F3.bak") ? 2u : 1u);
    chmod("F3.cfg", 0644);
    ASSERT_EQ(chdir("/"), 0);
  }
}

// A counter shared through a symbolic link advances: the link's target is
// replaced in its own folder and the link stays a link.
TEST(UpdateP1Cfg, AdvancesThroughASymbolicLink) {
  Production p;
  testsupport::TempDir shared;
  std::string target = shared.Write("line3.cfg", kFile);
  ASSERT_EQ(symlink(target.c_str(), p.cfg.c_str()), 0);
  p.Advance(kFile);
  struct stat st;
  ASSERT_EQ(lstat(p.cfg.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(shared.Read("line3.cfg"),
            "; production file\nNODEID = 02 11 22 33 45 00\nSN = 00 00 00 00 00 00 01 00\nVID = C0 DE\n");
  EXPECT_EQ(testsupport::ListDir(shared.path()).size(), 1u);
}

TEST(UpdateP1Cfg, AFailedCommitLeavesTheFileAndMarksTheRun) {
  Production p;
  p.Read(kFile);
  ASSERT_EQ(p.Prepare(), CFG_ADVANCE_OK);
  // The file is replaced by a folder between the preparation and the commit.
  ASSERT_EQ(unlink(p.cfg.c_str()), 0);
  ASSERT_EQ(mkdir(p.cfg.c_str(), 0755), 0);
  std::string out = p.Update();
  EXPECT_NE(out.find("\n Error: the configuration file " + p.cfg + " could not be advanced past NODEID 02 11 22 33 44 FF ("),
            std::string::npos)
      << out;
  EXPECT_TRUE(p.a.CfgAdvance.Failed);
  EXPECT_EQ(p.a.EepromTable[0x0E + 5], 0xFF);  // the image did not move on
}

// Production creates no configuration file by itself, and neither Read nor Prepare is called. The
// update therefore meets the missing file in its own preparation and must still mark the run as
// failed.
TEST(UpdateP1Cfg, AMissingConfigurationFile) {
  Production p;
  std::string out = p.Update();
  EXPECT_EQ(out, "\n Error: the configuration file " + p.cfg +
                     " cannot be advanced to the next identity (it cannot be read).\n");
  EXPECT_TRUE(p.a.CfgAdvance.Failed);
  EXPECT_FALSE(p.dir.Exists("F3.bak"));
}

// ---- Node-ID input files of /mapmac and /fmac ----

struct Parsed {
  SHORT status;
  MP_ADAPTER adapter;
  std::string out;
};

template <typename Fn>
Parsed ReadWith(Fn read) {
  // Starts from a zeroed adapter, so a node ID found in it afterwards was put there by the reader
  // under test.
  Parsed result{};
  testing::internal::CaptureStdout();
  result.status = read(&result.adapter);
  // Pushes buffered text out while stdout still goes to the capture.
  fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

Parsed MapRead(const std::string& path) {
  return ReadWith([&](PMP_ADAPTER a) { return ReadNodeIdFromMapFile(a, path.c_str()); });
}

Parsed FileRead(const std::string& version, const std::string& path) {
  // The version is read as a hexadecimal number.
  ULONG v = static_cast<ULONG>(strtoul(version.c_str(), nullptr, 16));
  return ReadWith([&](PMP_ADAPTER a) { return ReadNodeIdFromFile(a, v, path.c_str()); });
}

// A dumped EEPROM image: 128 numbers, the node ID at byte 0x0E.
std::string MapFile(int numbers, const std::string& badAt30 = "") {
  std::string text;
  for (int b = 0; b < numbers; ++b) {
    char number[8];
    // Byte b has the value b + 0x10, so each number tells its own position: the node ID at 0x0E to
    // 0x13 is 1E to 23. With a bad token given, byte 30 is replaced by it.
    snprintf(number, sizeof number, "%2.2X ", b == 30 && !badAt30.empty() ? 0 : (b + 0x10) & 0xFF);
    text += (b == 30 && !badAt30.empty()) ? badAt30 + " " : number;
    if (b % 16 == 15) text += "\n";
  }
  return text;
}

// The reader returns 3 for a bad format and 5 for a file it cannot open. A format error also
// prints the last number read, which shows how far it got.
TEST(NodeIdInputFiles, NodeIdFromAMapFile) {
  testsupport::TempDir dir;
  std::string good = dir.Write("good.map", MapFile(128));
  Parsed p = MapRead(good);
  EXPECT_EQ(p.status, 0);
  const UCHAR id[6] = {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
  EXPECT_EQ(memcmp(p.adapter.NodeID, id, 6), 0);

  std::string shortFile = dir.Write("short.map", MapFile(100));
  p = MapRead(shortFile);
  EXPECT_EQ(p.status, 3);
  EXPECT_EQ(p.out, "data 73 \n Error: Error file format.\n");  // the last value read was 0x73

  std::string bad = dir.Write("bad.map", MapFile(128, "zz"));
  p = MapRead(bad);
  EXPECT_EQ(p.status, 3);
  // Byte 29 is the last good number before the bad token: 0x1D + 0x10 is 0x2D.
  EXPECT_EQ(p.out, "data 2d \n Error: Error file format.\n");

  p = MapRead(dir.Path("missing.map"));
  EXPECT_EQ(p.status, 5);
  EXPECT_EQ(p.out, "\n Error: Failed to open the file, " + dir.Path("missing.map") + ".\n");
}

TEST(NodeIdInputFiles, NodeIdFromANodeIdFile) {
  testsupport::TempDir dir;
  struct Case {
    std::string content;
    std::string version;
    SHORT status;
  };
  const Case cases[] = {
      {"021122334455\n", "1", 0},
      {"02 11 22 33 44 55", "1", 0},
      {"0211223344\n", "1", 3},
      {"", "1", 3},
      {"021122334455\n", "2", 3},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write("id.txt", c.content);
    Parsed p = FileRead(c.version, path);
    EXPECT_EQ(p.status, c.status) << c.content;
    if (c.status == 0) {
      const UCHAR id[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
      EXPECT_EQ(memcmp(p.adapter.NodeID, id, 6), 0);
    }
    if (c.status == 3 && c.version == "1") {
      EXPECT_EQ(p.out, "\n Error: Error file format.\n");
    }
    if (c.version == "2") {
      EXPECT_EQ(p.out, "");
    }
  }
}

}  // namespace
