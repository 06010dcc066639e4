// The cells in memory (the array backend of the cell-access layer) against
// the same cells behind the simulated controller's access register.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "hw/efuse_cells.h"
#include "platform/backend.h"
#include "support/efuse_bench.h"
#include "support/fake_backend.h"
#include "support/test_names.h"

namespace {

using testsupport::EfuseBench;

class EfuseCellArrayTest : public testing::TestWithParam<GNIC_CHIP_TYPE> {};

INSTANTIATE_TEST_SUITE_P(Protocols, EfuseCellArrayTest, testing::Values(VXG6revA, VXG8, VXG9revA, VXG9revB),
                         [](const testing::TestParamInfo<GNIC_CHIP_TYPE>& info) {
                           return testsupport::ModelName(info.param);
                         });

// What a bench gave for the same reads and burns.
struct Outcome {
  std::vector<UCHAR> reads;
  std::vector<BOOLEAN> burns;
  std::vector<uint8_t> cells;
  USHORT endOfAutoload;
  std::vector<UCHAR> recTable;
  bool operator==(const Outcome&) const = default;
};

Outcome ReadAndBurn(EfuseBench& bench) {
  PMP_ADAPTER a = bench.adapter();
  a->EfuseEndOfAutloadPos = 0x20;
  Outcome out;
  for (unsigned pos = 0; pos < 256; ++pos) out.reads.push_back(EFuseRead(a, static_cast<USHORT>(pos)));
  // A burn to blank cells, one over set bits (it reads back wrong), one that
  // changes nothing, one in the internal block and one past the cells.
  const struct {
    USHORT pos;
    UCHAR data;
  } kBurns[] = {{0x30, 0x5A}, {0x31, 0xA5}, {0x03, 0xFF}, {0x05, 0x00}, {0xF0, 0x0F}, {0xFE, 0xE0}, {0x100, 0x00}};
  for (const auto& burn : kBurns) out.burns.push_back(EFuseWrite(a, burn.pos, burn.data));
  out.cells = bench.Cells();
  out.endOfAutoload = a->EfuseEndOfAutloadPos;
  out.recTable.assign(a->EfuseRecTable, a->EfuseRecTable + 256);
  return out;
}

// The same reads and burns give the same bytes, results and bookkeeping on
// both backends, the internal block at either end of the array included.
TEST_P(EfuseCellArrayTest, BehavesAsTheCellsBehindTheRegister) {
  std::vector<uint8_t> cells(256, 0xFF);
  for (unsigned i = 0; i < 40; ++i) cells[i] = static_cast<uint8_t>(i * 37 + 11);
  cells[0x31] = 0x3C;
  cells[0xF0] = 0x3C;
  cells[0xFE] = 0xF0;
  Outcome viaRegister;
  {
    EfuseBench reg(GetParam(), cells);
    viaRegister = ReadAndBurn(reg);
  }
  EfuseBench mem(EfuseBench::InMemory{}, GetParam(), cells);
  Outcome inMemory = ReadAndBurn(mem);
  EXPECT_TRUE(inMemory == viaRegister);
  EXPECT_EQ(inMemory.reads, std::vector<UCHAR>(cells.begin(), cells.end()));
  EXPECT_EQ(inMemory.burns, (std::vector<BOOLEAN>{0, 1, 1, 0, 1, 0, 1}));
  EXPECT_EQ(mem.Cell(0x31), 0x3C & 0xA5);
  EXPECT_EQ(mem.burns(), 6u);  // the one past the cells is refused
}

// A whole read gives what reading byte by byte through the cache gives, on
// both backends, with part of the array cached before and cells changed
// since; a second whole read comes from the cache and gives the same.
TEST_P(EfuseCellArrayTest, WholeCachedReadMatchesByteByByte) {
  std::vector<uint8_t> cells(256, 0xFF);
  for (unsigned i = 0; i < 24; ++i) cells[i] = static_cast<uint8_t>(i * 29 + 3);
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "behind the register");
    std::optional<EfuseBench> bench;
    if (inMemory) {
      bench.emplace(EfuseBench::InMemory{}, GetParam(), cells);
    } else {
      bench.emplace(GetParam(), cells);
    }
    PMP_ADAPTER a = bench->adapter();
    bench->Poke(0x40, {0x66});
    EFuseReadCached(a, 0x10);
    EFuseReadCached(a, 0xFF);
    std::vector<UCHAR> byByte(256);
    for (unsigned pos = 0; pos < 256; ++pos) byByte[pos] = EFuseReadCached(a, static_cast<USHORT>(pos));
    std::vector<UCHAR> expected(cells.begin(), cells.end());
    expected[0x40] = 0x66;
    EXPECT_EQ(byByte, expected);
    bench->Poke(0x41, {0x55});  // drops the cache: read again in full
    expected[0x41] = 0x55;
    EFuseReadCached(a, 0x08);
    std::vector<UCHAR> whole(256);
    EFuseReadAllCached(a, whole.data());
    EXPECT_EQ(whole, expected);
    EFuseReadAllCached(a, whole.data());
    EXPECT_EQ(whole, expected);
  }
}

TEST(EfuseCellArray, TouchesNoRegisterAndWrapsAtTheCells) {
  testsupport::ScopedFakeBackend ports;
  MP_ADAPTER a{};
  a.HwSuppEfuseVer = 3;
  a.HwSuppInternalEfuseVer = 2;  // the mask would be raised around every access
  a.HwSuppEfuseLock = a.HwSuppEfuseMask = 1;
  a.EfuseSwitch = 0xD3;
  a.EFuseAccess = 0xDC;
  EFUSE_CELL_ARRAY array{};
  for (unsigned i = 0; i < EFUSE_BYTES; ++i) array.cells[i] = static_cast<UCHAR>(i);
  // Bytes cached from the register before are not taken for the array's.
  a.EfuseCache.bytes[7] = 0x99;
  a.EfuseCache.valid[7] = 1;
  EfuseUseCellArray(&a, &array);
  EXPECT_EQ(EFuseReadCached(&a, 7), 7);
  EXPECT_EQ(EFuseRead(&a, 0x105), 5);  // as the access register's addresses wrap
  EXPECT_EQ(EfuseReadAt(&a, 0x105), 0xFF);
  EXPECT_EQ(EFuseWrite(&a, 9, 0x08), 0);
  EXPECT_EQ(array.cells[9], 0x08);
  EXPECT_TRUE(ports->writes.empty());
}

}  // namespace
