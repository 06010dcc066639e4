// The NIC item table decoded from record streams in the simulated array.
#include "efuse/efuse_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/efuse_bench.h"

namespace {

using testsupport::EfuseBench;

// The walks and decoders read the cells; how they reach them is not tested here.
const EfuseBench::InMemory kInMemory;
using Bytes = std::vector<uint8_t>;

// Flattens the records into one stream, so a test can list them one to a line with a remark beside
// each.
Bytes Join(std::initializer_list<Bytes> records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// What a decoding run gave back: the status and the text it printed.
struct Decoded {
  SHORT status;
  std::string out;
};

// Writes the stream into the simulated array from the given byte and decodes it into the adapter's
// NIC table. The bench is passed by reference because the tests read the table afterwards. An
// empty stream leaves the array as the bench made it.
Decoded Decode(EfuseBench& bench, unsigned at, const Bytes& stream) {
  bench.Poke(at, stream);
  testing::internal::CaptureStdout();
  SHORT status = SetEFuseTableFromNic(bench.adapter());
  return {status, testing::internal::GetCapturedStdout()};
}

const EFUSE_KEY_TABLE& Nic(EfuseBench& bench, int item) { return bench.adapter()->NicEfuseTable[item]; }

// Takes the length from the item, so a wrong dataLength fails a comparison just as a wrong byte
// does.
Bytes Data(const EFUSE_KEY_TABLE& item) { return Bytes(item.data, item.data + item.dataLength); }

TEST(SetEFuseTableFromNic, BlankArrayGivesAnEmptyTable) {
  EfuseBench bench(kInMemory, VXG8);
  ASSERT_EQ(Decode(bench, 8, {}).status, 0);
  for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) EXPECT_FALSE(Nic(bench, i).bItemInTable) << i;
  EXPECT_EQ(bench.adapter()->EfuseRecTable[0], 0xFF);
}

TEST(SetEFuseTableFromNic, Generation2RecordsOfEveryKind) {
  EfuseBench bench(kInMemory, VXG8);
  const Bytes stream = Join({
      {0xC0, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55},  // IDR: MAC bytes 0-5
      {0xDF, 0x66},                                // IDR: byte 5 only
      {0x40, 0x00, 0xDE, 0xC0, 0x30, 0xD0},        // 4 bytes at 0x00: VID and DID
      {0x40, 0x2C, 0xCD, 0xAB, 0x02, 0xD0},        // 4 bytes at 0x2C: SVID and SMID
      {0x70, 0x00, 0xAA, 0xBB, 0xCC},              // 3 bytes: valid, no item
      {0x60, 0x42, 0x01, 0x02},                    // PMC
      {0x50, 0x30, 0x12},                          // ROMBAR
      {0x57, 0x1B, 0x21},                          // CR_SDIO at 0x71B
      {0x41, 0x64, 0x01, 0x02, 0x03, 0x04},        // SN
      {0x41, 0x68, 0x05, 0x06, 0x07, 0x08},        // SNHIGH
      {0x2A, 0xA0, 0xA1, 0xA2},                    // Config0-Config2
      {0x2F, 0xB4, 0xB5},                          // Config4-Config5 (incNum 7)
      {0x36, 0xC5},                                // Config5 (cfgFrom 2, incNum 6)
      {0x20, 0xD3},                                // Config3
      {0x1D, 0xF0, 0x55},                          // ROMCONF
      {0x1D, 0x6D, 0x77},                          // MACDBG
      {0x1E, 0x18, 0x34, 0x12},                    // LEDCFG
      {0x1C, 0xB0, 0x01, 0x02, 0x03, 0x04},        // I/O register without an item
      {0xA3, 0x34, 0x12},                          // EPHY register 3
      {0xB3, 0x01, 0x02},                          // EPHY register 19: no entry
      {0x84, 0xE1, 0x01},                          // GPHY
      {0x00},                                      // voided byte
  });
  ASSERT_EQ(Decode(bench, 8, stream).status, 0);
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_NODEID)), (Bytes{0x02, 0x11, 0x22, 0x33, 0x44, 0x66}));
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(Nic(bench, EFUSE_ITEM_NODEID).bDataInTable[k]);
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_VID)), (Bytes{0xDE, 0xC0}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_DID)), (Bytes{0x30, 0xD0}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_SVID)), (Bytes{0xCD, 0xAB}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_SMID)), (Bytes{0x02, 0xD0}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_PMC)), (Bytes{0x01, 0x02}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_ROMBAR)), (Bytes{0x12}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_CR_SDIO)), (Bytes{0x21}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_SN)), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_SNHIGH)), (Bytes{0x05, 0x06, 0x07, 0x08}));
  const Bytes configs = {0xA0, 0xA1, 0xA2, 0xD3, 0xB4, 0xC5};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_CONFIG0 + k)), Bytes{configs[k]}) << k;
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_ROMCONF)), (Bytes{0x55}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_MACDBG)), (Bytes{0x77}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_LEDCFG)), (Bytes{0x34, 0x12}));
  const EFUSE_KEY_TABLE& ephy = Nic(bench, EFUSE_ITEM_EPHY);
  EXPECT_TRUE(ephy.bItemInTable);
  EXPECT_EQ(+ephy.ephy[3], 0x1234);
  EXPECT_EQ(+ephy.ephyMask, 0x0008);
  EXPECT_FALSE(Nic(bench, EFUSE_ITEM_CR_SVIDSMID).bItemInTable);
}

