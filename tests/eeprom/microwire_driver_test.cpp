// The three-wire EEPROM driver against the simulated 93C46/56/66 parts.
#include "eeprom/microwire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "eeprom/eeprom_image.h"
#include "support/board_adapter.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardAdapter;

// The raw string literal ends in the opening quote of the type's value and the last piece closes
// it, so "93c46" gives "eeprom": {"type": "93c46"}.
std::string BoardWith(const std::string& type) {
  return testsupport::OneControllerBoard("VXF3", R"("eeprom": {"type": ")" + type + "\"}");
}

struct Kind {
  const char* type;
  EEPROM_TYPE kind;
  USHORT words;
  // What detection must leave in EepromAddressSize. It does not simply follow the word count: the
  // 93c56 and the 93c66 rows both hold 7.
  USHORT addressSize;
};

// GoogleTest finds this through the argument's namespace and prints the type name for a failing
// parameter instead of the raw bytes of the struct.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.type; }

const Kind kKinds[] = {
    {"93c46", EepromType93C46, 64, 6},
    {"93c56", EepromType93C56, 128, 7},
    {"93c66", EepromType93C66, 256, 7},
};

// A value per word that differs in both bytes from every other word's.
USHORT Pattern(unsigned k) { return static_cast<USHORT>(k * 0x0F1D + 0x3C5A); }

// Words lie low byte first in the image: bytes 5A 3C give 0x3C5A.
USHORT WordAt(const std::vector<uint8_t>& bytes, unsigned k) {
  return static_cast<USHORT>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
}

class MicrowireKinds : public testing::TestWithParam<Kind> {
 protected:
  // The asserts stop a test before its body when detection went wrong, so the bodies can rely on
  // the type, table size and address size of their parameter.
  void SetUp() override {
    b_ = std::make_unique<BoardAdapter>(BoardWith(GetParam().type));
    ASSERT_TRUE(b_->ok());
    a_ = b_->adapter();
    ASSERT_EQ(b_->DetectEeprom(), 0);
    ASSERT_EQ(a_->EEPROMType, GetParam().kind);
    ASSERT_EQ(a_->EepromTableSize, 2 * GetParam().words);
    ASSERT_EQ(a_->EepromAddressSize, GetParam().addressSize);
  }
  std::unique_ptr<BoardAdapter> b_;
  // Obtained from b_ in SetUp and not released here; use it only while b_ exists.
  PMP_ADAPTER a_ = nullptr;
};

TEST_P(MicrowireKinds, WholeImageRoundTrip) {
  const unsigned words = GetParam().words;
  // Bits 4-5 of the command register belong to someone else: kept throughout.
  b_->controller().IoWrite(0x50, 1, 0x30);
  // The counter is compared as a difference, so earlier writes do not matter: each
  // WriteEEpromUshort call must add exactly one word write.
  const uint64_t writesBefore = b_->parts().microwire()->word_writes();
  for (unsigned k = 0; k < words; ++k) WriteEEpromUshort(a_, static_cast<USHORT>(k), Pattern(k));
  std::vector<uint8_t> part = b_->EepromBytes();
  for (unsigned k = 0; k < words; ++k) ASSERT_EQ(WordAt(part, k), Pattern(k)) << "word " << k;
  EXPECT_EQ(b_->parts().microwire()->word_writes() - writesBefore, words);

  // Cleared first, so that the comparison below can only succeed with bytes SetEepromTableFromNic
  // has just read from the part.
  memset(a_->EepromTable, 0, sizeof a_->EepromTable);
  EXPECT_EQ(SetEepromTableFromNic(a_), 0);
  EXPECT_EQ(std::vector<uint8_t>(a_->EepromTable, a_->EepromTable + 2 * words), part);
  // Normal mode again, the other bits as they were.
  EXPECT_EQ(b_->controller().PeekIo(0x50, 1) & 0xFE, 0x30u);
}

// The highest address needs each address bit set (63 on a 93c46, 255 on a 93c66). A lost bit would
// reach another word, which the comparison of the whole image shows.
TEST_P(MicrowireKinds, FirstAndLastWordAlone) {
  const unsigned last = GetParam().words - 1u;
  std::vector<uint8_t> before;
  for (unsigned k = 0; k <= last; ++k) {
    before.push_back(static_cast<uint8_t>(Pattern(k)));
    before.push_back(static_cast<uint8_t>(Pattern(k) >> 8));
  }
  b_->SetEepromBytes(before);
  EXPECT_EQ(ReadEEpromUshort(a_, 0), Pattern(0));
  EXPECT_EQ(ReadEEpromUshort(a_, static_cast<USHORT>(last)), Pattern(last));

  WriteEEpromUshort(a_, 0, 0x6E37);
  WriteEEpromUshort(a_, static_cast<USHORT>(last), 0x0000);
  std::vector<uint8_t> expected = before;
  expected[0] = 0x37;
  expected[1] = 0x6E;
  expected[2 * last] = 0;
  expected[2 * last + 1] = 0;
  EXPECT_EQ(b_->EepromBytes(), expected);
  EXPECT_EQ(ReadEEpromUshort(a_, 0), 0x6E37);
  EXPECT_EQ(ReadEEpromUshort(a_, static_cast<USHORT>(last)), 0x0000);
  EXPECT_EQ(ReadEEpromUshort(a_, 1), Pattern(1));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MicrowireKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.type); });

