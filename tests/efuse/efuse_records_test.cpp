// The eFuse record stream: kinds, lengths, walkers and header builders.
#include "efuse/efuse_records.h"

#include <gtest/gtest.h>

#include "support/efuse_bench.h"

namespace {

using testsupport::EfuseBench;

// The walks and decoders read the cells; how they reach them is not tested here.
const EfuseBench::InMemory kInMemory;

// Builds a zeroed adapter with just the generation set, enough for functions that decide by
// generation and need no array behind them.
MP_ADAPTER Generation(UCHAR ver) {
  MP_ADAPTER a{};
  a.HwSuppEfuseVer = ver;
  return a;
}

TEST(ParseEFuseOtpType, FirstBytesPerGeneration) {
  struct Case {
    UCHAR ver;
    UCHAR b;
    EfuseType kind;
  };
  // One byte can mean different things: 0x00 is a PHY record on generation 1 and unknown on 2 and
  // 3, while 0x1F is a PHY record on 1 and an I/O record on 3. Generations 0 and 4 check that an
  // unsupported number gives the unknown kind, even for 0xFF.
  const Case cases[] = {
      {1, 0xFF, OtpEndOfAutoload},   {1, 0x00, OtpGphyAccess},      {1, 0x1F, OtpGphyAccess},
      {1, 0x20, OtpEphyAccess},      {1, 0x40, OtpEmacCfgAccess},   {1, 0x7F, OtpEmacCfgAccess},
      {1, 0xC0, OtpGmacIdrAccess},   {1, 0xFE, OtpGmacIdrAccess},   {1, 0xA0, OtpGmacCfgAccess},
      {1, 0x9C, OtpGmacIoAccess},    {1, 0x9F, OtpGmacIoAccess},    {1, 0x80, OtpUnknowType},
      {1, 0x9B, OtpUnknowType},      {2, 0xFF, OtpEndOfAutoload},   {2, 0x84, OtpGphyAccess},
      {2, 0xA3, OtpEphyAccess},      {2, 0x5F, OtpEmacCfgAccess},   {2, 0xC7, OtpGmacIdrAccess},
      {2, 0x2E, OtpGmacCfgAccess},   {2, 0x1D, OtpGmacIoAccess},    {2, 0x00, OtpUnknowType},
      {2, 0x1B, OtpUnknowType},      {3, 0x84, OtpGphyAccess},      {3, 0xA0, OtpEphyAccess},
      {3, 0x1A, OtpGmacIoAccessV3},  {3, 0x1F, OtpGmacIoAccessV3},  {3, 0x08, OtpBarMaskAccessV3},
      {3, 0x25, OtpEmacCfgAccessV3}, {3, 0x50, OtpEmacFunc0CfgAccessType0V3},
      {3, 0x70, OtpEmacFunc0CfgAccessType1V3}, {3, 0xC0, OtpSwDefinedTypeV3},
      {3, 0x00, OtpUnknowType},      {3, 0x10, OtpUnknowType},      {3, 0x07, OtpUnknowType},
      {3, 0xE0, OtpUnknowType},      {3, 0xFE, OtpUnknowType},      {0, 0x84, OtpUnknowType},
      {4, 0xFF, OtpUnknowType},
  };
  for (const Case& c : cases) {
    MP_ADAPTER a = Generation(c.ver);
    // The casts print the bytes as numbers instead of characters. std::hex comes after the
    // generation, so only the byte is shown in hexadecimal.
    EXPECT_EQ(ParseEFuseOtpType(&a, c.b), c.kind) << "gen " << int(c.ver) << " byte " << std::hex << int(c.b);
  }
}

// Record lengths, read from a stream poked into the array at the first record.
TEST(OtpDecodeRecord, LengthsOfEveryKind) {
  struct Case {
    GNIC_CHIP_TYPE model;
    std::vector<uint8_t> bytes;
    EfuseType kind;
    USHORT length;
    USHORT address;
  };
  const Case cases[] = {
      {VXG8, {0x84, 0xE1, 0x01}, OtpGphyAccess, 3, 4},
      {VXG8, {0xA3, 0x00, 0x00}, OtpEphyAccess, 3, 3},
      {VXG8, {0x51, 0x64}, OtpEmacCfgAccess, 3, 0x164},  // one byte at 0x164
      {VXG8, {0x40, 0x02}, OtpEmacCfgAccess, 6, 0x002},  // bcnt 0 means 4
      {VXG8, {0xC7}, OtpGmacIdrAccess, 4, 0},            // bytes 3, 4, 5 follow
      {VXG8, {0xC0}, OtpGmacIdrAccess, 7, 0},
      {VXG8, {0x2E}, OtpGmacCfgAccess, 2, 0x55},         // incNum 6 from Config4
      {VXG8, {0x2A}, OtpGmacCfgAccess, 4, 0x51},         // Config0-Config2
      {VXG8, {0x1D, 0xF0}, OtpGmacIoAccess, 3, 0xF0},
      {VXG8, {0x1C, 0xB0}, OtpGmacIoAccess, 6, 0xB0},
      {VXG9revA, {0x1A, 0x51}, OtpGmacIoAccessV3, 5, 0x51},
      {VXG9revA, {0x18, 0x51}, OtpGmacIoAccessV3, 3, 0x51},
      {VXG9revA, {0x08, 0x10}, OtpBarMaskAccessV3, 6, 0x10},
      {VXG9revA, {0x25, 0x2C}, OtpEmacCfgAccessV3, 4, 0x2C},
      {VXG9revA, {0x40, 0x30}, OtpEmacFunc0CfgAccessType0V3, 3, 0x030},
      {VXG9revA, {0x57, 0x1B}, OtpEmacFunc0CfgAccessType0V3, 4, 0x71B},
      {VXG9revA, {0x61, 0x64}, OtpEmacFunc0CfgAccessType1V3, 5, 0x164},
      {VXG9revA, {0x71, 0x68}, OtpEmacFunc0CfgAccessType1V3, 6, 0x168},
      {VXG9revA, {0xC5, 0x00}, OtpSwDefinedTypeV3, 6, 0},
      {VXG9revA, {0x10}, OtpUnknowType, 1, 0},
  };
  for (const Case& c : cases) {
    EfuseBench bench(kInMemory, c.model);
    bench.Poke(8, c.bytes);
    OTP_RECORD r;
    OtpDecodeRecord(bench.adapter(), 8, &r);
    EXPECT_EQ(r.kind, c.kind) << std::hex << int(c.bytes[0]);
    EXPECT_EQ(r.length, c.length) << std::hex << int(c.bytes[0]);
    EXPECT_EQ(r.address, c.address) << std::hex << int(c.bytes[0]);
  }
}

TEST(SeekEndOfOTPAutolaod, FindsTheMarker) {
  EfuseBench blank(kInMemory, VXG8);
  EXPECT_EQ(SeekEndOfOTPAutolaod(blank.adapter(), 0), 8);

  EfuseBench gen1(kInMemory, VXF7revA);
  gen1.Poke(3, {0x00, 0x00, 0x00});  // a GPHY record of register 0
  EXPECT_EQ(SeekEndOfOTPAutolaod(gen1.adapter(), 0), 6);

  EfuseBench voided(kInMemory, VXG8);
  voided.Poke(8, {0x00, 0x00, 0x84, 0x00, 0x00, 0x1C, 0xF8, 1, 2, 3, 4});
  EXPECT_EQ(SeekEndOfOTPAutolaod(voided.adapter(), 0), 19);

  // No marker before the limit: the limit itself.
  std::vector<uint8_t> full(256, 0x00);
  EfuseBench noMarker(kInMemory, VXG8, full);
  EXPECT_EQ(SeekEndOfOTPAutolaod(noMarker.adapter(), 0), 0xFC);

  EfuseBench internal(kInMemory, VXG9revB);
  internal.Poke(192, {0x84, 0x00, 0x00});
  EXPECT_EQ(SeekEndOfOTPAutolaod(internal.adapter(), 1), 195);
  EXPECT_EQ(SeekEndOfOTPAutolaod(internal.adapter(), 0), 8);
}

TEST(SeekEndOfOTPAutolaod, AnInvalidGmacConfigurationRecordGives999) {
  EfuseBench bench(kInMemory, VXG8);
  bench.Poke(8, {0x84, 0x00, 0x00, 0x3E, 0x11});  // cfgFrom 3, incNum 6
  testing::internal::CaptureStdout();
  EXPECT_EQ(SeekEndOfOTPAutolaod(bench.adapter(), 0), 999);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n error data = 3e incNum = 6");
}

TEST(SeekGphyEphyAndEndOfOtp, TheLastRecordOfARegisterWins) {
  EfuseBench bench(kInMemory, VXG8);
  bench.Poke(8, {0x84, 0xE1, 0x01, 0x84, 0xE1, 0x0D});
  PMP_ADAPTER a = bench.adapter();
  EXPECT_EQ(SeekGphyEphyAndEndOfOtp(a, OtpGphyAccess, 4, 0x01E1, 2, 0), 14);  // the end
  EXPECT_EQ(SeekGphyEphyAndEndOfOtp(a, OtpGphyAccess, 4, 0x0DE1, 2, 0), 11);
  EXPECT_FALSE(IdenticalItemFound(a, OtpGphyAccess, 4, 0x01E1, 2, 0));
  EXPECT_TRUE(IdenticalItemFound(a, OtpGphyAccess, 4, 0x0DE1, 2, 0));
  EXPECT_FALSE(IdenticalItemFound(a, OtpEphyAccess, 4, 0x0DE1, 2, 0));
}

TEST(SeekGphyEphyAndEndOfOtp, RegisterMatchesByKindAddressAndCount) {
  EfuseBench gen2(kInMemory, VXG8);
  // EMAC 2 bytes at 0x2C, GMAC I/O 1 byte at 0xF0, GMAC configuration Config0-2.
  gen2.Poke(8, {0x60, 0x2C, 0xCD, 0xAB, 0x1D, 0xF0, 0x55, 0x2A, 0xA1, 0xA2, 0xA3});
  PMP_ADAPTER a = gen2.adapter();
  EXPECT_TRUE(IdenticalItemFound(a, OtpEmacCfgAccess, 0x2C, 0xABCD, 2, 0));
  EXPECT_FALSE(IdenticalItemFound(a, OtpEmacCfgAccess, 0x2C, 0x79, 1, 0));  // other byte count
  EXPECT_TRUE(IdenticalItemFound(a, OtpGmacIoAccess, 0xF0, 0x55, 1, 0));
  // Configuration records match byte-wise, whatever the kind asked for.
  EXPECT_EQ(SeekGphyEphyAndEndOfOtp(a, OtpGmacCfgAccess, 0x52, 0xA2, 1, 0), 15);
  EXPECT_FALSE(IdenticalItemFound(a, OtpGmacCfgAccess, 0x52, 0xA3, 1, 0));

  EfuseBench gen3(kInMemory, VXG9revA);
  // GMAC I/O to Config0 (stands for the configuration kind), and function-0
  // configuration records (stand for the EMAC configuration kind).
  gen3.Poke(8, {0x18, 0x51, 0x3F, 0x50, 0x02, 0x02, 0xD0});
  PMP_ADAPTER b = gen3.adapter();
  EXPECT_TRUE(IdenticalItemFound(b, OtpGmacCfgAccess, 0x51, 0x3F, 1, 0));
  EXPECT_TRUE(IdenticalItemFound(b, OtpGmacIoAccess, 0x51, 0x3F, 1, 0));
  EXPECT_TRUE(IdenticalItemFound(b, OtpEmacCfgAccess, 0x002, 0xD002, 2, 0));
}

TEST(SeekChannelData, EachChannelType) {
  EfuseBench gen2(kInMemory, VXF8);
  gen2.Poke(3, {0x9C, 0x70, 0x80, 0x80, 0x5B, 0xFE,    // data 0xFE5B8080 into 0x70
                0x9C, 0x74, 0x10, 0xF0, 0x03, 0x80});  // command 0x8003F010 into 0x74
  PMP_ADAPTER a = gen2.adapter();
  EXPECT_EQ(SeekChannelData(a, 4, 0x10, 0xFE5B8080, 4, 0), 3);
  EXPECT_EQ(SeekChannelData(a, 4, 0x04, 0xFE5B8080, 4, 0), 15);  // another register: the end
  EXPECT_EQ(SeekChannelData(a, 1, 0x10, 0xFE5B8080, 4, 0), 15);  // another channel
  EXPECT_EQ(SeekChannelData(a, 9, 0x10, 0xFE5B8080, 4, 0), 15);

  EfuseBench broken(kInMemory, VXF8);
  broken.Poke(3, {0x9C, 0x70, 0x80, 0x80, 0x5B, 0xFE, 0x9D, 0x44, 0x0E,
                  0x9C, 0x74, 0x10, 0xF0, 0x03, 0x80});  // an I/O record between them
  EXPECT_EQ(SeekChannelData(broken.adapter(), 4, 0x10, 0xFE5B8080, 4, 0), 18);

  EfuseBench gen3(kInMemory, VXG9revB);
  gen3.Poke(192, {0x1B, 0xB0, 0xE0, 0x03, 0x0C, 0xEE,    // 0xEE0C03E0 into 0xB0
                  0x1B, 0xF8, 0xFC, 0xFF, 0x01, 0x80});  // 0x8001FFFC into 0xF8
  PMP_ADAPTER b = gen3.adapter();
  EXPECT_EQ(SeekChannelData(b, 5, 0x60C, 0x03E0, 4, 1), 192);
  EXPECT_EQ(SeekChannelData(b, 5, 0x60C, 0x03E1, 4, 1), 204);
  EXPECT_EQ(SeekChannelData(b, 6, 1, 0, 4, 1), 198);
  EXPECT_EQ(SeekChannelData(b, 6, 2, 0, 4, 1), 204);
  EXPECT_EQ(SeekChannelData(b, 6, 1, 0, 4, 0), 8);  // the record area is blank

  // A power failure cut the last record short before its command byte.
  EfuseBench cut(kInMemory, VXG9revB);
  cut.Poke(192, {0x1B, 0xF8, 0xFF, 0xFF, 0x03, 0xFF});
  EXPECT_EQ(SeekChannelData(cut.adapter(), 6, 3, 0xFFFF, 4, 1), 198);
}

TEST(HeaderBuilders, FieldsPerGeneration) {
  struct Case {
    UCHAR ver;
    const char* what;
    BOOLEAN ok;
    USHORT value;
  };
  std::vector<Case> cases;
  // Each generation adds ten cases in a fixed order, which the expected table must repeat row for
  // row.
  for (UCHAR ver : {1, 2, 3}) {
    MP_ADAPTER a = Generation(ver);
    GPHY_ACCESS_HEADER g = {};
    // The fields of a braced list are evaluated from left to right, so the builder fills the
    // header before OtpHeaderValue reads it.
    cases.push_back({ver, "gphy", OtpFillGphyAccessHeaderType(&a, &g, 4), OtpHeaderValue(&g, 1)});
    EPHY_ACCESS_HEADER e = {};
    cases.push_back({ver, "ephy", OtpFillEphyAccessHeaderType(&a, &e, 0x1E), OtpHeaderValue(&e, 1)});
    GMAC_IO_ACCESS_HEADER io = {};
    cases.push_back({ver, "io", OtpFillGmacIoAccessHeaderType(&a, &io, 0xF0, 1), OtpHeaderValue(&io, 2)});
    GMAC_IO_ACCESS_HEADER io4 = {};
    // A count of 4 does not fit the two count bits of generations 1 and 2 and is coded as 0,
    // giving 0x9C and 0x1C. Generation 3 stores the count less one, giving 0x1B.
    cases.push_back({ver, "io4", OtpFillGmacIoAccessHeaderType(&a, &io4, 0xB0, 4), OtpHeaderValue(&io4, 2)});
    EMAC_CFG_ACCESS_HEADER cfg = {};
    cases.push_back({ver, "cfg2", OtpFillEmacCfgAccessHeaderType(&a, &cfg, 0x2C, 2), OtpHeaderValue(&cfg, 2)});
    EMAC_CFG_ACCESS_HEADER cfg4 = {};
    // The address 0x164 is wider than one byte, so its top bit goes into the first header byte:
    // 0x4164 on generations 1 and 2, 0x7164 on 3.
    cases.push_back({ver, "cfg4", OtpFillEmacCfgAccessHeaderType(&a, &cfg4, 0x164, 4), OtpHeaderValue(&cfg4, 2)});
    GMAC_CFG_ACCESS_HEADER gc = {};
    cases.push_back({ver, "gcfg55", OtpFillGmacCfgAccessHeaderType(&a, &gc, 0x55, 1), OtpHeaderValue(&gc, 1)});
    GMAC_IDR_ACCESS_HEADER idr = {};
    cases.push_back({ver, "idr", OtpFillGmacIdrAccessHeaderType(&a, &idr, 0x07), OtpHeaderValue(&idr, 1)});
    SW_DEFINED_TYPE_HEADER_V3 sw = {};
    // The last two builders exist for generation 3 only. On 1 and 2 they must return FALSE and
    // leave the zeroed header as it was, hence the expected value 0.
    cases.push_back({ver, "sw", OtpFillSwDefinedHeaderTypeV3(&a, &sw, 5), OtpHeaderValue(&sw, 2)});
    EMAC_CFG_ACCESS_HEADER_V3 cfgv3 = {};
    cases.push_back({ver, "cfgv3", OtpFillEmacCfgAccessHeaderTypeV3(&a, &cfgv3, 0x2C, 1, 2), OtpHeaderValue(&cfgv3, 2)});
  }
  const Case expected[] = {
      {1, "gphy", TRUE, 0x04},     {1, "ephy", TRUE, 0x3E},     {1, "io", TRUE, 0x9DF0},
      {1, "io4", TRUE, 0x9CB0},    {1, "cfg2", TRUE, 0x602C},   {1, "cfg4", TRUE, 0x4164},
      {1, "gcfg55", TRUE, 0xAE},   {1, "idr", TRUE, 0xC7},      {1, "sw", FALSE, 0},
      {1, "cfgv3", FALSE, 0},      {2, "gphy", TRUE, 0x84},     {2, "ephy", TRUE, 0xBE},
      {2, "io", TRUE, 0x1DF0},     {2, "io4", TRUE, 0x1CB0},    {2, "cfg2", TRUE, 0x602C},
      {2, "cfg4", TRUE, 0x4164},   {2, "gcfg55", TRUE, 0x2E},   {2, "idr", TRUE, 0xC7},
      {2, "sw", FALSE, 0},         {2, "cfgv3", FALSE, 0},      {3, "gphy", TRUE, 0x84},
      {3, "ephy", TRUE, 0xBE},     {3, "io", TRUE, 0x18F0},     {3, "io4", TRUE, 0x1BB0},
      {3, "cfg2", TRUE, 0x502C},   {3, "cfg4", TRUE, 0x7164},   {3, "gcfg55", TRUE, 0x0E},
      {3, "idr", TRUE, 0x07},      {3, "sw", TRUE, 0xC500},     {3, "cfgv3", TRUE, 0x252C},
  };
  // An assertion that ends the test, because the loop below uses one index for both lists and
  // would otherwise read past the shorter one.
  ASSERT_EQ(cases.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].ok, expected[i].ok) << int(expected[i].ver) << " " << expected[i].what;
    EXPECT_EQ(cases[i].value, expected[i].value) << int(expected[i].ver) << " " << expected[i].what;
  }
  MP_ADAPTER gen3 = Generation(3);
  GMAC_IO_ACCESS_HEADER zero = {};
  // A count of 0 is refused, and so is a null header in the next check; neither may be turned into
  // a header that looks valid.
  EXPECT_FALSE(OtpFillGmacIoAccessHeaderType(&gen3, &zero, 0xF0, 0));
  EXPECT_FALSE(OtpFillGphyAccessHeaderType(&gen3, nullptr, 0));
}

}  // namespace