TEST(SetEFuseTableFromNic, CardReaderSelectorsOnVxf8Only) {
  const Bytes stream = Join({
      {0x9C, 0x70, 0x11, 0xFF, 0x37, 0xFE},
      {0x9C, 0x70, 0x22, 0xFF, 0x38, 0xFE},
      {0x9C, 0x70, 0x33, 0xFF, 0x39, 0xFE},
      {0x9C, 0x70, 0x44, 0xFF, 0x3A, 0xFE},
      {0x9C, 0x70, 0x55, 0xFF, 0x35, 0xFE},  // another selector: no item byte
  });
  EfuseBench f8(kInMemory, VXF8);
  ASSERT_EQ(Decode(f8, 3, stream).status, 0);
  EXPECT_EQ(Data(Nic(f8, EFUSE_ITEM_CR_SVIDSMID)), (Bytes{0x33, 0x44, 0x11, 0x22}));

  EfuseBench f7(kInMemory, VXF7revA);
  ASSERT_EQ(Decode(f7, 3, stream).status, 0);
  EXPECT_FALSE(Nic(f7, EFUSE_ITEM_CR_SVIDSMID).bItemInTable);
}

TEST(SetEFuseTableFromNic, Generation3RecordsToTheMacAndConfigurationRegisters) {
  EfuseBench bench(kInMemory, VXG9revA);
  const Bytes stream = Join({
      {0x1B, 0x00, 0xAA, 0xA1, 0xA2, 0xA3},  // MAC bytes 0-3
      {0x1B, 0x04, 0xA4, 0xA5, 0xEE, 0xEE},  // MAC bytes 4-5, then other registers
      {0x1B, 0x55, 0xC4, 0xC5, 0xEE, 0xEE},  // Config4, Config5, then past them
      {0x18, 0xF0, 0x5A},                    // ROMCONF
      {0x19, 0x18, 0x34, 0x12},              // LEDCFG
      {0x50, 0x02, 0x20, 0xD0},              // function 0, 2 bytes: DID
      {0x71, 0x64, 0x01, 0x02, 0x03, 0x04},  // function 0, 4 bytes: SN
      {0x25, 0x2C, 0xDD, 0xDD},              // function 1: not this adapter's
      {0x21, 0x2C, 0xCD, 0xAB},              // function 0: SVID
      {0x08, 0x10, 0x01, 0x02, 0x03, 0x04},  // BAR mask
      {0xC5, 0x00, 0x01, 0x02, 0x03, 0x04},  // software defined
  });
  ASSERT_EQ(Decode(bench, 8, stream).status, 0);
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_NODEID)), (Bytes{0xAA, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(Nic(bench, EFUSE_ITEM_NODEID).bDataInTable[k]);
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_CONFIG4)), (Bytes{0xC4}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_CONFIG5)), (Bytes{0xC5}));
  EXPECT_FALSE(Nic(bench, EFUSE_ITEM_CONFIG3).bItemInTable);
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_ROMCONF)), (Bytes{0x5A}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_LEDCFG)), (Bytes{0x34, 0x12}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_DID)), (Bytes{0x20, 0xD0}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_SN)), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(Data(Nic(bench, EFUSE_ITEM_SVID)), (Bytes{0xCD, 0xAB}));
}

TEST(SetEFuseTableFromNic, AnUnrecognisedRecordStopsWith48) {
  struct Case {
    GNIC_CHIP_TYPE model;
    Bytes stream;
  };
  const Case cases[] = {
      {VXG8, {0x84, 0xE1, 0x01, 0x3E, 0x11}},        // cfgFrom 3 with incNum 6
      {VXG8, {0x35, 1, 2, 3, 4, 5, 6}},              // Config1 on: the run passes Config5
      {VXG9revA, {0x1B, 0x40, 0x01, 0x02, 0x03, 0x04}},  // I/O record into 0x33-0x50
  };
  for (const Case& c : cases) {
    EfuseBench bench(kInMemory, c.model);
    Decoded d = Decode(bench, 8, c.stream);
    EXPECT_EQ(d.status, 48) << std::hex << int(c.stream[0]);
    EXPECT_EQ(d.out, "\n The content of EFuse is not recongized!!!");
  }
}

// The subsystem IDs of some boards set model flags; the configuration reader
// applies the same rules (efuse_from_cfg_test.cpp).
TEST(SetEFuseTableFromNic, ModelFlagsFromTheSubsystemIds) {
  struct Case {
    GNIC_CHIP_TYPE model;
    bool g8AsF9;
    USHORT svid;
    USHORT smid;
    bool clrAspm;
    bool skipF4;
  };
  const Case cases[] = {
      {VXF7revB, false, 0x1179, 0xFF30, true, false},  {VXF7revC, false, 0x14C0, 0x0054, true, false},
      {VXF7revB, false, 0x14C0, 0x0047, true, false},  {VXF7revA, false, 0x1179, 0xFF30, false, false},
      {VXF7revC, false, 0x8086, 0x0001, false, true},  {VXF7revB, false, 0x8086, 0x0001, false, false},
      {VXG8revB, true, 0x1179, 0xFF60, true, false},   {VXG8revB, false, 0x1179, 0xFF60, false, false},
  };
  for (const Case& c : cases) {
    EfuseBench bench(kInMemory, c.model);
    bench.adapter()->NicG8ChangeToF9 = c.g8AsF9;
    unsigned at = bench.adapter()->EfuseSkipByte;
    Bytes stream = {0x60, 0x2C, UCHAR(c.svid), UCHAR(c.svid >> 8), 0x60, 0x2E, UCHAR(c.smid), UCHAR(c.smid >> 8)};
    ASSERT_EQ(Decode(bench, at, stream).status, 0);
    EXPECT_EQ(bench.adapter()->RequireClrAspmPara, c.clrAspm) << c.model << " " << std::hex << c.svid;
    EXPECT_EQ(bench.adapter()->SkipWrGmacIoRegF4, c.skipF4) << c.model << " " << std::hex << c.svid;
  }
}

}  // namespace
