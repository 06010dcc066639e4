// The configuration item table from eFuse configuration files.
#include "efuse/efuse_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hw/port_access.h"
#include "support/efuse_bench.h"
#include "support/temp_dir.h"

namespace {

using testsupport::EfuseBench;
using Bytes = std::vector<uint8_t>;

// A bench whose configuration file the test writes.
struct CfgRun {
  EfuseBench bench;
  testsupport::TempDir dir;
  // Owns the path text that CfgFileName points into, so it has to live as long as the adapter may
  // read that file.
  std::string name;
  std::string out;

  // The item table needs its keywords before a line of a file can be matched, so InitEFuseTable
  // runs here, ahead of the first Read. Most tests take the default eFuse mode; passing
  // PG_MODE_EEPROM shows the refusal.
  explicit CfgRun(GNIC_CHIP_TYPE model, ULONG pgMode = PG_MODE_EFUSE) : bench(model, {}, {}, pgMode) {
    InitEFuseTable(a());
  }
  PMP_ADAPTER a() { return bench.adapter(); }
  // Writes the content to a real file, points the adapter at it and runs the reader with stdout
  // captured. The status is returned and the text stays in out, so a test can check both.
  SHORT Read(const std::string& content) {
    name = dir.Write("ef.cfg", content);
    // Taken after the assignment to name, because assigning to the string may move its buffer and
    // leave an earlier pointer dangling.
    a()->CfgFileName = name.c_str();
    testing::internal::CaptureStdout();
    SHORT status = SetEFuseTableFromCfg(a());
    out = testing::internal::GetCapturedStdout();
    return status;
  }
  const EFUSE_KEY_TABLE& item(int i) { return a()->CfgEfuseTable[i]; }
  // Copies dataLength bytes, not the whole data array, so a comparison with the result checks the
  // length of the item along with its bytes.
  Bytes data(int i) { return Bytes(item(i).data, item(i).data + item(i).dataLength); }
};

TEST(SetEFuseTableFromCfg, KeywordRules) {
  CfgRun r(VXG8);
  ASSERT_EQ(r.Read("; production settings\n"
                   "  nodeid = 02 11 22 33 44 55\n"
                   "VID = c0 de\n"
                   "DID = D0\n"  // one value: the high byte only
                   "SVID = AB CD\n"
                   "CR_SVIDSMID = 01 02 03 04\n"
                   "CONFIG0 = 5A\n"
                   "CONFIGX = zz\n"  // not hexadecimal
                   "PMC = 01 02\n"
                   "LEDCFG\t= 34\t12\n"
                   "SNHIGH = 01 02 03 04 05 06 07 08\n"
                   "EPHY = 03 12 34 0F AB CD\n"
                   "VERSION = 1.004 beta\n"
                   "ENDID = 02 11 22 33 44 55 ; the last of the range\n"
                   "MACDBG = 7e\n"),
            0)
      << r.out;
  EXPECT_EQ(r.data(EFUSE_ITEM_NODEID), (Bytes{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(r.data(EFUSE_ITEM_VID), (Bytes{0xDE, 0xC0}));
  EXPECT_EQ(r.data(EFUSE_ITEM_DID), (Bytes{0x00, 0xD0}));
  EXPECT_EQ(r.data(EFUSE_ITEM_SVID), (Bytes{0xCD, 0xAB}));
  EXPECT_FALSE(r.item(EFUSE_ITEM_CR_SVIDSMID).bItemInTable);
  EXPECT_EQ(r.data(EFUSE_ITEM_CONFIG0), (Bytes{0x5A}));
  EXPECT_EQ(r.data(EFUSE_ITEM_CONFIGX), (Bytes{0xFF}));
  EXPECT_EQ(r.data(EFUSE_ITEM_PMC), (Bytes{0x01, 0x02}));
  EXPECT_EQ(r.data(EFUSE_ITEM_LEDCFG), (Bytes{0x34, 0x12}));
  EXPECT_EQ(r.data(EFUSE_ITEM_SN), (Bytes{0x01, 0x02, 0x03, 0x04}));  // SNHIGH reads as SN
  EXPECT_EQ(r.data(EFUSE_ITEM_SNHIGH), (Bytes{0x05, 0x06, 0x07, 0x08}));
  EXPECT_EQ(r.data(EFUSE_ITEM_MACDBG), (Bytes{0x7E}));
  const EFUSE_KEY_TABLE& ephy = r.item(EFUSE_ITEM_EPHY);
  EXPECT_TRUE(ephy.bItemInTable);
  EXPECT_EQ(+ephy.ephyMask, 0x8008);
  EXPECT_EQ(+ephy.ephy[3], 0x1234);
  EXPECT_EQ(+ephy.ephy[15], 0xABCD);
  EXPECT_EQ(r.out, "\n ephymask 8008\n");
  EXPECT_TRUE(r.a()->CfgCheckOk);
  EXPECT_FALSE(r.item(EFUSE_ITEM_VERSION).bItemInTable);
  EXPECT_FALSE(r.item(EFUSE_ITEM_ENDID).bItemInTable);
  EXPECT_FALSE(r.item(EFUSE_ITEM_CONFIG4).bItemInTable);
}

TEST(SetEFuseTableFromCfg, LinesOfUpTo160Characters) {
  // "MACDBG =" has 8 characters, 150 spaces follow and "AB" makes 160, so the line sits exactly on
  // the limit.
  CfgRun r(VXG8);
  // The value's last digit is character 160; a shorter piece would cut it off.
  ASSERT_EQ(r.Read("MACDBG =" + std::string(150, ' ') + "AB\nCONFIG0 = 01\n"), 0);
  EXPECT_EQ(r.data(EFUSE_ITEM_MACDBG), (Bytes{0xAB}));
  // The line after the long one must still be read as a line of its own.
  EXPECT_EQ(r.data(EFUSE_ITEM_CONFIG0), (Bytes{0x01}));
}

TEST(SetEFuseTableFromCfg, Failures) {
  struct Case {
    std::string content;
    SHORT status;
    std::string out;
  };
  const Case cases[] = {
      {"ENDID = 02 11 22 33 44 55\n", 3, "The NODEID is empty !!\n"},
      {"NODEID = 02 00 00 00 01 00\nENDID = 02 00 00 00 00 FF\n", 3,
       "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"},
      {"NODEID = 02 00 00 00 01 00\nENDID = 02 00 00 00 01 00\n", 0, ""},
      {"EPHY = 10 12 34\n", 49, "\n ephymask 0\n"},
      {"EPHY = 03 12 34 05 AB\n", 3, "\n ephymask 8\n"},
      {"VERSION = 1.003\n", 64, "\n The Version Number of Configuration File is not 1.004\n"},
      {"CONFIG0 = 01\nFOO = 1\nCONFIG1 = 02\n", 50, "\n Unknow keyword FOO \n It stands on line 2 of @.\n"},
      {"\tCONFIG0 = 01\n", 50, "\n Unknow keyword \tCONFIG0 \n It stands on line 1 of @.\n"},
      {"MACDBG = 01" + std::string(150, ' ') + "\n", 3, "\n Error: line 1 of @ is longer than 160 characters.\n"},
  };
  for (const Case& c : cases) {
    CfgRun r(VXG8);
    r.a()->CfgCheckOk = 1;  // waived on the command line: a wrong version still fails
    EXPECT_EQ(r.Read(c.content), c.status) << c.content;
    std::string out = c.out;
    if (out.find('@') != std::string::npos) out.replace(out.find('@'), 1, r.name);
    EXPECT_EQ(r.out, out) << c.content;
  }

  CfgRun ephy(VXG8);
  ASSERT_EQ(ephy.Read("EPHY = 03 12 34 05 AB\n"), 3);
  EXPECT_EQ(+ephy.item(EFUSE_ITEM_EPHY).ephy[3], 0x1234);
  EXPECT_FALSE(ephy.item(EFUSE_ITEM_EPHY).bItemInTable);

  CfgRun stop(VXG8);
  ASSERT_EQ(stop.Read("VERSION = 2.000\nCONFIG0 = 01\n"), 64);
  EXPECT_FALSE(stop.a()->CfgCheckOk);
  EXPECT_FALSE(stop.item(EFUSE_ITEM_CONFIG0).bItemInTable);  // reading stopped

  CfgRun pFamily(VXG8);
  pFamily.a()->IcVersion = CHIPP1;  // other families take any version
  EXPECT_EQ(pFamily.Read("VERSION = 0.1\n"), 0);
  EXPECT_TRUE(pFamily.a()->CfgCheckOk);
}

TEST(SetEFuseTableFromCfg, FileAndModeErrors) {
  CfgRun missing(VXG8);
  missing.a()->CfgFileName = "no-such-dir/none.cfg";
  testing::internal::CaptureStdout();
  EXPECT_EQ(SetEFuseTableFromCfg(missing.a()), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\t Can't open no-such-dir/none.cfg !!");

  // A folder is no configuration file, not even an empty one.
  CfgRun folder(VXG8);
  folder.a()->CfgFileName = folder.dir.path().c_str();
  testing::internal::CaptureStdout();
  EXPECT_EQ(SetEFuseTableFromCfg(folder.a()), 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\t Can't open " + folder.dir.path() + " !!\n " +
                                                        folder.dir.path() + " is not a regular file.\n");

  CfgRun eeprom(VXG8, PG_MODE_EEPROM);
  EXPECT_EQ(eeprom.Read("CONFIG0 = 01\n"), 48);
  EXPECT_EQ(eeprom.out, "Write CFG to EFuse Failed!!!");
  EXPECT_FALSE(eeprom.item(EFUSE_ITEM_CONFIG0).bItemInTable);

  // The compare action reads its own file.
  CfgRun compare(VXG8);
  std::string other = compare.dir.Write("cmp.cfg", "CONFIG1 = 42\n");
  compare.a()->PgAction = ActionCompareCfg;
  compare.a()->CfgCmpFileName = other.c_str();
  ASSERT_EQ(compare.Read("CONFIG0 = 01\n"), 0);
  EXPECT_EQ(compare.data(EFUSE_ITEM_CONFIG1), (Bytes{0x42}));
  EXPECT_FALSE(compare.item(EFUSE_ITEM_CONFIG0).bItemInTable);
}

// The reader notes where the identity came from, so that serial production
// advances exactly those values.
TEST(SetEFuseTableFromCfg, NotesTheIdentityLines) {
  CfgRun run(VXG8);
  ASSERT_EQ(run.Read("VID = C0 DE\n  nodeid = 02 C0 DE 00 00 0a\nSN = 10 20 30 40 50 60 70 80\n"), 0);
  const CFG_ID_LINE& node = run.a()->CfgNodeIdLine;
  ASSERT_TRUE(node.Found);
  EXPECT_EQ(node.Count, 6);
  EXPECT_EQ(node.ValueAt[0], 23u);  // "02" in the second line
  EXPECT_EQ(node.ValueAt[5], 38u);
  EXPECT_EQ(node.Value[5], 0x0A);
  EXPECT_EQ(run.a()->CfgSnLine.Count, 8);
  // The compare action's file is never advanced: nothing is noted for it.
  CfgRun compare(VXG8);
  compare.a()->PgAction = ActionCompareCfg;
  std::string other = compare.dir.Write("cmp.cfg", "NODEID = 02 C0 DE 00 00 01\n");
  compare.a()->CfgCmpFileName = other.c_str();
  ASSERT_EQ(compare.Read("VID = C0 DE\n"), 0);
  EXPECT_FALSE(compare.a()->CfgNodeIdLine.Found);
}

TEST(SetEFuseTableFromCfg, KeepingTheProgrammedNodeIdAndSerialNumber) {
  const std::string file = "NODEID = 02 11 22 33 44 55\nSN = 01 02 03 04 05 06 07 08\n";
  CfgRun keep(VXG8);
  EFUSE_KEY_TABLE& nicNode = keep.a()->NicEfuseTable[EFUSE_ITEM_NODEID];
  nicNode.bItemInTable = 1;
  const UCHAR mac[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  memcpy(nicNode.data, mac, 6);
  keep.a()->KeepCurMacAddr = 1;
  keep.a()->KeepCurSn = 1;
  ASSERT_EQ(keep.Read(file), 0);
  EXPECT_EQ(keep.data(EFUSE_ITEM_NODEID), Bytes(mac, mac + 6));
  EXPECT_FALSE(keep.item(EFUSE_ITEM_SN).bItemInTable);

  // Nothing programmed yet: nothing to keep, so no address is written.
  CfgRun blank(VXG8);
  blank.a()->KeepCurMacAddr = 1;
  ASSERT_EQ(blank.Read(file), 0);
  EXPECT_FALSE(blank.item(EFUSE_ITEM_NODEID).bItemInTable);

  CfgRun forced(VXG8);
  forced.a()->KeepCurSn = 1;
  forced.a()->ForceWrEfuseSn = 1;
  ASSERT_EQ(forced.Read(file), 0);
  EXPECT_EQ(forced.data(EFUSE_ITEM_SN), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(forced.data(EFUSE_ITEM_SNHIGH), (Bytes{0x05, 0x06, 0x07, 0x08}));
}

TEST(SetEFuseTableFromCfg, ModelAdjustments) {
  CfgRun f6(VXF6revA);
  ASSERT_EQ(f6.Read("CONFIG0 = 01\n"), 0);
  EXPECT_EQ(f6.data(EFUSE_ITEM_CONFIG4), (Bytes{0x14}));
  CfgRun f6Given(VXF6revC);
  ASSERT_EQ(f6Given.Read("CONFIG4 = 33\n"), 0);
  EXPECT_EQ(f6Given.data(EFUSE_ITEM_CONFIG4), (Bytes{0x33}));
  CfgRun f6d(VXF6revD);
  ASSERT_EQ(f6d.Read("CONFIG0 = 01\n"), 0);
  EXPECT_FALSE(f6d.item(EFUSE_ITEM_CONFIG4).bItemInTable);

  CfgRun asF9(VXG8);
  asF9.a()->NicG8ChangeToF9 = 1;
  ASSERT_EQ(asF9.Read("CONFIGX = FF\n"), 0);
  EXPECT_EQ(asF9.data(EFUSE_ITEM_CONFIGX), (Bytes{0xBF}));
  CfgRun noEee(VXG8);
  noEee.a()->NicG8NoEEEAsf = 1;
  ASSERT_EQ(noEee.Read("CONFIGX = 7F\n"), 0);
  EXPECT_EQ(noEee.data(EFUSE_ITEM_CONFIGX), (Bytes{0x3F}));

  CfgRun nicMac(VXG8);
  const UCHAR mac[6] = {0x02, 0xC0, 0xDE, 0x01, 0x02, 0x03};
  for (ULONG k = 0; k < 6; ++k) WritePortUchar(nicMac.a(), k, mac[k]);
  nicMac.a()->UseNicMacAddr = 1;
  ASSERT_EQ(nicMac.Read("NODEID = 02 11 22 33 44 55\n"), 0);
  EXPECT_EQ(nicMac.data(EFUSE_ITEM_NODEID), Bytes(mac, mac + 6));

  // VXF8 gives the card reader the subsystem IDs of the file.
  CfgRun f8(VXF8);
  ASSERT_EQ(f8.Read("SVID = C0 DE\nSMID = D0 02\n"), 0);
  EXPECT_EQ(f8.data(EFUSE_ITEM_CR_SVIDSMID), (Bytes{0x02, 0xD0, 0xDE, 0xC0}));
  CfgRun g8(VXG8);
  ASSERT_EQ(g8.Read("SVID = C0 DE\nSMID = D0 02\n"), 0);
  EXPECT_FALSE(g8.item(EFUSE_ITEM_CR_SVIDSMID).bItemInTable);

  // The subsystem-ID rules of the NIC table apply to the file's IDs too.
  CfgRun f7(VXF7revC);
  ASSERT_EQ(f7.Read("SVID = 80 86\nSMID = 00 01\n"), 0);
  EXPECT_TRUE(f7.a()->SkipWrGmacIoRegF4);
  EXPECT_FALSE(f7.a()->RequireClrAspmPara);
  CfgRun f7b(VXF7revB);
  ASSERT_EQ(f7b.Read("SVID = 14 C0\nSMID = 00 47\n"), 0);
  EXPECT_TRUE(f7b.a()->RequireClrAspmPara);
}

}  // namespace