// The commands as the part sees them: per chip-select period, the DI levels
// taken at the rising clock edges (the level set up before the edge).
std::vector<std::pair<unsigned, uint32_t>> Commands(const std::vector<uint8_t>& writes) {
  std::vector<std::pair<unsigned, uint32_t>> commands;
  bool cs = false, sk = false, di = false;
  unsigned bits = 0;
  uint32_t value = 0;
  for (uint8_t w : writes) {
    // The driver moves the lines itself only while the top two bits are 10; bits 3, 2 and 1 are
    // then chip select, clock and DI. In another mode the lines count as low, which also ends an
    // open command.
    bool software = (w & 0xC0) == 0x80;
    bool ncs = software && (w & 0x08), nsk = software && (w & 0x04), ndi = software && (w & 0x02);
    // Chip select must be high before and after the write, and the bit taken is the DI level of
    // the previous write. With chip select already high, 0x8A followed by 0x8E raises the clock
    // with DI at 1 and shifts in a 1.
    if (cs && ncs && nsk && !sk) {
      value = (value << 1) | (di ? 1 : 0);
      ++bits;
    }
    if (cs && !ncs) {
      // A period without a clock edge holds no command and is dropped.
      if (bits) commands.push_back({bits, value});
      bits = 0;
      value = 0;
    }
    // The previous levels are replaced only after both checks, since these compare the old state
    // with the new one.
    cs = ncs;
    sk = nsk;
    di = ndi;
  }
  // Keeps a command whose chip select is still high when the log ends.
  if (bits) commands.push_back({bits, value});
  return commands;
}

TEST(MicrowireDriver, CommandsOnTheWire) {
  struct Case {
    const char* type;
    USHORT reg;
    unsigned addressBits;
    // Enable and disable have a start bit and four fixed bits, then this many bits the part
    // ignores. That is two fewer than the address bits, so these commands are as long as an erase.
    unsigned dontCareBits;
  };
  for (const Case& c : {Case{"93c46", 0x25, 6, 4}, Case{"93c56", 0x7A, 8, 6}, Case{"93c66", 0xC3, 8, 6}}) {
    SCOPED_TRACE(c.type);
    BoardAdapter b(BoardWith(c.type));
    ASSERT_EQ(b.DetectEeprom(), 0);
    PMP_ADAPTER a = b.adapter();
    // Drops the register writes made by detection, so that the log holds the commands of the next
    // call alone.
    b.ClearLog();
    WriteEEpromSC(a, c.reg, 0xA5C3);
    const unsigned n = c.addressBits, d = c.dontCareBits;
    // The ignored bits carry the low bits of the register number. For 0x25 on a 93c46 this is 0x5,
    // so enable is the 9 bits 0x135.
    const uint32_t low = c.reg & ((1u << d) - 1);
    const std::vector<std::pair<unsigned, uint32_t>> write = {
        {5 + d, (0x13u << d) | low},                           // erase/write enable
        {3 + n, (0x7u << n) | c.reg},                          // erase
        {3 + n + 16, (((0x5u << n) | c.reg) << 16) | 0xA5C3},  // write, data most significant bit first
        {5 + d, (0x10u << d) | low},                           // erase/write disable
    };
    // Comparing whole lists fixes the order and length of the commands and rules out extra ones
    // between them.
    EXPECT_EQ(Commands(b.WritesTo(0x50)), write);
    EXPECT_EQ(b.parts().microwire()->PeekWord(c.reg), 0xA5C3);
    EXPECT_FALSE(b.parts().microwire()->write_enabled());

    b.ClearLog();
    EXPECT_EQ(ReadEEpromSC(a, c.reg), 0xA5C3);
    // DI stays low during the 16 clocks that bring the data out, so the command ends in 16 zero
    // bits: register 0x25 on a 93c46 gives 25 bits, 0x1A50000.
    const std::vector<std::pair<unsigned, uint32_t>> read = {{3 + n + 16, ((0x6u << n) | c.reg) << 16}};
    EXPECT_EQ(Commands(b.WritesTo(0x50)), read);
  }
}

TEST(MicrowireDriver, SizeProbe) {
  struct Case {
    const char* type;
    USHORT size;
  };
  // The 93c56 is reported as 256 words because the probe works on the address length, and that
  // part takes 8 address bits like the 93c66. A board without a part still passes detection and
  // gives 0.
  for (const Case& c : {Case{"93c46", 64}, Case{"93c56", 256}, Case{"93c66", 256}, Case{"none", 0}}) {
    SCOPED_TRACE(c.type);
    BoardAdapter b(BoardWith(c.type));
    ASSERT_EQ(b.DetectEeprom(), 0);
    EXPECT_EQ(GetEEpromSize(b.adapter()), c.size);
    if (c.size) {
      // The probe leaves the part ready for the next command.
      b.parts().microwire()->PokeWord(3, 0x1234);
      EXPECT_EQ(ReadEEpromSC(b.adapter(), 3), 0x1234);
    }
  }
  EXPECT_EQ(GetEEpromAddressSize(64), 6);
  EXPECT_EQ(GetEEpromAddressSize(128), 7);
  EXPECT_EQ(GetEEpromAddressSize(256), 8);
  // A size outside the known three gives 0 instead of a rounded value.
  EXPECT_EQ(GetEEpromAddressSize(512), 0);
}

}  // namespace
