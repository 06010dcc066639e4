// The item list and the search for the items to write.
#include "efuse/efuse_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/efuse_bench.h"
#include "support/temp_dir.h"

namespace {

using testsupport::EfuseBench;

TEST(InitEFuseTable, KeywordsInItemOrderAndNothingElse) {
  MP_ADAPTER a{};
  // Fills the table with a pattern first, so the zeros checked below must come from InitEFuseTable
  // and not from the zeroed adapter.
  memset(a.CfgEfuseTable, 0x5A, sizeof a.CfgEfuseTable);
  InitEFuseTable(&a);
  // The position in this list is the item number, so a change in the order of the item constants
  // has to be made here too. CONFIGX takes the place between CONFIG1 and CONFIG3.
  const char* keywords[EFUSE_ITEM_COUNT] = {"NODEID", "VID",     "DID",     "SVID",   "SMID",    "CR_SVIDSMID",
                                            "CONFIG0", "CONFIG1", "CONFIGX", "CONFIG3", "CONFIG4", "CONFIG5",
                                            "PMC",    "ROMBAR",  "ROMCONF", "SN",     "SNHIGH",  "LEDCFG",
                                            "VERSION", "ENDID",  "EPHY",    "CR_SDIO", "MACDBG"};
  for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) {
    const EFUSE_KEY_TABLE& item = a.CfgEfuseTable[i];
    EXPECT_STREQ(item.key_word_token, keywords[i]);
    // The stored length leaves out the terminating zero.
    EXPECT_EQ(static_cast<size_t>(item.key_word_length), strlen(keywords[i]));
    EXPECT_FALSE(item.bItemInTable);
    EXPECT_EQ(+item.ephyMask, 0);
    EXPECT_EQ(item.data[5], 0);
  }
  // The sum of the field sizes is 85 bytes; padding between fields would make the structure larger
  // and fail the build.
  static_assert(sizeof(EFUSE_KEY_TABLE) == 32 + 4 + 1 + 6 + 1 + 1 + 6 + 32 + 2, "byte-packed");
}

// The array as the flow finds it, and a configuration file read against it.
struct Compare {
  EfuseBench bench;
  testsupport::TempDir dir;
  std::string name;

  // Puts the records where this model expects them and decodes them, so the NIC table is ready
  // before a file is read against it. An empty stream stands for a blank array.
  Compare(GNIC_CHIP_TYPE model, const std::vector<uint8_t>& stream) : bench(model) {
    bench.Poke(bench.adapter()->EfuseSkipByte, stream);
    InitEFuseTable(a());
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetEFuseTableFromNic(a()), 0);
    testing::internal::GetCapturedStdout();
  }
  PMP_ADAPTER a() { return bench.adapter(); }
  void Read(const std::string& content) {
    name = dir.Write("ef.cfg", content);
    // The adapter keeps this pointer, which is why name is a member and not a local of Read.
    a()->CfgFileName = name.c_str();
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetEFuseTableFromCfg(a()), 0);
    testing::internal::GetCapturedStdout();
  }
  // Meaningful after ChangedItemFind has run, as that call decides the marks.
  bool marked(int i) { return a()->CfgEfuseTable[i].bItemNeedChg; }
};

const char kFile[] =
    "NODEID = 02 11 22 33 44 55\n"
    "VID = C0 DE\n"
    "CONFIG1 = 5A\n"
    "EPHY = 03 12 34\n"
    "VERSION = 1.004\n"
    "ENDID = 02 11 22 33 FF FF\n";

TEST(ChangedItemFind, ABlankArrayNeedsEveryConfiguredItem) {
  Compare c(VXG8, {});
  c.Read(kFile);
  // NODEID, VID, CONFIG1 and EPHY count; VERSION and ENDID do not.
  EXPECT_EQ(ChangedItemFind(c.a()), 4);
  for (int i : {EFUSE_ITEM_NODEID, EFUSE_ITEM_VID, EFUSE_ITEM_CONFIG1, EFUSE_ITEM_EPHY}) EXPECT_TRUE(c.marked(i)) << i;
  EXPECT_FALSE(c.marked(EFUSE_ITEM_VERSION));
  EXPECT_FALSE(c.marked(EFUSE_ITEM_DID));
}

