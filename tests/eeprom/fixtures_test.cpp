// The shared sample configuration files: each reads without error for its
// model, its values land where the model's layout puts them, and the
// controller loads the resulting image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "eeprom/config_reader.h"
#include "support/board_adapter.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardAdapter;

struct Piece {
  unsigned at;
  const char* hex;
};

struct Fixture {
  const char* file;
  const char* model;
  const char* eeprom;
  USHORT size;
  // Every byte the file names; the rest keeps what the image held (0xAA),
  // except an OTP-style image's record area, blank behind the records.
  std::vector<Piece> image;
  std::vector<uint8_t> mac;
  uint16_t ids[4];
};

const uint8_t kUntouched = 0xAA;

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.file; }

std::vector<uint8_t> Expected(const Fixture& f, bool otp) {
  std::vector<uint8_t> bytes(f.size, kUntouched);
  if (otp) std::fill(bytes.begin() + 0x1B, bytes.end(), 0xFF);
  for (const Piece& p : f.image) {
    std::istringstream in(p.hex);
    unsigned v, at = p.at;
    while (in >> std::hex >> v) bytes.at(at++) = static_cast<uint8_t>(v);
  }
  return bytes;
}

const Fixture kFixtures[] = {
    {"F3.cfg", "VXF3", "93c46", 0x80,
     {{0x02, "DE C0 20 D0 DE C0 03 00"},  // VID, DID, SVID, SMID: low byte first
      {0x0A, "00 40"},                    // PCIE1 0-1
      {0x0C, "21 60"},                    // CONFIGX, CONFIG3
      {0x0E, "02 C0 DE 00 00 01"},        // NODEID
      {0x14, "00 CF C3 F7"},              // CONFIG0, CONFIG1, PMC
      {0x18, "21 40 10 00 01 80 00 02"},  // PCIE1 2, CONFIG4, PCIE1 3-7, CONFIG5
      {0x20, "46 33 00 00 00 00 00 01"},  // SN as written
      {0x28, "50 10 00 00 11 04 00 00"},  // PCIE2, ROMBAR
      {0x30, "00 20"},                    // PCIE3 0-1; the checksum word follows
      {0x34, "07 00 60 00 00 40 08 00 C0 00 01 00"},  // PCIE3 2-12, ROMCONF
      {0x5C, "00 00"}},                               // LEDCFG
     {0x02, 0xC0, 0xDE, 0x00, 0x00, 0x01},
     {0xC0DE, 0xD020, 0xC0DE, 0x0003}},
    {"G6.cfg", "VXG6revA", "93c56", 0x100,
     {{0x02, "DE C0 30 D0 DE C0 06 00"},
      {0x0A, "00 40"},  // C_PCIE0
      {0x0C, "21 60"},
      {0x0E, "02 C0 DE 10 00 01"},
      {0x14, "00 CF C3 F7 40 02"},  // CONFIG0, CONFIG1, PMC, CONFIG4, CONFIG5
      {0x1A, "21 10 00 01 80 00 50 10 00 00 11 04"},                 // C_PCIE1
      {0x26, "00 20 07 00 60 00  00  00 40 08 00 C0"},               // C_PCIE2 around ROMBAR
      {0x34, "00 01 A0 00 04 30 00 00 02 50 00  00  10 00 11"},      // C_PCIE3 around ROMCONF
      {0x43, "00 10 38  18 00 C0 20  36 47 00 00 00 00 01 00  06 00  7C 20 0D 00"},
      // C_EPHY 0-2, C_PCIE4 0-3, SN pairs swapped, C_PCIE4 4-5, C_EPHY 3-6
      {0x58, "00 18 01 00  00 00  10 00 62 00 08"}},  // D_EPHY, LEDCFG, E_EPHY
     {0x02, 0xC0, 0xDE, 0x10, 0x00, 0x01},
     {0xC0DE, 0xD030, 0xC0DE, 0x0006}},
    {"G9.cfg", "VXG9revA", "twi", 0x200,
     {{0x02, "02 C0 DE 20 00 01"},
      {0x08, "DE C0 39 D0 DE C0 09 00"},
      {0x10, "01 00 00 00 00 00 39 47"},  // SN reversed
      {0x1A, "00"},                       // ROMCONF
      {0x1C,
       "18 51 00  18 52 CF  18 53 21  18 54 60  18 55 40  18 56 02"  // CONFIG0-5: I/O 0x51-0x56
       "  50 42 C3 F7  40 30 00"                                     // PMC, ROMBAR: configuration space
       "  19 18 4F 00  19 5C 1E 02"}},                               // LEDCFG; programming version
     {0x02, 0xC0, 0xDE, 0x20, 0x00, 0x01},
     {0xC0DE, 0xD039, 0xC0DE, 0x0009}},
};

class Fixtures : public testing::TestWithParam<Fixture> {};

TEST_P(Fixtures, ReadForTheModelAndLoadedByTheController) {
  const Fixture& f = GetParam();
  BoardAdapter b(testsupport::OneControllerBoard(f.model, std::string(R"("eeprom": {"type": ")") + f.eeprom + "\"}"));
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  ASSERT_EQ(b.DetectEeprom(), 0);
  ASSERT_EQ(a->EepromTableSize, f.size);

  const std::string path = std::string(ETHBURN_TEST_FIXTURES) + "/" + f.file;
  a->CfgFileName = path.c_str();
  memset(a->EepromTable, kUntouched, sizeof a->EepromTable);
  settable(a);
  std::string out = testsupport::CaptureOutput([&] { EXPECT_EQ(readtxt(a), 0); });
  EXPECT_EQ(out, "\n");
  EXPECT_EQ(a->CfgCheckOk, 1) << "VERSION 1.004";
  std::vector<uint8_t> image(a->EepromTable, a->EepromTable + f.size);
  std::vector<uint8_t> expected = Expected(f, a->UseOtpEeprom);
  for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], expected[i]) << "byte " << std::hex << i;
  EXPECT_EQ(a->RequireEepromWriteEfusePatch, 0);

  // The image with its signature, as the controller finds it at a reload.
  image[0] = 0x37;
  image[1] = 0x6E;
  b.SetEepromBytes(image);
  b.controller().IoWrite(0x50, 1, 0x40);
  b.board().DelayMs(20);
  std::array<uint8_t, 6> mac = b.controller().Mac();
  EXPECT_EQ(std::vector<uint8_t>(mac.begin(), mac.end()), f.mac);
  const uint8_t idRegs[4] = {0x00, 0x02, 0x2C, 0x2E};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b.controller().ConfigRead(idRegs[k], 2), f.ids[k]) << k;
  const uint8_t config[6] = {0x00, 0xCF, 0x21, 0x60, 0x40, 0x02};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b.controller().PeekIo(static_cast<uint8_t>(0x51 + k), 1), config[k]) << k;
  if (a->UseOtpEeprom) {
    EXPECT_EQ(b.controller().ConfigRead(0x42, 2), 0xF7C3u);
    EXPECT_EQ(b.controller().PeekIo(0x18, 2), 0x004Fu);
    EXPECT_EQ(b.controller().PeekIo(0x5C, 2), 0x021Eu);
  }
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, Fixtures, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.model); });

}  // namespace
