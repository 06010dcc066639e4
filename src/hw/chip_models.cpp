// The model tables: hardware-version decoding and per-model settings.
#include "hw/chip_models.h"

#include <array>

#include "hw/regs.h"

// Two constant tables are searched one after the other: the hardware version bits lead to a model,
// and the model leads to a row of facts about it. The version table is matched by value and the
// model table by enumeration range, so both the row ranges and the name list depend on the order
// of the chip type enumeration. Lookups hand out pointers or references into static data, which
// stay valid for the whole run and are not freed. A new model needs an enumerator, a version
// choice, a model row and a name.
#define ANY(m) {VER_ANY, m}
#define END {VER_ANY, UNKNOWN_NIC}

// Within a row the choices are tried from left to right, so ANY must stand last or it would hide
// those after it. Slots behind ANY are zero-filled and not reached. A second value of 0xFFFF can
// never match, because the decoded value has been masked with 0xFC80. The row for 0x2480 and
// 0x3480 already uses all seven slots.
const HwVersionRow kHwVersionTable[] = {
    {0x0000, 0xFFFF, {ANY(VXP1)}, DECODE_PLAIN},
    {0x0080, 0xFFFF, {ANY(VXP2A)}, DECODE_PLAIN},
    {0x0400, 0xFFFF, {ANY(VXP2B)}, DECODE_PLAIN},
    {0x1000, 0xFFFF, {ANY(VXP3)}, DECODE_PLAIN},
    {0x2000, 0x3000, {ANY(VXG1)}, DECODE_PLAIN},
    {0x3800, 0xFFFF, {{0x50, VXG3}, ANY(VXG2)}, DECODE_PLAIN},
    {0xB800, 0xFFFF, {ANY(VXG3)}, DECODE_PLAIN},
    {0x3C00, 0xFFFF, {{0x00, VXG4revB}, {0x20, VXG4revG}, {0x30, VXG4revK}, ANY(VXG4revM)}, DECODE_PLAIN},
    {0x2800, 0xFFFF, {{0x00, VXG6revA}, {0x10, VXG6revB}, {0x20, VXG6revC}, ANY(VXG6revD)}, DECODE_G6},
    {0x2880, 0xFFFF, {{0x00, VXG7revA}, {0x10, VXG7revB}, {0x20, VXG7revE}, ANY(VXG7revF)}, DECODE_PLAIN},
    {0x2C00, 0xFFFF, {{0x00, VXG8}, ANY(VXG8revB)}, DECODE_G8},
    {0x3C80, 0xFFFF, {{0x00, VXG5revA}, {0x10, VXG5revB}, {0x20, VXG5revC}, ANY(VXG5revD)}, DECODE_PLAIN},
    {0x3080, 0xFFFF, {ANY(VXF1)}, DECODE_PLAIN},
    {0x3880, 0xFFFF, {ANY(VXF2revE)}, DECODE_PLAIN},
    {0x3400, 0xFFFF, {{0x20, VXF4}, ANY(VXF3)}, DECODE_PLAIN},
    {0xB400, 0xFFFF, {{0x20, VXF4}, ANY(VXF5)}, DECODE_PLAIN},
    {0x2480,
     0x3480,
     {{0x00, VXF6revA}, {0x10, VXF6revB}, {0x20, VXF6revC}, {0x30, VXF6revD}, {0x40, VXF7revA}, {0x50, VXF7revB},
      ANY(VXF7revC)},
     DECODE_PLAIN},
    {0x2400, 0xFFFF, {ANY(VXF8)}, DECODE_PLAIN},
    {0x4080, 0xFFFF, {ANY(VXF9revC)}, DECODE_PLAIN},
    {0x1800, 0xFFFF, {ANY(VXP4)}, DECODE_PLAIN},
    {0x9800, 0xFFFF, {ANY(VXP5)}, DECODE_PLAIN},
    {0x2C80, 0xFFFF, {{0x00, VXG9revA}, ANY(VXG9revB)}, DECODE_G9},
};
// The header declares the array without a length, so other files cannot apply sizeof to it and
// need this count.
const unsigned kHwVersionTableSize = sizeof kHwVersionTable / sizeof kHwVersionTable[0];

