// The controller's autoload from its EEPROM and its eFuse, at power-up and
// on the autoload command, with images written by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "sim/controller.h"
#include "sim_test_util.h"

namespace {

using Mac = std::array<uint8_t, 6>;

const Mac kEepromMac = {0x02, 0xC0, 0xDE, 0x68, 0x00, 0x01};
const Mac kEfuseMac = {0x02, 0xAB, 0xCD, 0x00, 0x00, 0x07};

// Bytes from hex pairs at `at` into an image of `size` blank bytes.
std::vector<uint8_t> Image(size_t size, const std::vector<std::pair<unsigned, std::string>>& pieces) {
  // 0xFF stands for a blank byte, so whatever the pieces leave out looks like an unwritten part.
  std::vector<uint8_t> bytes(size, 0xFF);
  for (const auto& [at, hex] : pieces) {
    std::istringstream in(hex);
    // v is an unsigned because reading into a uint8_t would take one character instead of a hex
    // number. Reading ends at the end of the text or at the first token that isn't hex, and at()
    // throws if a piece runs past the image. {0x00, "37 6E"} sets byte 0 to 0x37 and byte 1 to
    // 0x6E.
    unsigned v, p = at;
    while (in >> std::hex >> v) bytes.at(p++) = static_cast<uint8_t>(v);
  }
  return bytes;
}

// Writes text that Image can read back. int{b} makes the stream print a number and not a
// character. There is no zero padding, so 0x01 becomes "1 ", which Image parses to the same value.
std::string Hex(const Mac& mac) {
  std::ostringstream out;
  for (uint8_t b : mac) out << std::hex << int{b} << ' ';
  return out.str();
}

// Stores the low byte first: 0x6E37 at 0 becomes 37 6E. at() throws if either byte lies outside
// the image.
void Put(std::vector<uint8_t>& image, unsigned at, uint16_t word) {
  image.at(at) = static_cast<uint8_t>(word);
  image.at(at + 1) = static_cast<uint8_t>(word >> 8);
}

uint16_t ConfigWord(sim::Controller* c, uint8_t reg) { return static_cast<uint16_t>(c->ConfigRead(reg, 2)); }

// The ID registers as the program leaves them after writing other values.
void OverwriteIdRegisters(simtest::Nic& nic) {
  // The ID registers take writes only while 0x50 holds the 0xC0 mode, so the lock is opened first
  // and closed again at the end. Without this the old MAC would survive and a later reload check
  // would prove nothing.
  nic.Out(0x50, 0xC0, 1);
  nic.Out(0x00, 0x11111111);
  nic.Out(0x04, 0x1111);
  nic.Out(0x50, 0x00, 1);
}

// The command bit 0x40 stays set while the reload runs and clears by itself, and 20 ms of virtual
// time is enough for that. A failed ASSERT returns only from this helper, so the caller carries on
// with its own checks.
void RunAutoloadCommand(simtest::Nic& nic) {
  nic.Out(0x50, 0x40, 1);
  nic.board->DelayMs(20);
  ASSERT_EQ(nic.In(0x50, 1) & 0x40, 0u);
}

// Leaves nic.c null if the board can't be built, so each caller has to assert on it before
// touching registers. Image files named in `parts` are found in `dir` and must be written there
// before this call.
simtest::Nic BoardWithParts(const testsupport::TempDir& dir, const std::string& model, const std::string& parts) {
  simtest::Nic nic;
  nic.board = simtest::MakeBoard(testsupport::OneControllerBoard(model, parts), dir.path());
  if (nic.board) {
    nic.c = nic.board->ControllerAt(0);
    nic.io = static_cast<uint16_t>(nic.c->io_base());
  }
  return nic;
}

TEST(EepromAutoload, ValidImageGivesItsMacIdsAndConfigurationBytes) {
  struct Case {
    const char* model;
    const char* type;
    // The size is the part's capacity in bytes, two per word: 64 words for the 93C46 give 128.
    size_t size;
    unsigned nodeId, vid;         // DID, SVID, SMID follow VID word by word
    unsigned config4, config5;    // Config0, Config1, ConfigX, Config3 at 0x14, 0x15, 0x0C, 0x0D
  };
  const Case cases[] = {
      {"VXF3", "93c46", 128, 0x0E, 0x02, 0x19, 0x1F},   // the usual layout
      {"VXG6revA", "93c56", 256, 0x0E, 0x02, 0x18, 0x19},  // the extended layout
      {"VXG8", "93c66", 512, 0x0E, 0x02, 0x18, 0x19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    testsupport::TempDir dir;
    std::vector<uint8_t> image(c.size, 0xFF);
    // The signature word has to be there, or the controller ignores the rest of the image and
    // keeps the board's values.
    Put(image, 0, 0x6E37);
    for (unsigned k = 0; k < 6; ++k) image[c.nodeId + k] = kEepromMac[k];
    Put(image, c.vid, 0xBEEF);
    Put(image, c.vid + 2, 0xD0A1);
    Put(image, c.vid + 4, 0x1234);
    Put(image, c.vid + 6, 0x5678);
    image[0x14] = 0x10;
    image[0x15] = 0xA0;
    image[0x0C] = 0x0C;
    image[0x0D] = 0x0D;
    // Offset 0x19 is Config4 in the usual layout but Config5 in the extended one. The distinct
    // values 0x44 and 0x55 therefore expose a controller that picks the wrong layout.
    image[c.config4] = 0x44;
    image[c.config5] = 0x55;
    dir.Write("e.bin", std::string(image.begin(), image.end()));
    auto nic = BoardWithParts(dir, c.model, std::string(R"("eeprom": {"type": ")") + c.type + R"(", "file": "e.bin"})");
    ASSERT_NE(nic.c, nullptr);

    EXPECT_EQ(nic.c->Mac(), kEepromMac);
    EXPECT_EQ(nic.board->PciBiosRead(1, 0, 0x00, 2), 0xBEEF);
    EXPECT_EQ(nic.board->PciBiosRead(1, 0, 0x02, 2), 0xD0A1);
    EXPECT_EQ(nic.board->PciBiosRead(1, 0, 0x2C, 2), 0x1234);
    EXPECT_EQ(nic.board->PciBiosRead(1, 0, 0x2E, 2), 0x5678);
    EXPECT_EQ(nic.In(0x51, 1), 0x10u);
    // The image holds 0xA0, but only its high nibble is taken. The low nibble stays at the chip's
    // 0xF, which gives 0xAF.
    EXPECT_EQ(nic.In(0x52, 1), 0xAFu) << "the low nibble of Config1 is the chip's";
    EXPECT_EQ(nic.In(0x53, 1), 0x0Cu);
    EXPECT_EQ(nic.In(0x54, 1), 0x0Du);
    EXPECT_EQ(nic.In(0x55, 1), 0x44u);
    EXPECT_EQ(nic.In(0x56, 1), 0x55u);

    // The command reloads what the EEPROM holds now.
    OverwriteIdRegisters(nic);
    // Only the last MAC byte changes, and it changes in the part's image, not in the file. The
    // expected address is thus the old one ending in 02, which neither the overwritten registers
    // nor a copy kept from power-up could give.
    nic.c->eeprom_image()->Set(c.nodeId + 5, 0x02);
    RunAutoloadCommand(nic);
    Mac next = kEepromMac;
    next[5] = 0x02;
    EXPECT_EQ(nic.c->Mac(), next);
  }
}

TEST(EepromAutoload, OtpStyleImageAppliesItsRecords) {
  testsupport::TempDir dir;
  // This layout has the MAC at 0x02 and the IDs at 0x08, while the images in the test above have
  // the IDs at 0x02 and the MAC at 0x0E.
  std::vector<uint8_t> image = Image(512, {
      {0x00, "37 6E"},
      {0x02, Hex(kEepromMac)},
      {0x08, "EF BE A1 D0 34 12 78 56"},
      // From 0x1C: Config0 <- 5A; Config4, Config5 <- C3 01; configuration
      // 0x42-0x43 <- C3 5B; I/O 0x5C-0x5D <- 1E 02; the end.
      {0x1C, "18 51 5A  19 55 C3 01  50 42 C3 5B  19 5C 1E 02  FF"},
  });
  dir.Write("e.bin", std::string(image.begin(), image.end()));
  auto nic = BoardWithParts(dir, "VXG9revA", R"("eeprom": {"type": "twi", "file": "e.bin"})");
  ASSERT_NE(nic.c, nullptr);
  EXPECT_EQ(nic.c->Mac(), kEepromMac);
  EXPECT_EQ(ConfigWord(nic.c, 0x00), 0xBEEF);
  EXPECT_EQ(ConfigWord(nic.c, 0x02), 0xD0A1);
  EXPECT_EQ(ConfigWord(nic.c, 0x2C), 0x1234);
  EXPECT_EQ(ConfigWord(nic.c, 0x2E), 0x5678);
  EXPECT_EQ(nic.In(0x51, 1), 0x5Au);
  // Record data goes to rising addresses, so C3 01 puts C3 in 0x55 and 01 in 0x56, and a word read
  // gives 0x01C3.
  EXPECT_EQ(nic.In(0x55, 2), 0x01C3u);
  EXPECT_EQ(ConfigWord(nic.c, 0x42), 0x5BC3);
  EXPECT_EQ(nic.In(0x5C, 2), 0x021Eu);
}

TEST(EepromAutoload, WithoutTheSignatureTheBoardKeepsItsOwn) {
  testsupport::TempDir dir;
  // The first byte is 36 where a valid image has 37. The IDs and the MAC still sit at their proper
  // offsets, so a controller that skipped the signature check would load them and fail the test.
  std::vector<uint8_t> image = Image(128, {{0x00, "36 6E"}, {0x02, "EF BE A1 D0"}, {0x0E, Hex(kEepromMac)}});
  dir.Write("e.bin", std::string(image.begin(), image.end()));
  for (const char* parts : {R"("eeprom": {"type": "93c46", "file": "e.bin"})", R"("eeprom": {"type": "none"})"}) {
    SCOPED_TRACE(parts);
    auto nic = BoardWithParts(dir, "VXF3", std::string(R"("mac": "02 00 00 00 00 09", )") + parts);
    ASSERT_NE(nic.c, nullptr);
    EXPECT_EQ(nic.c->Mac(), (Mac{0x02, 0, 0, 0, 0, 0x09}));
    EXPECT_EQ(ConfigWord(nic.c, 0x00), 0xC0DE);
    EXPECT_EQ(ConfigWord(nic.c, 0x02), 0xD020);
  }
}

// Records for the MAC address, the device ID and PHY register 4 (twice: the
// last record wins), per eFuse generation; the EEPROM image comes first and
// the eFuse overrides it.
TEST(EfuseAutoload, RecordsReachRegistersConfigurationAndPhy) {
  struct Case {
    const char* model;
    const char* records;
  };
  // The rows differ only in the first byte of the two PHY records, 04 against 84; the other
  // records are the same for both generations.
  const Case cases[] = {
      {"VXG6revA", "C0 02 AB CD 00 00 07  60 02 AB D0  04 E1 01  04 E1 0D  FF"},  // generation 1
      {"VXG8", "C0 02 AB CD 00 00 07  60 02 AB D0  84 E1 01  84 E1 0D  FF"},      // generation 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    testsupport::TempDir dir;
    // The EEPROM gives vendor 0xBEEF and device 0xE000. The eFuse has a record for the device ID
    // but none for the vendor ID, so one value must be replaced and the other kept.
    std::vector<uint8_t> eeprom = Image(256, {{0x00, "37 6E"}, {0x02, "EF BE 00 E0"}, {0x0E, Hex(kEepromMac)}});
    std::vector<uint8_t> efuse = Image(256, {{0x08, c.records}});
    dir.Write("e.bin", std::string(eeprom.begin(), eeprom.end()));
    dir.Write("f.bin", std::string(efuse.begin(), efuse.end()));
    auto nic = BoardWithParts(dir, c.model,
                              R"("eeprom": {"type": "93c56", "file": "e.bin"}, "efuse": {"file": "f.bin"})");
    ASSERT_NE(nic.c, nullptr);
    // The same checks run after power-up and after the command, since both have to end in the same
    // state.
    auto check = [&] {
      EXPECT_EQ(nic.c->Mac(), kEfuseMac);
      EXPECT_EQ(ConfigWord(nic.c, 0x00), 0xBEEF) << "from the EEPROM";
      EXPECT_EQ(ConfigWord(nic.c, 0x02), 0xD0AB) << "the eFuse's over the EEPROM's";
      // Both PHY records hold E1 as the low byte. The first would leave 0x01E1 and the second
      // 0x0DE1, so this value proves the order.
      EXPECT_EQ(nic.c->gphy().Get(0, 4), 0x0DE1);
    };
    check();

    // Everything check() looks at is spoiled first: the MAC, PHY register 4 and the PCI IDs.
    // Otherwise the second check could pass without any reload.
    OverwriteIdRegisters(nic);
    nic.c->gphy().Set(0, 4, 0x0000);
    nic.c->SetPciIds(0x1111, 0x2222, 0x3333, 0x4444);
    RunAutoloadCommand(nic);
    check();
  }
}

}  // namespace
