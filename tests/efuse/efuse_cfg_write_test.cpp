// The configuration write's room checks and item order, and the single-item
// writes, on the eFuse bench.
#include "efuse/efuse_cfg_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efuse/efuse_items.h"
#include "support/board_adapter.h"
#include "support/efuse_bench.h"

namespace {

using testsupport::EfuseBench;
using Bytes = std::vector<uint8_t>;

// A generation 1 stream from byte 8 of `gphy` GPHY records (3 bytes), `io`
// I/O records (4 bytes) and, when idr, the MAC address 02 11 22 33 44 55.
Bytes Stream(unsigned gphy, unsigned io, bool idr) {
  Bytes s;
  for (unsigned k = 0; k < gphy; ++k) s.insert(s.end(), {0x10, 0x00, 0x00});
  for (unsigned k = 0; k < io; ++k) s.insert(s.end(), {0x9E, 0x18, 0x24, 0x00});
  if (idr) s.insert(s.end(), {0xC0, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
  return s;
}

// The NIC table from the array and a configured MAC address with three
// bytes changed.
void ThreeChangedBytes(EfuseBench& bench) {
  PMP_ADAPTER a = bench.adapter();
  InitEFuseTable(a);
  ASSERT_EQ(SetEFuseTableFromNic(a), 0);
  const UCHAR id[6] = {0x02, 0x11, 0x22, 0x3A, 0x4A, 0x5A};
  EFUSE_KEY_TABLE& item = a->CfgEfuseTable[EFUSE_ITEM_NODEID];
  for (unsigned k = 0; k < 6; ++k) item.data[k] = id[k];
  item.bItemInTable = 1;
  item.dataLength = 6;
  ChangedItemFind(a);
}

TEST(WriteCfgToEFuse, TheRoomBeforeEachItem) {
  // The limit is 252; the streams end at 250 (two bytes left) and 249 (three).
  EfuseBench two(VXG6revC);
  two.Poke(8, Stream(77, 1, true));
  ThreeChangedBytes(two);
  std::string out = testsupport::CaptureOutput([&] { EXPECT_EQ(WriteCfgToEFuse(two.adapter()), 52); });
  EXPECT_EQ(out, "\n EFuse is Full");
  EXPECT_EQ(two.burns(), 0u);

  // Enough for the check before the item, not for the 4-byte record: the
  // writer itself refuses.
  EfuseBench three(VXG6revC);
  three.Poke(8, Stream(78, 0, true));
  ThreeChangedBytes(three);
  out = testsupport::CaptureOutput([&] { EXPECT_EQ(WriteCfgToEFuse(three.adapter()), 48); });
  EXPECT_EQ(out, "\n EFuse is Full");
  EXPECT_EQ(three.burns(), 0u);
}

TEST(WriteCfgToEFuse, OnlyInEfuseMode) {
  EfuseBench bench(VXG6revC, {}, {}, PG_MODE_EEPROM);
  std::string out = testsupport::CaptureOutput([&] { EXPECT_EQ(WriteCfgToEFuse(bench.adapter()), 48); });
  EXPECT_EQ(out, "\n Write CFG to EFuse Failed!!!");
}

TEST(WriteCfgToEFuse, ChangedAddressBytesAndEphyRegistersInOrder) {
  EfuseBench bench(VXG6revC);
  bench.Poke(8, Stream(0, 0, true));
  ThreeChangedBytes(bench);
  EFUSE_KEY_TABLE& ephy = bench.adapter()->CfgEfuseTable[EFUSE_ITEM_EPHY];
  ephy.bItemInTable = 1;
  ephy.ephy[7] = 0x7777;
  ephy.ephy[3] = 0x3333;
  ephy.ephyMask = (1u << 7) | (1u << 3);
  ChangedItemFind(bench.adapter());
  EXPECT_EQ(WriteCfgToEFuse(bench.adapter()), 0);
  // Bytes 3-5 enabled (mask bits 3-5 clear: 0xC7), then register 3, then 7.
  EXPECT_EQ(bench.Span(15, 14), (Bytes{0xC7, 0x3A, 0x4A, 0x5A, 0x23, 0x33, 0x33, 0x27, 0x77, 0x77, 0xFF, 0xFF, 0xFF,
                                       0xFF}));
}

TEST(WriteOtpData2EFuse, ItemsAndRefusals) {
  EfuseBench bench(VXG6revC);
  PMP_ADAPTER a = bench.adapter();
  InitEFuseTable(a);
  ASSERT_EQ(SetEFuseTableFromNic(a), 0);
  EXPECT_EQ(WriteOtpData2EFuse(a, 5), 1);
  snprintf(a->VID, sizeof a->VID, "%s", "C0DX");  // not hexadecimal: nothing burned
  EXPECT_EQ(WriteOtpData2EFuse(a, 1), 1);
  EXPECT_EQ(bench.burns(), 0u);
  snprintf(a->SMID, sizeof a->SMID, "%s", "1234");
  EXPECT_EQ(WriteOtpData2EFuse(a, 4), 0);
  EXPECT_EQ(bench.Span(8, 4), (Bytes{0x60, 0x2E, 0x34, 0x12}));
}

}  // namespace