// Splits the upper half of the register value into a family part and a revision part. For
// 0x2C900000 the upper half is 0x2C90, giving hw 0x2C80 and ver 0x10; that row lists only 0x00
// before ANY, so the result is VXG9revB. With 0x2C800000 ver is 0x00 and the result is VXG9revA.
GNIC_CHIP_TYPE DecodeHwVersion(ULONG tcrValue, const HwVersionRow** row) {
  // The mask keeps bits 31..26 and bit 23 of the register; bits 25 and 24 are ignored, as are
  // 19..16 in both parts.
  USHORT hw = static_cast<USHORT>((tcrValue >> 16) & 0xFC80);
  USHORT ver = static_cast<USHORT>((tcrValue >> 16) & 0x0070);
  for (const HwVersionRow& r : kHwVersionTable) {
    // Either value may match. Thus 0x2000 and 0x3000 both reach the VXG1 row.
    if (r.hw != hw && r.hw2 != hw) continue;
    for (const VersionChoice& c : r.choices) {
      // An exact revision wins over ANY by its position: 0x3800 with ver 0x50 is VXG3, and with
      // another ver it is VXG2.
      if (c.ver == ver || c.ver == VER_ANY) {
        // The row is optional for the caller. CheckMacVersion asks for it because the row also
        // says which extra reads the model needs.
        if (row) *row = &r;
        return c.model;
      }
    }
  }
  // The output is cleared on failure too, so a caller's pointer never keeps a row from an earlier
  // call.
  if (row) *row = nullptr;
  return UNKNOWN_NIC;
}

namespace {

// Joins string literals at compile time, so the stem must itself be a literal. FILES("G4") becomes
// "G4.cfg", "G4.bak", "G4.map" and "G4.bin", in the field order of FileSet.
#define FILES(stem) {stem ".cfg", stem ".bak", stem ".map", stem ".bin"}

// What the models of each eFuse generation share; the rest follows in the rows.
#define EFUSE_GEN1(skip) .efuseAccess = REG_EFUSE_ACCESS, .efuseVer = 1, .efuseSkipByte = skip
// This generation also fixes the switch register and the lock, which the first leaves to each row
// because its models differ: VXF6revA has neither, VXF6revD has both. Designated fields must
// follow the declaration order of ModelRow, so the macro has to stand after vpdData and before
// fields such as efuseWrByteLimit.
#define EFUSE_GEN2                                                                                         \
  .efuseAccess = REG_EFUSE_ACCESS, .efuseVer = 2, .efuseSkipByte = 8, .efuseSwitch = REG_EFUSE_SWITCH_F3,   \
  .efuseLock = 1, .sixteenPlusOne = 1, .eepAutoloadEfuse = 1, .incrVolt = 1
// Equal to the second generation except that incrVolt is left out, so WrEfuseIncrVolt stays 0 for
// the VXG9 models.
#define EFUSE_GEN3                                                                                         \
  .efuseAccess = REG_EFUSE_ACCESS, .efuseVer = 3, .efuseSkipByte = 8, .efuseSwitch = REG_EFUSE_SWITCH_F3,   \
  .efuseLock = 1, .sixteenPlusOne = 1, .eepAutoloadEfuse = 1

#define G6_FILES                                                                                          \
  .eepromFiles = FILES("G6"), .efuseFiles = FILES("G6EF"), .message = "\n This is VXG6", .alt = ALT_G6_AS_F10, \
  .altEepromFiles = FILES("F10"), .altEfuseFiles = FILES("F10EF"), .altMessage = "\n This is VXF10"
// No eFuse set is given, so UseFiles falls back to the G7EF names in eFuse and flash mode alike.
// The firmware image is left to the rows because it depends on the revision: G7SPI.bin for A and
// B, G7SPIB.bin for E, G7SPIC.bin for F. It must follow this macro, since flashBin is declared
// after flashDump.
#define G7_FILES \
  .eepromFiles = FILES("G7EF"), .message = "\n This is VXG7", .flashCfg = "G7SPI.cfg", .flashDump = "G7SPI.dmp"
// The alternate set applies when NicG9ChangeToG8 is set. Its files carry the stem G10, so the name
// of the flag does not tell which files are used.
#define G9_FILES                                                                                          \
  .eepromFiles = FILES("G9"), .efuseFiles = FILES("G9EF"), .message = "\n This is VXG9", .alt = ALT_G9_AS_G8, \
  .altEepromFiles = FILES("G10"), .altEfuseFiles = FILES("G10EF"), .altMessage = "\n This is VXG10"

// The record area of the eFuse ends at byte 0xFC unless a row says otherwise.
const USHORT kEfuseEnd = 0xFC;

}  // namespace

