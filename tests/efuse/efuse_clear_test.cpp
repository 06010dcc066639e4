// Voiding records by kind (/clrpara flag word) and voiding what the EEPROM
// image supplies, on streams of each generation; the patch run after an
// EEPROM write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efuse/efuse_autoload_recorder.h"
#include "efuse/efuse_patches.h"
#include "support/efuse_bench.h"

namespace {

using efusetest::Autoload;
using efusetest::C;
using efusetest::E;
using efusetest::G;
using efusetest::I;
using efusetest::Load;
using testsupport::EfuseBench;
using Loads = std::vector<Load>;

// One record of a test stream and the flag bits that select it.
struct Rec {
  std::vector<uint8_t> bytes;
  ULONG selectedBy;
};

std::vector<uint8_t> Bytes(const std::vector<Rec>& recs) {
  std::vector<uint8_t> all;
  for (const Rec& r : recs) all.insert(all.end(), r.bytes.begin(), r.bytes.end());
  return all;
}

// The stream with every record selected by `flags` burned to 0x00.
std::vector<uint8_t> Cleared(const std::vector<Rec>& recs, ULONG flags) {
  std::vector<uint8_t> all;
  for (const Rec& r : recs) {
    for (uint8_t b : r.bytes) all.push_back((r.selectedBy & flags) ? 0x00 : b);
  }
  return all;
}


const std::vector<Rec> kGen2Stream = {
    {{0x84, 0xE1, 0x01}, 0x01},        // GPHY 4
    {{0xA3, 0x99, 0x65}, 0x02},        // EPHY 3
    {{0x60, 0x2C, 0x34, 0x12}, 0x04},  // configuration 0x2C, 2 bytes
    {{0xF8, 0x02, 0xC0, 0xDE}, 0x08},  // MAC address bytes 0-2
    {{0x28, 0x3F}, 0x10},              // Config0
    {{0x1D, 0xF0, 0x55}, 0x20},        // I/O 0xF0
    {{0x1D, 0x6D, 0x01}, 0x20},        // I/O 0x6D
};

const std::vector<Rec> kGen3Stream = {
    {{0x84, 0xE1, 0x01}, 0x01},
    {{0xA3, 0x99, 0x65}, 0x02},
    {{0x50, 0x74, 0xC1, 0x8C}, 0x04},                // function 0, 0x074, 2 bytes
    {{0x25, 0x2C, 0x34, 0x12}, 0x04},                // function 1, 0x2C, 2 bytes
    {{0x1B, 0x02, 0x4C, 0x68, 0x01, 0x23}, 0x28},    // I/O 0x02-0x05: MAC address only
    {{0x1B, 0x04, 0x01, 0x23, 0x00, 0x00}, 0x20},    // I/O 0x04-0x07: past the MAC address
    {{0x18, 0x51, 0x3F}, 0x30},                      // I/O 0x51: Config0
    {{0x1B, 0x55, 0x01, 0x02, 0x03, 0x04}, 0x20},    // I/O 0x55-0x58: past Config5
    {{0x1B, 0x70, 0x80, 0x80, 0x5B, 0xFE}, 0x20},    // I/O 0x70
    {{0x08, 0x10, 0x00, 0x00, 0x00, 0x00}, 0x00},    // bar mask: never
    {{0xC5, 0x00, 0x11, 0x22, 0x33, 0x44}, 0x00},    // software defined: never
};

TEST(EfuseClearPara, EachFlagVoidsItsKinds) {
  const struct {
    GNIC_CHIP_TYPE model;
    const std::vector<Rec>* stream;
  } generations[] = {{VXG8, &kGen2Stream}, {VXG9revA, &kGen3Stream}};
  for (const auto& g : generations) {
    for (ULONG flags : {0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x28u, 0x3Fu, 0x40u}) {
      EfuseBench bench(g.model);
      const std::vector<uint8_t> stream = Bytes(*g.stream);
      bench.Poke(8, stream);
      testing::internal::CaptureStdout();
      EXPECT_TRUE(EfuseClearPara(bench.adapter(), flags)) << int(g.model) << " " << flags;
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(bench.Span(8, stream.size() + 1), [&] {
        auto v = Cleared(*g.stream, flags);
        v.push_back(0xFF);
        return v;
      }()) << int(g.model) << " flags " << std::hex << flags;
    }
  }
}

TEST(EfuseClearPara, VoidedRecordsNoLongerLoad) {
  EfuseBench bench(VXG8);
  bench.Poke(8, {0x84, 0xE1, 0x01, 0xA3, 0x99, 0x65, 0x84, 0xE1, 0x0D});  // GPHY, EPHY, GPHY
  EXPECT_TRUE(EfuseClearPara(bench.adapter(), 0x01));
  EXPECT_EQ(bench.Span(8, 9), (std::vector<uint8_t>{0, 0, 0, 0xA3, 0x99, 0x65, 0, 0, 0}));
  EXPECT_EQ(Autoload(bench).log, (Loads{E(0x03, 0x6599)}));
}

TEST(EfuseClearPara, NothingOnGeneration1) {
  // Voided bytes would read as PHY records there.
  EfuseBench bench(VXF7revA);
  bench.Poke(3, {0x04, 0xE1, 0x01, 0x23, 0x99, 0x65});
  EXPECT_TRUE(EfuseClearPara(bench.adapter(), 0x3F));
  EXPECT_EQ(bench.burns(), 0u);
}

TEST(EfuseClearPara, AByteThatCannotBeVoidedStopsIt) {
  sim::EfuseFaults faults;
  sim::EfuseFailBurn f;
  f.pos = 12;  // the EPHY record's first data byte
  f.times = 100;
  faults.failBurns.push_back(f);
  EfuseBench bench(VXG8, {}, faults);
  bench.Poke(8, Bytes(kGen2Stream));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(EfuseClearPara(bench.adapter(), 0x03));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Clear Efuse Parameters Fail, Flag = 0x3 Reg = 0xC");
  EXPECT_EQ(bench.Span(8, 6), (std::vector<uint8_t>{0, 0, 0, 0, 0x01, 0x65}));
}

TEST(EfuseClearPara, AnInvalidConfigRecordStopsIt) {
  EfuseBench bench(VXG8);
  bench.Poke(8, {0x84, 0xE1, 0x01, 0x3E, 0x44, 0x84, 0xE1, 0x01});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(EfuseClearPara(bench.adapter(), 0x01));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n error data = 3e incNum = 6");
  EXPECT_EQ(bench.Span(8, 8), (std::vector<uint8_t>{0, 0, 0, 0x3E, 0x44, 0x84, 0xE1, 0x01}));
}

TEST(EepromClearEfuseContent, VoidsWhatTheEepromSupplies) {
  // Selector 1: voided; 0: kept.
  const std::vector<Rec> gen2 = {
      {{0xA3, 0x99, 0x65}, 0},                          // EPHY
      {{0x84, 0xE1, 0x01}, 0},                          // GPHY
      {{0x1D, 0x6D, 0x01}, 0},                          // I/O 0x6D (MACDBG)
      {{0x60, 0x2C, 0x34, 0x12}, 1},                    // SVID
      {{0x60, 0x70, 0x34, 0x12}, 0},                    // configuration 0x70
      {{0x50, 0x30, 0x01}, 1},                          // ROM BAR
      {{0x41, 0x64, 0x11, 0x22, 0x33, 0x44}, 1},        // serial number
      {{0x40, 0x00, 0xDE, 0xC0, 0x02, 0xD0}, 1},        // VID and DID
      {{0x60, 0x42, 0x03, 0xC8}, 1},                    // PMC
      {{0x1D, 0xF0, 0x55}, 1},                          // ROM configuration
      {{0x1E, 0x18, 0x11, 0x22}, 1},                    // LED configuration
      {{0x1D, 0x18, 0x11}, 0},                          // one byte at 0x18: no item
      {{0xF8, 0x02, 0xC0, 0xDE}, 1},                    // MAC address
      {{0x28, 0x3F}, 1},                                // Config0
  };
  {
    EfuseBench bench(VXG8);
    bench.Poke(8, Bytes(gen2));
    EXPECT_TRUE(EepromClearEfuseContent(bench.adapter()));
    EXPECT_EQ(bench.Span(8, Bytes(gen2).size()), Cleared(gen2, 1));
    EXPECT_EQ(Autoload(bench).log,
              (Loads{E(0x03, 0x6599), G(0x04, 0x01E1), I(0x6D, 0x01, 1), C(0x70, 0x1234, 2), I(0x18, 0x11, 1)}));
  }
  const std::vector<Rec> gen3 = {
      {{0x25, 0x2C, 0x34, 0x12}, 1},                    // function 1: the adapter's own
      {{0x29, 0x2C, 0x34, 0x12}, 0},                    // function 2
      {{0x27, 0x00, 0xDE, 0xC0, 0x02, 0xD0}, 1},        // function 1, VID and DID
      {{0x71, 0x68, 0x11, 0x22, 0x33, 0x44}, 1},        // function 0, high serial number
      {{0x47, 0x1B, 0x01}, 0},                          // function 0, 0x71B (no EEPROM item)
      {{0x18, 0xF0, 0x55}, 1},                          // ROM configuration
      {{0x1B, 0x00, 0x02, 0xC0, 0xDE, 0x68}, 1},        // MAC address
      {{0x18, 0x51, 0x3F}, 1},                          // Config0
      {{0x1B, 0x70, 0x80, 0x80, 0x5B, 0xFE}, 0},        // I/O 0x70
  };
  {
    EfuseBench bench(VXG9revA);
    bench.adapter()->fun = 1;
    bench.Poke(8, Bytes(gen3));
    EXPECT_TRUE(EepromClearEfuseContent(bench.adapter()));
    EXPECT_EQ(bench.Span(8, Bytes(gen3).size()), Cleared(gen3, 1));
  }
}

TEST(EepromClearEfuseContent, AByteThatCannotBeVoidedStopsIt) {
  sim::EfuseFaults faults;
  sim::EfuseFailBurn f;
  f.pos = 9;
  f.times = 100;
  faults.failBurns.push_back(f);
  EfuseBench bench(VXG8, {}, faults);
  bench.Poke(8, {0x60, 0x2C, 0x34, 0x12});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(EepromClearEfuseContent(bench.adapter()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Clear Efuse Parameters Fail, Flag = 0x0 Reg = 0x9");

  // A failure in the first pass (MAC address and Config records) shows its flags.
  EfuseBench first(VXG8, {}, faults);
  first.Poke(8, {0x28, 0x3F});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(EepromClearEfuseContent(first.adapter()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Clear Efuse Parameters Fail, Flag = 0x18 Reg = 0x9");
}

TEST(EepromWriteEfusePatch, PatchesThenClearsWhatTheEepromSupplies) {
  const std::vector<uint8_t> svid = {0x60, 0x2C, 0x34, 0x12};
  {
    EfuseBench bench(VXG8, {}, {}, PG_MODE_EEPROM);
    bench.adapter()->RequireEepromWriteEfusePatch = 1;
    bench.Poke(8, svid);
    EXPECT_TRUE(EepromWriteEfusePatch(bench.adapter()));
    EXPECT_EQ(bench.Span(8, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    auto log = Autoload(bench).log;
    EXPECT_EQ(log.size(), 6u);  // the EPHY patch records
    EXPECT_EQ(log.front(), E(0x00, 0xBA56));
  }
  {
    // The patch is refused outside eFuse mode without the EEPROM request:
    // nothing is cleared either.
    EfuseBench bench(VXG8, {}, {}, PG_MODE_EEPROM);
    bench.Poke(8, svid);
    EXPECT_FALSE(EepromWriteEfusePatch(bench.adapter()));
    EXPECT_EQ(bench.burns(), 0u);
  }
  {
    // Models whose EEPROM carries no eFuse data: nothing to do.
    EfuseBench bench(VXF8, {}, {}, PG_MODE_EEPROM);
    bench.adapter()->RequireEepromWriteEfusePatch = 1;
    EXPECT_TRUE(EepromWriteEfusePatch(bench.adapter()));
    EXPECT_EQ(bench.burns(), 0u);
  }
}

}  // namespace
