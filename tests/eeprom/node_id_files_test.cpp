// Node-ID bookkeeping of serial production and the configuration-file update.
#include "eeprom/node_id_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
      {"NODEID = 00 11 22 33 44 55\n", {0x00, 0x11, 0x22, 0x33, 0x44, 0x56}, "NODEID = 00 11 22 33 44 56\n", 0},
      {"NODEID=00 11 22 33 44 55 ; remark\n", {1, 2, 3, 4, 5, 6}, "NODEID=01 02 03 04 05 06\n; remark\n", 0},
      {"SN = 1\n", {1, 2, 3, 4, 5, 6, 7, 8}, "SN = 01 02 03 04 05 06 07 08\n", 0},
      {"NODEID 00 11 22\n", {1, 2, 3, 4, 5, 6}, "NODEID 00 11 22\n", 1},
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

// A context in EEPROM mode for a model of the usual layout, whose image holds
// the node ID and serial number just programmed.
struct Production {
  testsupport::ScopedFakeBackend hw;
  testsupport::TempDir dir;
  MP_ADAPTER a{};
  std::string cfg, bak;

  explicit Production(GNIC_CHIP_TYPE model = VXF3) {
    a.GigChipType = model;
    a.PgMode = PG_MODE_EEPROM;
    a.PgAction = ActionWriteEEPROM;
    a.EepromTableSize = 0x80;
    bool ext = model >= VXF6revA;
    a.EepRegNodeId = 0x0E;
    a.EepRegSn = ext ? 0x4A : 0x20;
    cfg = dir.Path("F3.cfg");
    bak = dir.Path("F3.bak");
    a.CfgFileName = cfg.c_str();
    a.BackupCfgFileName = bak.c_str();
  }
  void SetImage(const UCHAR* node, const UCHAR* sn) {
    memcpy(a.EepromTable + a.EepRegNodeId, node, 6);
    memcpy(a.EepromTable + a.EepRegSn, sn, 8);
  }
  std::string Update() {
    testing::internal::CaptureStdout();
    Update_P1CFG(&a);
    return testing::internal::GetCapturedStdout();
  }
};

const char kFile[] =
    "; production file\n"
    "NODEID = 00 11 22 33 44 FF\n"
    "  NODEID = 00 11 22 33 44 FF\n"
    "SN = 00 00 00 00 00 00 00 FF\n"
    "VID = 10 EC\n";

TEST(UpdateP1Cfg, AdvancesNodeIdAndSerialAndKeepsABackup) {
  Production p;
  p.dir.Write("F3.cfg", kFile);
  const UCHAR node[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0xFF};
  const UCHAR sn[8] = {0, 0, 0, 0, 0, 0, 0, 0xFF};
  p.SetImage(node, sn);
  EXPECT_EQ(p.Update(), "");
  EXPECT_EQ(p.dir.Read("F3.bak"), kFile);
  EXPECT_EQ(p.dir.Read("F3.cfg"),
            "; production file\n"
            "NODEID = 00 11 22 33 45 00\n"
            "  NODEID = 00 11 22 33 44 FF\n"  // indented: not the NODEID line
            "SN = 00 00 00 00 00 00 01 00\n"
            "VID = 10 EC\n");
  // The controller was handed the node ID just programmed, unlocked by 0xC0.
  ASSERT_GE(p.hw->writes.size(), 3u);
  EXPECT_EQ(p.hw->writes[0].value, 0xC0u);
  EXPECT_EQ(p.hw->writes[1].value, 0x33221100u);
}