// clang-format off
const ModelRow kModelTable[] = {
  {.first = VXP1, .last = VXP3, .family = CHIPP1, .vpdReg = 0x62, .vpdData = 0x64,
   .forbidRecoveryToGphy = 1, .isPciChip = 1, .autoload = AUTOLOAD_FIXED_WAIT, .imageLayout = IMAGE_LAYOUT_USUAL,
   .eepromFiles = {"P1.cfg", "P1.bak", "P1X.map", "P1X.bin"}, .message = "\n This is VXP2/VXP3/VXP4",
   .cardbusCfg = "P1cb.cfg", .cardbusBak = "P1cb.bak"},
  {.first = VXP4, .last = VXP5, .family = CHIPP1, .vpdReg = 0x62, .vpdData = 0x64,
   .forbidRecoveryToGphy = 1, .isPciChip = 1, .autoload = AUTOLOAD_7C_FIXED_WAIT, .imageLayout = IMAGE_LAYOUT_USUAL,
   .eepromFiles = FILES("P6"), .message = "\n This is VXP2/P3/P4", .cardbusCfg = "P1cb.cfg", .cardbusBak = "P1cb.bak"},
  {.first = VXF1, .last = VXF2revE, .family = CHIPF1, .vpdReg = 0x4A, .vpdData = 0x4C,
   .forbidRecoveryToGphy = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_USUAL,
   .eepromFiles = FILES("F2"), .message = "\n This is VXF2"},
  {.first = VXF3, .last = VXF5, .family = CHIPF1, .vpdReg = 0x4A, .vpdData = 0x4C,
   .forbidRecoveryToGphy = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_USUAL,
   .eepromFiles = FILES("F3"), .message = "\n This is VXF3"},
  {.first = VXF6revA, .last = VXF6revC, .family = CHIPF1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(3), .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_TRIM, .efuseDefaultConfig4 = 1,
   .savedBars = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED, .extendedKeywords = 1,
   .eepromFiles = FILES("F6"), .efuseFiles = {"F6EF.cfg", "F6EFuse.bak", "F6EF.map", "F6EF.bin"},
   .message = "\n This is VXF6"},
  {.first = VXF6revD, .last = VXF6revD, .family = CHIPF1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(3), .efuseSwitch = REG_EFUSE_SWITCH_F4, .efuseLock = 1, .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_TRIM,
   .savedBars = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED, .extendedKeywords = 1,
   .eepromFiles = FILES("F6"), .efuseFiles = {"F6EF.cfg", "F6EFuse.bak", "F6EF.map", "F6EF.bin"},
   .message = "\n This is VXF6"},
  {.first = VXF7revA, .last = VXF7revC, .family = CHIPF1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(3), .efuseSwitch = REG_EFUSE_SWITCH_F4, .efuseLock = 1, .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_TRIM,
   .savedBars = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED, .extendedKeywords = 1,
   .eepromFiles = FILES("F7"), .efuseFiles = {"F7EF.cfg", "F7EFuse.bak", "F7EF.map", "F7EF.bin"},
   .message = "\n This is VXF7"},
  {.first = VXF8, .last = VXF8, .family = CHIPF1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(3), .efuseSwitch = REG_EFUSE_SWITCH_F4, .efuseLock = 1, .gphyEphyPatchAutoloadFail = 1, .forbidRecoveryToGphy = 1,
   .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_TRIM, .cardReaderIds = 1,
   .savedBars = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED, .extendedKeywords = 1,
   .eepromFiles = FILES("F8"), .efuseFiles = {"F8EF.cfg", "F8EFuse.bak", "F8EF.map", "F8EF.bin"},
   .message = "\n This is VXF8"},
  {.first = VXF9revC, .last = VXF9revC, .family = CHIPF1, .vpdReg = 0xD2, .vpdData = 0xD4,
   EFUSE_GEN2, .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_REGULATOR,
   .savedBars = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED, .extendedKeywords = 1,
   .eepromFiles = FILES("F11"), .efuseFiles = FILES("F11EF"), .message = "\n This is VXF9"},
  {.first = VXG1, .last = VXG1, .family = CHIPG1, .vpdReg = 0x4A, .vpdData = 0x4C,
   .forbidRecoveryToGphy = 1, .autoload = AUTOLOAD_POLL_DONE, .setup = SETUP_EPHY7_4800,
   .imageLayout = IMAGE_LAYOUT_USUAL, .serialWriteFixup = SERIAL_FIXUP_31_46_0D_BIT7,
   .eepromFiles = FILES("G1"), .message = "\n This is VXG1"},
  {.first = VXG2, .last = VXG3, .family = CHIPG1, .vpdReg = 0x4A, .vpdData = 0x4C,
   .forbidRecoveryToGphy = 1, .autoload = AUTOLOAD_POLL_DONE, .setup = SETUP_EPHY7_4800,
   .imageLayout = IMAGE_LAYOUT_USUAL,
   .eepromFiles = FILES("G1"), .message = "\n This is VXG1"},
  {.first = VXG4revB, .last = VXG4revM, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   .forbidRecoveryToGphy = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   .eepromFiles = FILES("G4"), .message = "\n This is VXG4"},
  {.first = VXG5revA, .last = VXG5revA, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   .forbidRecoveryToGphy = 1, .asfEepCfg = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   .eepromFiles = FILES("G5"), .message = "\n This is VXG5"},
  {.first = VXG5revB, .last = VXG5revB, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   .forbidRecoveryToGphy = 1, .asfEepCfg = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1, .serialWriteFixup = SERIAL_FIXUP_0D_BIT7,
   .eepromFiles = FILES("G5"), .message = "\n This is VXG5"},
  {.first = VXG5revC, .last = VXG5revD, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   .forbidRecoveryToGphy = 1, .asfEepCfg = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   .eepromFiles = FILES("G5"), .message = "\n This is VXG5"},
  {.first = VXG6revA, .last = VXG6revA, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_F3, .efuseLock = 1, .forbidRecoveryToGphy = 1, .efuseWrByteLimit = kEfuseEnd, .efusePhyCrcPatch = 1, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   G6_FILES},
  {.first = VXG6revB, .last = VXG6revB, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_F3, .efuseLock = 1, .forbidRecoveryToGphy = 1, .efuseWrByteLimit = kEfuseEnd, .efusePhyCrcPatch = 1, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1, .ephyKeywordsC0D0 = 1,
   G6_FILES},
  {.first = VXG6revC, .last = VXG6revC, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_F3, .efuseLock = 1, .efuseWrByteLimit = kEfuseEnd, .efusePhyCrcPatch = 1, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   G6_FILES},
  {.first = VXG6revD, .last = VXG6revD, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_F3, .efuseLock = 1, .efuseWrByteLimit = kEfuseEnd, .efusePhyCrcPatch = 1, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1, .capaPatch = CAPA_PATCH_2B_45,
   G6_FILES},
  {.first = VXG7revA, .last = VXG7revB, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   .hasFlash = 1, .noEepromMode = 1,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_D3, .efuseLock = 1, .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .oob = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   G7_FILES, .flashBin = "G7SPI.bin"},
  {.first = VXG7revE, .last = VXG7revE, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   .hasFlash = 1, .noEepromMode = 1,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_D3, .efuseLock = 1, .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .oob = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1,
   G7_FILES, .flashBin = "G7SPIB.bin"},
  {.first = VXG7revF, .last = VXG7revF, .family = CHIPG1, .vpdReg = 0xCE, .vpdData = 0xD0,
   .hasFlash = 1, .noEepromMode = 1,
   EFUSE_GEN1(8), .efuseSwitch = REG_EFUSE_SWITCH_D3, .efuseLock = 1, .efuseWrByteLimit = 0x80, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .oob = 1, .oobNodeIdInEfuseMode = 1, .ledDrive = 1, .autoload = AUTOLOAD_POLL_DONE,
   .imageLayout = IMAGE_LAYOUT_EXTENDED, .extendedKeywords = 1,
   G7_FILES, .flashBin = "G7SPIC.bin"},
  {.first = VXG8, .last = VXG8revB, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   EFUSE_GEN2, .efuseWrByteLimit = kEfuseEnd, .efuseVoltCheck = VOLT_CHECK_CORE_STEP,
   .savedBars = 1, .asfEepCfg = 1, .autoload = AUTOLOAD_POLL_DONE, .imageLayout = IMAGE_LAYOUT_EXTENDED,
   .extendedKeywords = 1, .capaPatch = CAPA_PATCH_2B,
   .eepromFiles = FILES("G8"), .efuseFiles = FILES("G8EF"), .message = "\n This is VXG8", .alt = ALT_G8_AS_F9,
   .altEepromFiles = FILES("F9"), .altEfuseFiles = FILES("F9EF"), .altMessage = "\n This is VXF9"},
  {.first = VXG9revA, .last = VXG9revA, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   EFUSE_GEN3, .internalEfuseVer = 1, .forbidRecoveryToGphy = 1, .efuseWrByteLimit = kEfuseEnd,
   .savedBars = 1, .twiEeprom = 1, .g8Strap = 1, .otpEeprom = 1, .timerVer = 1, .autoload = AUTOLOAD_POLL_DONE,
   .setup = SETUP_IO_B0_EE480010, .imageLayout = IMAGE_LAYOUT_G9, .extendedKeywords = 1,
   G9_FILES},
  {.first = VXG9revB, .last = VXG9revB, .family = CHIPG1, .vpdReg = 0xD2, .vpdData = 0xD4,
   EFUSE_GEN3, .internalEfuseVer = 2, .efuseMask = 1, .forbidRecoveryToGphy = 1, .efuseWrByteLimit = 0xBC,
   .savedBars = 1, .twiEeprom = 1, .g8Strap = 1, .otpEeprom = 1, .timerVer = 1, .autoload = AUTOLOAD_POLL_DONE,
   .setup = SETUP_IO_B0_EE480010, .imageLayout = IMAGE_LAYOUT_G9, .extendedKeywords = 1,
   G9_FILES},
};
// clang-format on
const unsigned kModelTableSize = sizeof kModelTable / sizeof kModelTable[0];

