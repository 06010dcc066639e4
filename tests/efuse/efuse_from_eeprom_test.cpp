// The EEPROM image as a source of items and its comparison with the array.
// (Reading the EEPROM itself goes through the EEPROM drivers.)
#include "efuse/efuse_item_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/efuse_bench.h"

namespace {

using testsupport::EfuseBench;
using Bytes = std::vector<uint8_t>;

// An image of the extended layout (node ID at 0x0E, IDs at 2-9, SN at 0x4A).
Bytes Image() {
  Bytes img(128, 0xFF);
  auto put = [&](unsigned at, const Bytes& b) { std::copy(b.begin(), b.end(), img.begin() + at); };
  put(0, {0x37, 0x6E, 0xDE, 0xC0, 0x30, 0xD0, 0xCD, 0xAB, 0x02, 0xD0});
  put(0x0E, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
  put(12, {0xC2, 0xC3});
  put(20, {0xC0, 0xC1, 0x01, 0x02, 0xC4, 0xC5});
  put(44, {0x12});
  put(63, {0x55});
  put(92, {0x34, 0x12});
  put(0x4A, {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07});
  return img;
}

// The same items in the array.
const Bytes kStream = {0xC0, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x40, 0x00, 0xDE, 0xC0, 0x30, 0xD0,
                       0x40, 0x2C, 0xCD, 0xAB, 0x02, 0xD0, 0x2D, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5,
                       0x60, 0x42, 0x01, 0x02, 0x50, 0x30, 0x12, 0x1D, 0xF0, 0x55, 0x41, 0x64, 0x01,
                       0x02, 0x03, 0x04, 0x41, 0x68, 0x05, 0x06, 0x07, 0x08, 0x1E, 0x18, 0x34, 0x12};

Bytes Data(const EFUSE_KEY_TABLE& item) { return Bytes(item.data, item.data + item.dataLength); }

TEST(EfuseFillCfgFromEepromImage, ItemsFromTheImagePositions) {
  EfuseBench bench(VXG8);
  PMP_ADAPTER a = bench.adapter();
  Bytes img = Image();
  EfuseFillCfgFromEepromImage(a, img.data(), static_cast<USHORT>(img.size()));
  const EFUSE_KEY_TABLE* t = a->CfgEfuseTable;
  EXPECT_EQ(Data(t[EFUSE_ITEM_NODEID]), (Bytes{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_VID]), (Bytes{0xDE, 0xC0}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_SMID]), (Bytes{0x02, 0xD0}));
  const Bytes configs = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Data(t[EFUSE_ITEM_CONFIG0 + k]), Bytes{configs[k]}) << k;
  EXPECT_EQ(Data(t[EFUSE_ITEM_PMC]), (Bytes{0x01, 0x02}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_ROMBAR]), (Bytes{0x12}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_ROMCONF]), (Bytes{0x55}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_LEDCFG]), (Bytes{0x34, 0x12}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_SN]), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(Data(t[EFUSE_ITEM_SNHIGH]), (Bytes{0x05, 0x06, 0x07, 0x08}));
  EXPECT_FALSE(t[EFUSE_ITEM_EPHY].bItemInTable);

  // Positions beyond a short image read blank rather than past the buffer.
  EfuseFillCfgFromEepromImage(a, img.data(), 0x40);
  EXPECT_EQ(Data(t[EFUSE_ITEM_LEDCFG]), (Bytes{0xFF, 0xFF}));
}

// Decodes the array into the NIC table, then compares the image with that table. The order is
// fixed, because the comparison works on the decoded items. The verdict comes back through pass
// and the printed text as the result.
std::string Compare(EfuseBench& bench, const Bytes& img, BOOLEAN* pass) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(SetEFuseTableFromNic(bench.adapter()), 0);
  *pass = EfusePrintEepromComparison(bench.adapter(), img.data(), static_cast<USHORT>(img.size()));
  return testing::internal::GetCapturedStdout();
}

TEST(EfusePrintEepromComparison, ItemByItemAndTheVerdict) {
  EfuseBench same(VXG8);
  same.Poke(8, kStream);
  BOOLEAN pass = FALSE;
  std::string out = Compare(same, Image(), &pass);
  EXPECT_TRUE(pass);
  EXPECT_EQ(out.substr(0, 80),
            "\nNODEID = \n02 11 22 33 44 55   EEPROM\n02 11 22 33 44 55   EFUSE  Pass!!!"
            "\nVID = \n");
  EXPECT_NE(out.find("\nVID = \nC0 DE   EEPROM\nC0 DE   EFUSE  Pass!!!\n"), std::string::npos);
  EXPECT_NE(out.find("\nCONFIG2 = \nC2   EEPROM\nC2   EFUSE  Pass!!!\n"), std::string::npos);
  EXPECT_NE(out.find("\nLEDCFG = \n12 34   EEPROM\n12 34   EFUSE  Pass!!!\n"), std::string::npos);
  const std::string tail =
      "\nSN = \n01 02 03 04 05 06 07 08   EEPROM\n01 02 03 04 05 06 07 08   EFUSE  Pass!!!"
      "Content Compare Pass!!!\n";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);

  // Another ROMCONF in the array, and no SNHIGH.
  Bytes stream = kStream;
  stream[35] = 0x54;
  stream[42] = 0x00;  // voids the SNHIGH record header
  EfuseBench differ(VXG8);
  differ.Poke(8, stream);
  out = Compare(differ, Image(), &pass);
  EXPECT_FALSE(pass);
  EXPECT_NE(out.find("\nROMCONF = \n55   EEPROM\n54   EFUSE  Fail!!!"), std::string::npos);
  EXPECT_NE(out.find("\nSN = \n01 02 03 04 05 06 07 08   EEPROM\n01 02 03 04 00 00 00 00   EFUSE  Fail!!!"),
            std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 24), "Content Compare Fail!!!\n");

  // An item the array does not hold fails without eFuse bytes.
  EfuseBench blank(VXG8);
  out = Compare(blank, Image(), &pass);
  EXPECT_FALSE(pass);
  EXPECT_NE(out.find("\nPMC = \n02 01   EEPROM\n  Fail!!!"), std::string::npos);
}

TEST(CompareEfuseAndEepromContent, AnUnreadableArrayStopsFirst) {
  EfuseBench bench(VXG8);
  // 3E is a header the decoder does not recognise. The exact output below shows that no item is
  // compared after the decoding has failed.
  bench.Poke(8, {0x3E, 0x11});
  testing::internal::CaptureStdout();
  EXPECT_EQ(CompareEfuseAndEepromContent(bench.adapter()), 48);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n The content of EFuse is not recongized!!!");
}

}  // namespace