TEST(ChangedItemFind, ItemsTheArrayAlreadyHoldsAreNotWritten) {
  Compare c(VXG8, {0xC0, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // same MAC address
                   0x60, 0x00, 0xDE, 0xC0,                    // same VID
                   0x29, 0x01, 0x77,                          // Config0 and another Config1
                   0xA3, 0x34, 0x12});                        // same EPHY register 3
  c.Read(kFile);
  EXPECT_EQ(ChangedItemFind(c.a()), 1);
  EXPECT_TRUE(c.marked(EFUSE_ITEM_CONFIG1));
  EXPECT_FALSE(c.marked(EFUSE_ITEM_NODEID));
  EXPECT_FALSE(c.marked(EFUSE_ITEM_VID));
  EXPECT_FALSE(c.marked(EFUSE_ITEM_EPHY));
}

TEST(ChangedItemFind, EphyKeepsOnlyTheRegistersThatDiffer) {
  // Register 3 holds its value, 5 another one; 7 was never written, and its
  // configured 0000 must still be written.
  Compare c(VXG8, {0xA3, 0x34, 0x12, 0xA5, 0x00, 0x00, 0xA5, 0x01, 0x00});
  c.Read("EPHY = 03 12 34 05 00 00 07 00 00\n");
  EXPECT_EQ(ChangedItemFind(c.a()), 1);
  // A0 is bits 5 and 7. Register 5 was written twice and its later value 0001 differs from 0000;
  // the bit of register 3 is dropped.
  EXPECT_EQ(+c.a()->CfgEfuseTable[EFUSE_ITEM_EPHY].ephyMask, 0x00A0);
}

TEST(ChangedItemFind, AProgrammedSerialNumberIsCountedButKept) {
  const std::vector<uint8_t> withSn = {0x41, 0x64, 0x01, 0x02, 0x03, 0x04, 0x41, 0x68, 0x05, 0x06, 0x07, 0x08};
  const char file[] = "SN = 11 12 13 14 15 16 17 18\n";

  Compare fresh(VXG8, {});
  fresh.Read(file);
  // One serial number line counts as two, because SN and SNHIGH are separate items.
  EXPECT_EQ(ChangedItemFind(fresh.a()), 2);
  EXPECT_TRUE(fresh.marked(EFUSE_ITEM_SN));
  EXPECT_TRUE(fresh.marked(EFUSE_ITEM_SNHIGH));

  Compare kept(VXG8, withSn);
  kept.Read(file);
  // The count stays at 2 although neither item is marked, so a result above zero does not prove
  // that something will be written.
  EXPECT_EQ(ChangedItemFind(kept.a()), 2);
  EXPECT_FALSE(kept.marked(EFUSE_ITEM_SN));
  EXPECT_FALSE(kept.marked(EFUSE_ITEM_SNHIGH));

  Compare forced(VXG8, withSn);
  // With the force flag a programmed serial number is marked for writing again.
  forced.a()->ForceWrEfuseSn = 1;
  forced.Read(file);
  EXPECT_EQ(ChangedItemFind(forced.a()), 2);
  EXPECT_TRUE(forced.marked(EFUSE_ITEM_SN));

  Compare compared(VXG8, withSn);
  compared.Read(file);
  // Set after Read, since with this action the reader would take the compare file instead of
  // ef.cfg.
  compared.a()->PgAction = ActionCompareCfg;
  EXPECT_EQ(ChangedItemFind(compared.a()), 2);
  // A comparison writes nothing, so the difference in the serial number is marked and not held
  // back.
  EXPECT_TRUE(compared.marked(EFUSE_ITEM_SNHIGH));
}

}  // namespace