TEST(UpdateP1Cfg, CarriesAndWraps) {
  struct Case {
    UCHAR node[6];
    UCHAR sn[8];
    const char* nodeLine;
    const char* snLine;
  };
  const Case cases[] = {
      {{0, 0x11, 0x22, 0x33, 0xFF, 0xFF}, {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}, "NODEID = 00 11 22 34 00 00\n",
       "SN = 01 02 03 04 00 00 00 00\n"},
      {{0, 0x11, 0x22, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0, 0xFE, 0xFF}, "NODEID = 00 11 22 00 00 00\n",
       "SN = 00 00 00 00 00 00 FF 00\n"},
  };
  for (const Case& c : cases) {
    Production p;
    p.dir.Write("F3.cfg", "NODEID = 00 00 00 00 00 00\nSN = 00 00 00 00 00 00 00 00\n");
    p.SetImage(c.node, c.sn);
    p.Update();
    EXPECT_EQ(p.dir.Read("F3.cfg"), std::string(c.nodeLine) + c.snLine);
  }
}

TEST(UpdateP1Cfg, ExtendedLayoutStoresTheSerialSwapped) {
  Production p(VXF6revA);
  p.dir.Write("F3.cfg", "SN = 00 00 00 00 00 00 00 00\n");
  const UCHAR node[6] = {0, 0, 0, 0, 0, 1};
  // File order 01 02 03 04 05 06 07 08 is stored pair-swapped.
  const UCHAR sn[8] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
  p.SetImage(node, sn);
  p.Update();
  EXPECT_EQ(p.dir.Read("F3.cfg"), "SN = 01 02 03 04 05 06 07 09\n");
}

TEST(UpdateP1Cfg, EfuseModeTakesTheItems) {
  Production p(VXG8);
  p.a.PgMode = PG_MODE_EFUSE;
  p.dir.Write("F3.cfg", "NODEID = 00 00 00 00 00 00\nSN = 00 00 00 00 00 00 00 00\n");
  EFUSE_KEY_TABLE& node = p.a.CfgEfuseTable[EFUSE_ITEM_NODEID];
  node.bItemInTable = 1;
  const UCHAR id[6] = {0x02, 0xC0, 0xDE, 0, 0, 0x09};
  memcpy(node.data, id, 6);
  const UCHAR sn[4] = {0x10, 0x20, 0x30, 0x40};
  const UCHAR snHigh[4] = {0x50, 0x60, 0x70, 0x80};
  memcpy(p.a.CfgEfuseTable[EFUSE_ITEM_SN].data, sn, 4);
  memcpy(p.a.CfgEfuseTable[EFUSE_ITEM_SNHIGH].data, snHigh, 4);
  p.Update();
  EXPECT_EQ(p.dir.Read("F3.cfg"), "NODEID = 02 C0 DE 00 00 0A\nSN = 10 20 30 40 50 60 70 81\n");
  EXPECT_EQ(node.data[5], 0x09);  // the item itself keeps the value programmed
}

TEST(UpdateP1Cfg, KeepSwitches) {
  const UCHAR node[6] = {0, 0, 0, 0, 0, 1};
  const UCHAR sn[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  const char file[] = "NODEID = 00 00 00 00 00 01\nSN = 00 00 00 00 00 00 00 01\n";
  {
    Production p;
    p.a.KeepCurMacAddr = 1;
    p.dir.Write("F3.cfg", file);
    p.SetImage(node, sn);
    p.Update();
    EXPECT_EQ(p.dir.Read("F3.cfg"), "NODEID = 00 00 00 00 00 01\nSN = 00 00 00 00 00 00 00 02\n");
  }
  {
    Production p;
    p.a.KeepCurSn = 1;
    p.dir.Write("F3.cfg", file);
    p.SetImage(node, sn);
    p.Update();
    EXPECT_EQ(p.dir.Read("F3.cfg"), "NODEID = 00 00 00 00 00 02\nSN = 00 00 00 00 00 00 00 01\n");
  }
  {
    Production p;
    p.a.KeepCurCfgFile = 1;
    p.dir.Write("F3.cfg", file);
    p.SetImage(node, sn);
    p.Update();
    EXPECT_EQ(p.dir.Read("F3.cfg"), file);
    EXPECT_FALSE(p.dir.Exists("F3.bak"));
  }
}

TEST(UpdateP1Cfg, AFailedUpdateLeavesTheFileAsItWas) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Production p;
  p.dir.Write("F3.cfg", kFile);
  const UCHAR node[6] = {0, 0, 0, 0, 0, 1};
  const UCHAR sn[8] = {};
  p.SetImage(node, sn);
  chmod(p.dir.path().c_str(), 0555);
  std::string out = p.Update();
  chmod(p.dir.path().c_str(), 0755);
  EXPECT_EQ(out, "open file " + p.bak + " fail\n");
  EXPECT_EQ(p.dir.Read("F3.cfg"), kFile);
}

