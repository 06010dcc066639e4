// The EEPROM image layer: which EEPROM is fitted, the checksum wherever the
// words come from, and the fix-ups before a write.
#include "eeprom/eeprom_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eeprom/config_reader.h"
#include "eeprom/eeprom_checksum.h"
#include "support/board_adapter.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardAdapter;
using testsupport::OneControllerBoard;

// Byte i holds i * 13 + 5 modulo 256, giving 5, 18, 31, 44 and so on. Neighbouring bytes differ,
// so a shifted or swapped read shows up, but the sequence repeats after 256 bytes.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i * 13 + 5));
  return bytes;
}

TEST(CheckEepromType, EachKind) {
  struct Case {
    const char* model;
    const char* type;
    EEPROM_TYPE kind;
    USHORT tableSize;
    USHORT addressSize;
    UCHAR commandRegister;
    const char* display;
  };
  // Table sizes are in bytes: the 93C46 has 6 address bits, so 64 words or 0x80 bytes. Command
  // registers are offsets from the adapter's I/O base, and the two-wire part uses a different one.
  const Case cases[] = {
      {"VXF3", "93c46", EepromType93C46, 0x80, 6, 0x50, "\n 93C46 is Selected."},
      {"VXF3", "93c56", EepromType93C56, 0x100, 7, 0x50, "\n 93C56 is Selected."},
      {"VXG8", "93c66", EepromType93C66, 0x200, 7, 0x50, "\n 93C66 is Selected."},
      {"VXG9revA", "twi", EepromTypeTwi, 0x200, 0, 0xD2, "\n Two-Wire Serial EEPROM is Selected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    BoardAdapter b(OneControllerBoard(c.model, std::string(R"("eeprom": {"type": ")") + c.type + "\"}"));
    ASSERT_TRUE(b.ok());
    PMP_ADAPTER a = b.adapter();
    const std::vector<uint8_t> content = Pattern(b.EepromBytes().size());
    b.SetEepromBytes(content);
    // Set beforehand so that a change is visible: detection clears it for the three-wire parts and
    // leaves it alone for the two-wire part.
    a->RequireSwitchTwiEepromContent = 1;
    std::string out;
    EXPECT_EQ(b.DetectEeprom(&out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(a->EEPROMType, c.kind);
    EXPECT_EQ(a->EepromTableSize, c.tableSize);
    EXPECT_EQ(a->EepromAddressSize, c.addressSize);
    EXPECT_EQ(a->EepromCmdAddr, a->ioaddr + c.commandRegister);
    EXPECT_EQ(a->RequireSwitchTwiEepromContent, c.kind == EepromTypeTwi ? 1 : 0);
    // The VPD probe of the larger parts puts back what it overwrote.
    EXPECT_EQ(b.EepromBytes(), content);
    // Three-wire parts: the pins are taken over and the part clocked once.
    EXPECT_EQ(b.WritesTo(0x50), c.kind == EepromTypeTwi ? std::vector<uint8_t>{}
                                                         : (std::vector<uint8_t>{0x80, 0x8C, 0x80}));
    EXPECT_EQ(testsupport::CaptureOutput([&] { DisplayEepromType(a); }), c.display);
    // Usable at once.
    EXPECT_EQ(ReadEEpromUshort(a, 1), content[2] | (content[3] << 8));
  }
}

TEST(CheckEepromType, AProbeThatReadsNeitherPattern) {
  // A 93C66 whose first two words do not take writes: the probe reads back
  // what the part held, neither of the patterns.
  BoardAdapter b(OneControllerBoard("VXF3", R"("eeprom": {"type": "93c66", "fail_words": [0, 1]})"));
  ASSERT_TRUE(b.ok());
  const std::vector<uint8_t> content = Pattern(512);
  b.SetEepromBytes(content);
  std::string out;
  EXPECT_EQ(b.DetectEeprom(&out), 1);
  EXPECT_EQ(out, "\nEEPROM CHECK EEROR!!\nEEPROM CHECK EEROR!!");
  // A failed detection leaves the kind unknown and the size zero, and DisplayEepromType prints
  // nothing for that kind.
  EXPECT_EQ(b.adapter()->EEPROMType, EepromTypeUnknow);
  EXPECT_EQ(b.adapter()->EepromTableSize, 0);
  EXPECT_EQ(b.EepromBytes(), content);
  EXPECT_EQ(testsupport::CaptureOutput([&] { DisplayEepromType(b.adapter()); }), "");
}

TEST(CheckEepromType, APresetKindIsTakenAsItIs) {
  BoardAdapter b(OneControllerBoard("VXF3", R"("eeprom": {"type": "93c66"})"));
  ASSERT_TRUE(b.ok());
  PMP_ADAPTER a = b.adapter();
  // The preset deliberately disagrees with the fitted 93C66. Size, address width and command
  // register must follow the preset, which shows that the part is not asked.
  a->EEPROMType = EepromType93C56;  // /93c56
  std::string out;
  EXPECT_EQ(b.DetectEeprom(&out), 0);
  EXPECT_EQ(out, "\n Skip Checking EEPROM Type");
  EXPECT_EQ(a->EEPROMType, EepromType93C56);
  EXPECT_EQ(a->EepromTableSize, 0x100);
  EXPECT_EQ(a->EepromAddressSize, 7);
  EXPECT_EQ(a->EepromCmdAddr, a->ioaddr + 0x50);
  EXPECT_EQ(b.board().stats().eeprom_word_writes, 0u) << "no probe";
}

// ReCalcEEPROMChecksum over each road to the words: a three-wire part, a
// two-wire part, and a two-wire part holding its words byte-swapped.
TEST(ReCalcEepromChecksum, WritesTheChecksumOfTheEepromWhenItDiffers) {
  struct Case {
    const char* model;
    const char* type;
    bool otp;
    bool swapped;
  };
  const Case cases[] = {
      {"VXF3", "93c46", false, false},  {"VXF3", "93c46", true, false},  {"VXG9revA", "twi", false, false},
      {"VXG9revA", "twi", true, false}, {"VXG9revA", "twi", false, true}, {"VXG9revA", "twi", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.otp ? " otp" : "") << (c.swapped ? " swapped" : ""));
    BoardAdapter b(OneControllerBoard(c.model, std::string(R"("eeprom": {"type": ")") + c.type + "\"}"));
    ASSERT_TRUE(b.ok());
    PMP_ADAPTER a = b.adapter();
    // Detection comes before the two flags below because it sets up the access to the part and may
    // clear the swap flag, as it does for three-wire parts.
    ASSERT_EQ(b.DetectEeprom(), 0);
    // Both flags are forced per case whatever the model would choose, which is how a 93C46 also
    // gets the OTP-style range.
    a->UseOtpEeprom = c.otp;
    a->RequireSwitchTwiEepromContent = c.swapped;
    const unsigned words = a->EepromTableSize / 2u;
    const unsigned w = a->EepRegChecksum / 2u;
    // Word k holds k + 1, stored low byte first.
    std::vector<uint8_t> bytes;
    USHORT sum = 0;
    for (unsigned k = 0; k < words; ++k) {
      USHORT v = static_cast<USHORT>(k + 1);
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
      // An OTP-style image sums every word except the checksum word, the others only the words
      // below it. When the part holds its words byte-swapped, each one is swapped back before it
      // is added.
      if (c.otp ? k != w : k < w) sum = static_cast<USHORT>(sum + (c.swapped ? SwapBytes(v) : v));
    }
    b.SetEepromBytes(bytes);
    // The checksum makes the covered words add up to zero modulo 0x10000. With the checksum word
    // at index 25, the words 1 to 25 sum to 325, or 0x0145, and the checksum is 0xFEBB.
    const USHORT checksum = static_cast<USHORT>(0x10000 - sum);

    ReCalcEEPROMChecksum(a);
    std::vector<uint8_t> after = b.EepromBytes();
    // Byte order in the part: normally the low byte comes first, in a swapped part the high byte.
    const uint8_t first = c.swapped ? checksum >> 8 : checksum & 0xFF;
    const uint8_t second = c.swapped ? checksum & 0xFF : checksum >> 8;
    EXPECT_EQ(after[2 * w], first);
    EXPECT_EQ(after[2 * w + 1], second);
    bytes[2 * w] = first;
    bytes[2 * w + 1] = second;
    EXPECT_EQ(after, bytes) << "only the checksum word is written";

    // Right now: nothing more is written.
    const uint64_t writes = b.board().stats().eeprom_word_writes;
    ReCalcEEPROMChecksum(a);
    EXPECT_EQ(b.board().stats().eeprom_word_writes, writes);

    if (!c.swapped) {
      // The image's checksum agrees with the EEPROM's.
      SetEepromTableFromNic(a);
      EXPECT_EQ(GetChecksumFromTable(a), checksum);
    }
  }
}

TEST(GetChecksumFromTable, RangeOfWords) {
  MP_ADAPTER a{};
  a.EepromTableSize = 0x80;
  // Only the even, low bytes are set and the odd ones stay zero from the initialiser. The 0x80
  // bytes make 64 words, of which the checksum's own is left out: 0x10000 - 63 is 0xFFC1.
  for (unsigned b = 0; b < 0x80; b += 2) a.EepromTable[b] = 1;  // every word 0x0001
  a.EepRegChecksum = 0x7E;
  a.UseOtpEeprom = 1;
  EXPECT_EQ(GetChecksumFromTable(&a), 0xFFC1);  // 63 words
  a.EepRegChecksum = 0x32;
  EXPECT_EQ(GetChecksumFromTable(&a), 0xFFC1) << "the words after the checksum count too";
  a.UseOtpEeprom = 0;
  // Without the OTP style only the words below byte 0x32 count. That is 25 words, so the result is
  // 0xFFE7.
  EXPECT_EQ(GetChecksumFromTable(&a), static_cast<USHORT>(0x10000 - 25));
  memset(a.EepromTable, 0, 0x32);
  // A sum of zero gives 0x10000, which wraps to 0 in 16 bits.
  EXPECT_EQ(GetChecksumFromTable(&a), 0);
}

// A context as identification leaves it for the model, with its keyword
// table, for the fix-ups before a write.
struct Fixups {
  MP_ADAPTER a{};
  std::string out;

  // Defaults to a full EEPROM write, since some fix-ups depend on the action. Tests set further
  // fields after this and before Run.
  explicit Fixups(GNIC_CHIP_TYPE model, EEPROM_TYPE kind = EepromType93C46, USHORT size = 0x80) {
    a.GigChipType = model;
    a.EEPROMType = kind;
    a.EepromTableSize = size;
    a.PgMode = PG_MODE_EEPROM;
    a.PgAction = ActionWriteEEPROM;
    settable(&a);
    // With all bits set, a fix-up that clears a bit or writes a value stands out, and 0xFF means
    // untouched here.
    memset(a.EepromTable, 0xFF, sizeof a.EepromTable);
  }
  void Run() { out = testsupport::CaptureOutput([this] { ModifyEepromTable(&a); }); }
  UCHAR at(unsigned b) const { return a.EepromTable[b]; }
};

TEST(ModifyEepromTable, CapacitancePatch) {
  struct Case {
    GNIC_CHIP_TYPE model;
    BOOLEAN enabled;
    UCHAR at2B;
    UCHAR at45;
  };
  // The patch needs both the enable flag and a model that takes it. VXG6revC keeps its bytes
  // although enabled, and byte 0x45 changes on VXG6revD alone, while 0x2B changes on all three
  // patched models.
  const Case cases[] = {
      {VXG6revD, 1, 0x64, 0x34}, {VXG8, 1, 0x64, 0xFF}, {VXG8revB, 1, 0x64, 0xFF},
      {VXG6revC, 1, 0xFF, 0xFF}, {VXG6revD, 0, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    Fixups f(c.model);
    f.a.EnableCapaPatch = c.enabled;
    f.Run();
    EXPECT_EQ(f.at(0x2B), c.at2B) << c.model;
    EXPECT_EQ(f.at(0x45), c.at45) << c.model;
  }
}

TEST(ModifyEepromTable, G8AsF9OrWithoutEeeClearsBitSixOfByte0C) {
  // Pass 0 sets neither flag, and passes 1 and 2 set one each, so either alone must be enough.
  // Clearing bit 6 turns 0xFF into 0xBF.
  for (int which = 0; which < 3; ++which) {
    Fixups f(VXG8);
    f.a.NicG8ChangeToF9 = which == 1;
    f.a.NicG8NoEEEAsf = which == 2;
    f.Run();
    EXPECT_EQ(f.at(0x0C), which ? 0xBF : 0xFF) << which;
  }
}

TEST(ModifyEepromTable, ConfigFiveBitSevenAndThe93C66) {
  struct Case {
    EEPROM_TYPE kind;
    Action action;
    BOOLEAN autoloadEfuse;
    BOOLEAN otp;
    UCHAR config5;
    UCHAR config5After;
    BOOLEAN patch;
  };
  // Two conditions come before the kind of part: without eFuse data in the autoload, or with an
  // OTP-style image, even 0x81 on a 93C66 raises no flag. Otherwise bit 7 in CONFIG5 or a 93C66
  // being written raises it. The bit itself is added, 0x01 to 0x81, only when the whole image is
  // written.
  const Case cases[] = {
      {EepromType93C46, ActionWriteEEPROM, 1, 0, 0x80, 0x80, 1},   // already asks for the patch
      {EepromType93C66, ActionWriteEEPROM, 1, 0, 0x01, 0x81, 1},   // the 93C66 needs it
      {EepromType93C66, ActionWriteNODEID, 1, 0, 0x01, 0x01, 1},   // node ID only: the image keeps it
      {EepromType93C56, ActionWriteEEPROM, 1, 0, 0x01, 0x01, 0},
      {EepromType93C66, ActionDumpEEPROM, 1, 0, 0x01, 0x01, 0},    // not a write
      {EepromType93C66, ActionWriteEEPROM, 0, 0, 0x81, 0x81, 0},   // no eFuse data in the autoload
      {EepromType93C66, ActionWriteEEPROM, 1, 1, 0x81, 0x81, 0},   // OTP-style image
  };
  for (const Case& c : cases) {
    // Every kind gets the same size of 0x200, so differences between the rows come from the kind
    // itself.
    Fixups f(VXG8, c.kind, 0x200);
    f.a.PgAction = c.action;
    f.a.HwSuppEepAutoloadEfuse = c.autoloadEfuse;
    f.a.UseOtpEeprom = c.otp;
    f.a.EepromTable[0x19] = c.config5;  // CONFIG5 of the extended layout
    f.Run();
    EXPECT_EQ(f.at(0x19), c.config5After) << c.kind << " action " << c.action;
    EXPECT_EQ(f.a.RequireEepromWriteEfusePatch, c.patch) << c.kind << " action " << c.action;
  }
}

TEST(ModifyEepromTable, LimitedSize) {
  Fixups same(VXF3);
  same.a.EepVolumeLimited = 1;
  same.a.EepLimitedSize = 0x80;
  same.Run();
  EXPECT_EQ(same.at(0x7F), 0xFF);
  EXPECT_EQ(same.out, "");

  Fixups half(VXF3);
  half.a.EepVolumeLimited = 1;
  // Half of the 0x80 bytes fitted: 0x40 to 0x7F are cleared to zero, and the clearing stops at the
  // size of the EEPROM, not at the end of the array.
  half.a.EepLimitedSize = 0x40;
  half.Run();
  EXPECT_EQ(half.at(0x3F), 0xFF);
  for (unsigned b = 0x40; b < 0x80; ++b) ASSERT_EQ(half.at(b), 0) << b;
  EXPECT_EQ(half.at(0x80), 0xFF) << "beyond the EEPROM";

  Fixups larger(VXF3);
  larger.a.EepVolumeLimited = 1;
  // A limit above the fitted size is only reported, and the image stays as it is. The equal limit
  // in the first case passes without a message.
  larger.a.EepLimitedSize = 0x100;
  larger.Run();
  EXPECT_EQ(larger.out, "\nThe specified eepprom size 0x100 is larger than nic eeprom size 0x80.");
  for (unsigned b = 0; b < 0x200; ++b) ASSERT_EQ(larger.at(b), 0xFF) << b;
}

}  // namespace