const ModelRow* FindModelRow(GNIC_CHIP_TYPE model) {
  // The readers look a model up for every keyword they meet: an index by
  // model, made at the first look (the first row that names a model is its).
  static const auto kIndex = [] {
    std::array<const ModelRow*, VXG9revB + 1> index{};
    for (const ModelRow& row : kModelTable) {
      for (int m = row.first; m <= row.last && m <= VXG9revB; ++m) {
        if (m >= 0 && !index[m]) index[m] = &row;
      }
    }
    return index;
  }();
  return static_cast<unsigned>(model) <= VXG9revB ? kIndex[model] : nullptr;
}

// Never yields null, so it can also be used before identification or after it failed.
const ModelRow& ModelFacts(GNIC_CHIP_TYPE model) {
  // Fields not named here take the defaults declared in ModelRow. With efuseVer 0, for instance,
  // ModelHasEfuse reports false. The row is static because a reference to it is returned.
  static const ModelRow kUnknownModel = {.first = UNKNOWN_NIC, .last = UNKNOWN_NIC, .family = UNKNOWN_IC};
  const ModelRow* row = FindModelRow(model);
  return row ? *row : kUnknownModel;
}

namespace {

// Indexed directly by the enumeration value, so the order must match it exactly. The empty first
// entry belongs to UNKNOWN_NIC, and VXF3 is found at index 9.
const char* const kChipTypeNames[] = {
    nullptr,    "VXP1",     "VXP2A",    "VXP2B",    "VXP3",     "VXP4",     "VXP5",     "VXF1",     "VXF2revE",
    "VXF3",     "VXF4",     "VXF5",     "VXF6revA", "VXF6revB", "VXF6revC", "VXF6revD", "VXF7revA", "VXF7revB",
    "VXF7revC", "VXF8",     "VXF9revC", "VXG1",     "VXG2",     "VXG3",     "VXG4revB", "VXG4revG", "VXG4revK",
    "VXG4revM", "VXG5revA", "VXG5revB", "VXG5revC", "VXG5revD", "VXG6revA", "VXG6revB", "VXG6revC", "VXG6revD",
    "VXG7revA", "VXG7revB", "VXG7revE", "VXG7revF", "VXG8",     "VXG8revB", "VXG9revA", "VXG9revB",
};
// Catches a missing or surplus name: 44 entries require VXG9revB to be 43. It compares only the
// count, so two swapped names would still compile. A type added after VXG9revB requires a change
// here and in the bound used by ChipTypeName.
static_assert(sizeof kChipTypeNames / sizeof kChipTypeNames[0] == VXG9revB + 1, "one name per chip type");

}  // namespace

const char* ChipTypeName(GNIC_CHIP_TYPE model) {
  // The range is tested before indexing, so a value outside the enumeration gives null instead of
  // reading past the array. A caller that prints the name must handle null.
  return model > UNKNOWN_NIC && model <= VXG9revB ? kChipTypeNames[model] : nullptr;
}