TEST(UpdateP1Cfg, ARewriteThatCannotBeWrittenLeavesTheOldFile) {
  // The backup is written; the new configuration file cannot be created
  // beside the old one (its temporary name is too long for the folder).
  Production p;
  std::string longName(248, 'c');
  p.cfg = p.dir.Write(longName + ".cfg", kFile);
  p.a.CfgFileName = p.cfg.c_str();
  const UCHAR node[6] = {0, 0, 0, 0, 0, 1};
  const UCHAR sn[8] = {};
  p.SetImage(node, sn);
  EXPECT_EQ(p.Update(), "open file " + p.cfg + " fail\n");
  EXPECT_EQ(testsupport::ReadFile(p.cfg), kFile);
  EXPECT_EQ(p.dir.Read("F3.bak"), kFile);
}

TEST(UpdateP1Cfg, AnUnwritableBackupStopsTheUpdate) {
  Production p;
  p.dir.Write("F3.cfg", kFile);
  p.bak = p.dir.Path("no-such-folder/F3.bak");
  p.a.BackupCfgFileName = p.bak.c_str();
  const UCHAR node[6] = {0, 0, 0, 0, 0, 1};
  const UCHAR sn[8] = {};
  p.SetImage(node, sn);
  EXPECT_EQ(p.Update(), "open file " + p.bak + " fail\n");
  EXPECT_EQ(p.dir.Read("F3.cfg"), kFile);
}

TEST(UpdateP1Cfg, AMissingConfigurationFile) {
  Production p;
  EXPECT_EQ(p.Update(), "open file " + p.cfg + " fail\n");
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
  Parsed result{};
  testing::internal::CaptureStdout();
  result.status = read(&result.adapter);
  fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

Parsed MapRead(const std::string& path) {
  return ReadWith([&](PMP_ADAPTER a) { return ReadNodeIdFromMapFile(a, path.c_str()); });
}

Parsed FileRead(const std::string& version, const std::string& path) {
  ULONG v = static_cast<ULONG>(strtoul(version.c_str(), nullptr, 16));
  return ReadWith([&](PMP_ADAPTER a) { return ReadNodeIdFromFile(a, v, path.c_str()); });
}

// A dumped EEPROM image: 128 numbers, the node ID at byte 0x0E.
std::string MapFile(int numbers, const std::string& badAt30 = "") {
  std::string text;
  for (int b = 0; b < numbers; ++b) {
    char number[8];
    snprintf(number, sizeof number, "%2.2X ", b == 30 && !badAt30.empty() ? 0 : (b + 0x10) & 0xFF);
    text += (b == 30 && !badAt30.empty()) ? badAt30 + " " : number;
    if (b % 16 == 15) text += "\n";
  }
  return text;
}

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
      {"001122334455\n", "1", 0},
      {"00 11 22 33 44 55", "1", 0},
      {"0011223344\n", "1", 3},
      {"", "1", 3},
      {"001122334455\n", "2", 3},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write("id.txt", c.content);
    Parsed p = FileRead(c.version, path);
    EXPECT_EQ(p.status, c.status) << c.content;
    if (c.status == 0) {
      const UCHAR id[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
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
