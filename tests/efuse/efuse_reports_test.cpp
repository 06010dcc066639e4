// Reports on the array: dump, content check, decoded items, tool versions.
#include "efuse/efuse_items.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/efuse_bench.h"

namespace {

using testsupport::EfuseBench;
using Bytes = std::vector<uint8_t>;

template <typename F>
std::string Captured(F f) {
  // googletest allows one stdout capture at a time, so f must not start another one.
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// The dump form of bytes first..last.
std::string Shown(const Bytes& cells, unsigned first, unsigned last) {
  std::string s;
  char b[8];
  for (unsigned pos = first; pos <= last; ++pos) {
    // A row break comes before each multiple of 16. The ranges used below start at 0, 64 or 192,
    // so each begins with a line break.
    if (pos % 16 == 0) s += "\n";
    snprintf(b, sizeof b, " %2.2X", cells[pos]);
    s += b;
  }
  return s;
}

TEST(DumpEFuse, ShownRangesByInternalBlockVersion) {
  Bytes cells(256);
  // XOR with a constant gives each position its own value, for example 0x6D at 200, so a shifted
  // or swapped range changes the expected text.
  for (unsigned i = 0; i < 256; ++i) cells[i] = static_cast<uint8_t>(i ^ 0xA5);
  const std::string mcu = "\n\n Dump MCU Info";
  struct Case {
    GNIC_CHIP_TYPE model;  // internal block version 0, 1, 2
    // showBlock puts the internal block into the one dump, while icInfo prints it as a separate
    // part after the main range. The block is 0 to 63 for version 1 and 192 to 255 for version 2.
    BOOLEAN showBlock;
    BOOLEAN icInfo;
    std::string expected;
  };
  const Case cases[] = {
      {VXG8, 0, 0, Shown(cells, 0, 255)},
      {VXG8, 1, 1, Shown(cells, 0, 255)},  // no internal block: no MCU part
      {VXG9revA, 0, 0, Shown(cells, 64, 255)},
      {VXG9revA, 1, 0, Shown(cells, 0, 255)},
      {VXG9revA, 0, 1, Shown(cells, 64, 255) + mcu + Shown(cells, 0, 63)},
      {VXG9revB, 0, 0, Shown(cells, 0, 191)},
      {VXG9revB, 1, 0, Shown(cells, 0, 255)},
      {VXG9revB, 0, 1, Shown(cells, 0, 191) + mcu + Shown(cells, 192, 255)},
  };
  for (const Case& c : cases) {
    EfuseBench bench(c.model, cells);
    PMP_ADAPTER a = bench.adapter();
    a->ShowInternalBlock = c.showBlock;
    a->ShowICInfo = c.icInfo;
    // The last argument picks the table to fill: 0 fills EfuseTable and leaves EfuseRecTable at 0,
    // as the two checks below show; 1 fills EfuseRecTable.
    EXPECT_EQ(Captured([&] { DumpEFuse(a, 1, 0); }), c.expected) << c.model << " " << int(c.showBlock);
    EXPECT_EQ(a->EfuseTable[200], cells[200]);
    EXPECT_EQ(a->EfuseRecTable[200], 0);
  }

  EfuseBench quiet(VXG9revB, cells);
  // With printing off the table must still be filled, so reading does not depend on output.
  EXPECT_EQ(Captured([&] { DumpEFuse(quiet.adapter(), 0, 1); }), "");
  EXPECT_EQ(quiet.adapter()->EfuseRecTable[200], cells[200]);  // the internal block too
}

TEST(CheckNICEfuseContent, AProgrammedByteBehindTheEndMarker) {
  struct Case {
    GNIC_CHIP_TYPE model;
    std::vector<std::pair<unsigned, uint8_t>> pokes;
    SHORT expected;
  };
  const Case cases[] = {
      {VXG8, {}, 0},
      {VXG8, {{12, 0x7F}}, 1},   // right behind the marker at 11
      {VXG8, {{252, 0xFE}}, 1},
      {VXG8, {{253, 0xFA}, {254, 0x00}, {255, 0xF0}}, 0},  // error flags and write counter
      // With the internal block the bookkeeping bytes and the block lie in
      // 186-255: they are no content behind the marker.
      {VXG9revB, {{186, 0xF5}, {190, 0xFE}, {191, 0x00}, {192, 0x12}, {250, 0x00}}, 0},
      {VXG9revB, {{187, 0x00}}, 1},
      {VXG9revB, {{188, 0x00}}, 1},
  };
  for (const Case& c : cases) {
    EfuseBench bench(c.model);
    // The record takes 8 to 10, so the blank cell at 11 ends the stream. Each poke then decides
    // whether something behind that cell counts as content; one cleared bit, as in 0x7F, is
    // enough.
    bench.Poke(8, {0x84, 0xE1, 0x01});
    for (auto [pos, value] : c.pokes) bench.Poke(pos, {value});
    EXPECT_EQ(CheckNICEfuseContent(bench.adapter()), c.expected) << c.model << " " << c.pokes.size();
  }

  EfuseBench damaged(VXG8);
  // A walk that fails gives the same result 1 as stray content. Only the printed error tells the
  // two apart.
  damaged.Poke(8, {0x3E, 0x11});  // the end cannot be found
  std::string out = Captured([&] { EXPECT_EQ(CheckNICEfuseContent(damaged.adapter()), 1); });
  EXPECT_EQ(out, "\n error data = 3e incNum = 6");
}

// A version is a record for register 0x5C with at least two data bytes, low byte first. Data 0x1E,
// 0x02 is minor 30 and major 2, shown as V2.30. The four-byte record with 0x1F, 0x02 counts as
// well and adds V2.31 to the same line. Behind an invalid record nothing is found, since the walk
// stops there.
TEST(DispNicPgVer, VersionRecordsInTheStream) {
  struct Case {
    GNIC_CHIP_TYPE model;
    Bytes stream;
    std::string expected;
  };
  const Case cases[] = {
      {VXG8, {0x1E, 0x5C, 0x1E, 0x02}, "\n PG Version =V2.30 "},
      {VXG8, {0x1E, 0x5C, 0x1E, 0x02, 0x84, 0xE1, 0x01, 0x1C, 0x5C, 0x1F, 0x02, 0x00, 0x00},
       "\n PG Version =V2.30 V2.31 "},
      {VXG9revA, {0x19, 0x5C, 0x1E, 0x02}, "\n PG Version = V2.30"},
      {VXG8, {0x1D, 0x5C, 0x1E}, ""},  // one byte: no version
      {VXG8, {}, ""},
      {VXG8, {0x3E, 0x11, 0x1E, 0x5C, 0x1E, 0x02}, "\n error data = 3e incNum = 6"},
  };
  for (const Case& c : cases) {
    EfuseBench bench(c.model);
    bench.Poke(8, c.stream);
    EXPECT_EQ(Captured([&] { DispNicPgVer(bench.adapter()); }), c.expected);
  }
}

TEST(ParseEFuseInfoFromNic, DecodedItemsThenCounterErrorsAndVersions) {
  EfuseBench bench(VXG8);
  bench.Poke(8, {0xC0, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // NODEID
                 0x40, 0x00, 0xDE, 0xC0, 0x30, 0xD0,        // VID, DID
                 0x40, 0x2C, 0xCD, 0xAB, 0x02, 0xD0,        // SVID, SMID
                 0x2D, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5,  // CONFIG0-CONFIG5
                 0x60, 0x42, 0x01, 0x02,                    // PMC
                 0x50, 0x30, 0x12,                          // ROMBAR
                 0x1D, 0xF0, 0x55,                          // ROMCONF
                 0x41, 0x64, 0x01, 0x02, 0x03, 0x04,        // SN
                 0x41, 0x68, 0x05, 0x06, 0x07, 0x08,        // SNHIGH
                 0x1E, 0x18, 0x34, 0x12,                    // LEDCFG
                 0x57, 0x1B, 0x21,                          // CR_SDIO
                 0x1D, 0x6D, 0x77,                          // MACDBG
                 0xA3, 0x34, 0x12,                          // EPHY: nothing shown
                 0x1E, 0x5C, 0x1E, 0x02});                  // tool version
  bench.Poke(253, {0xFE});
  bench.Poke(255, {0xFC});
  PMP_ADAPTER a = bench.adapter();
  std::string out = Captured([&] {
    ASSERT_EQ(SetEFuseTableFromNic(a), 0);
    ParseEFuseInfoFromNic(a);
  });
  EXPECT_EQ(out,
            "\n NODEID = 02 11 22 33 44 55"
            "\n VID = C0 DE\n DID = D0 30\n SVID = AB CD\n SMID = D0 02"
            "\n CONFIG0 = C0\n CONFIG1 = C1\n CONFIG2 = C2\n CONFIG3 = C3\n CONFIG4 = C4\n CONFIG5 = C5"
            "\n PMC = 01 02\n ROMBAR = 12\n ROMCONF = 55"
            "\n SN = 01 02 03 04 05 06 07 08"
            "\n LEDCFG = 34 12\n SDIO = 21\n MACDBG = 77"
            "\n Efuse Write Count = 2 "
            "\n Error Status = EFUSE_IO_ERR_PRE_READ "
            "\n PG Version =V2.30 ");

  EfuseBench f8(VXF8);
  f8.Poke(3, {0x9C, 0x70, 0x11, 0xFF, 0x37, 0xFE, 0x9C, 0x70, 0x22, 0xFF, 0x38, 0xFE,
              0x9C, 0x70, 0x33, 0xFF, 0x39, 0xFE, 0x9C, 0x70, 0x44, 0xFF, 0x3A, 0xFE});
  out = Captured([&] {
    ASSERT_EQ(SetEFuseTableFromNic(f8.adapter()), 0);
    ParseEFuseInfoFromNic(f8.adapter());
  });
  EXPECT_EQ(out, "\n CR SVID = 22 11\n CR SMID = 44 33\n Efuse Write Count = 0 \n Error Status = Normal");
}

}  // namespace
