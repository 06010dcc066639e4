// The model tables: hardware-version decoding and per-model settings.
#include "hw/chip_models.h"

#define ANY(m) {VER_ANY, m}
#define END {VER_ANY, UNKNOWN_NIC}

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
const unsigned kHwVersionTableSize = sizeof kHwVersionTable / sizeof kHwVersionTable[0];

GNIC_CHIP_TYPE DecodeHwVersion(ULONG tcrValue, const HwVersionRow** row) {
  USHORT hw = static_cast<USHORT>((tcrValue >> 16) & 0xFC80);
  USHORT ver = static_cast<USHORT>((tcrValue >> 16) & 0x0070);
  for (const HwVersionRow& r : kHwVersionTable) {
    if (r.hw != hw && r.hw2 != hw) continue;
    for (const VersionChoice& c : r.choices) {
      if (c.ver == ver || c.ver == VER_ANY) {
        if (row) *row = &r;
        return c.model;
      }
    }
  }
  if (row) *row = nullptr;
  return UNKNOWN_NIC;
}

namespace {

const FileSet kNoFiles = {nullptr, nullptr, nullptr, nullptr};

#define FILES(stem) {stem ".cfg", stem ".bak", stem ".map", stem ".bin"}

}  // namespace

// clang-format off
const ModelRow kModelTable[] = {
  // first, last, family, VPD reg/data,
  //   eFuse: access, ver, skip, switch, lock, 16+1, EEPROM-autoload-eFuse, raised volt, internal ver, mask, PHY patch order,
  //   pci, BARs, ASF, OOB, OOB node ID in eFuse mode, two-wire, OTP EEPROM, timer ver,
  //   EEPROM files, eFuse files, message, CardBus cfg/bak, alternate identity, its files and message, flash image
  {VXP1, VXP3, CHIPP1, 0x62, 0x64,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     1, 0, 0, 0, 0, 0, 0, 0,
     {"P1.cfg", "P1.bak", "P1X.map", "P1X.bin"}, kNoFiles, "\n This is VXP2/VXP3/VXP4", "P1cb.cfg", "P1cb.bak",
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXP4, VXP5, CHIPP1, 0x62, 0x64,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     1, 0, 0, 0, 0, 0, 0, 0,
     FILES("P6"), kNoFiles, "\n This is VXP2/P3/P4", "P1cb.cfg", "P1cb.bak",
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF1, VXF2revE, CHIPF1, 0x4A, 0x4C,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0,
     FILES("F2"), kNoFiles, "\n This is VXF2", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF3, VXF5, CHIPF1, 0x4A, 0x4C,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0,
     FILES("F3"), kNoFiles, "\n This is VXF3", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF6revA, VXF6revC, CHIPF1, 0xCE, 0xD0,
     0xDC, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 0, 0, 0, 0, 0,
     FILES("F6"), {"F6EF.cfg", "F6EFuse.bak", "F6EF.map", "F6EF.bin"}, "\n This is VXF6", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF6revD, VXF6revD, CHIPF1, 0xCE, 0xD0,
     0xDC, 1, 3, 0xF4, 1, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 0, 0, 0, 0, 0,
     FILES("F6"), {"F6EF.cfg", "F6EFuse.bak", "F6EF.map", "F6EF.bin"}, "\n This is VXF6", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF7revA, VXF7revC, CHIPF1, 0xCE, 0xD0,
     0xDC, 1, 3, 0xF4, 1, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 0, 0, 0, 0, 0,
     FILES("F7"), {"F7EF.cfg", "F7EFuse.bak", "F7EF.map", "F7EF.bin"}, "\n This is VXF7", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF8, VXF8, CHIPF1, 0xCE, 0xD0,
     0xDC, 1, 3, 0xF4, 1, 0, 0, 0, 0, 0, 1,
     0, 1, 0, 0, 0, 0, 0, 0,
     FILES("F8"), {"F8EF.cfg", "F8EFuse.bak", "F8EF.map", "F8EF.bin"}, "\n This is VXF8", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXF9revC, VXF9revC, CHIPF1, 0xD2, 0xD4,
     0xDC, 2, 8, 0xF3, 1, 1, 1, 1, 0, 0, 0,
     0, 1, 0, 0, 0, 0, 0, 0,
     FILES("F11"), FILES("F11EF"), "\n This is VXF9", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXG1, VXG3, CHIPG1, 0x4A, 0x4C,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0,
     FILES("G1"), kNoFiles, "\n This is VXG1", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXG4revB, VXG4revM, CHIPG1, 0xD2, 0xD4,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0,
     FILES("G4"), kNoFiles, "\n This is VXG4", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXG5revA, VXG5revD, CHIPG1, 0xD2, 0xD4,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 1, 0, 0, 0, 0, 0,
     FILES("G5"), kNoFiles, "\n This is VXG5", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, nullptr},
  {VXG6revA, VXG6revD, CHIPG1, 0xCE, 0xD0,
     0xDC, 1, 8, 0xF3, 1, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 0, 0, 0, 0, 0,
     FILES("G6"), FILES("G6EF"), "\n This is VXG6", nullptr, nullptr,
     ALT_G6_AS_F10, FILES("F10"), FILES("F10EF"), "\n This is VXF10", nullptr},
  {VXG7revA, VXG7revB, CHIPG1, 0xCE, 0xD0,
     0xDC, 1, 8, 0xD3, 1, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 1, 0, 0, 0, 0,
     FILES("G7EF"), kNoFiles, "\n This is VXG7", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, "G7SPI.bin"},
  {VXG7revE, VXG7revE, CHIPG1, 0xCE, 0xD0,
     0xDC, 1, 8, 0xD3, 1, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 1, 0, 0, 0, 0,
     FILES("G7EF"), kNoFiles, "\n This is VXG7", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, "G7SPIB.bin"},
  {VXG7revF, VXG7revF, CHIPG1, 0xCE, 0xD0,
     0xDC, 1, 8, 0xD3, 1, 0, 0, 0, 0, 0, 0,
     0, 1, 0, 1, 1, 0, 0, 0,
     FILES("G7EF"), kNoFiles, "\n This is VXG7", nullptr, nullptr,
     ALT_NONE, kNoFiles, kNoFiles, nullptr, "G7SPIC.bin"},
  {VXG8, VXG8revB, CHIPG1, 0xD2, 0xD4,
     0xDC, 2, 8, 0xF3, 1, 1, 1, 1, 0, 0, 0,
     0, 1, 1, 0, 0, 0, 0, 0,
     FILES("G8"), FILES("G8EF"), "\n This is VXG8", nullptr, nullptr,
     ALT_G8_AS_F9, FILES("F9"), FILES("F9EF"), "\n This is VXF9", nullptr},
  {VXG9revA, VXG9revA, CHIPG1, 0xD2, 0xD4,
     0xDC, 3, 8, 0xF3, 1, 1, 1, 0, 1, 0, 0,
     0, 1, 0, 0, 0, 1, 1, 1,
     FILES("G9"), FILES("G9EF"), "\n This is VXG9", nullptr, nullptr,
     ALT_G9_AS_G8, FILES("G10"), FILES("G10EF"), "\n This is VXG10", nullptr},
  {VXG9revB, VXG9revB, CHIPG1, 0xD2, 0xD4,
     0xDC, 3, 8, 0xF3, 1, 1, 1, 0, 2, 1, 0,
     0, 1, 0, 0, 0, 1, 1, 1,
     FILES("G9"), FILES("G9EF"), "\n This is VXG9", nullptr, nullptr,
     ALT_G9_AS_G8, FILES("G10"), FILES("G10EF"), "\n This is VXG10", nullptr},
};
// clang-format on
const unsigned kModelTableSize = sizeof kModelTable / sizeof kModelTable[0];

const ModelRow* FindModelRow(GNIC_CHIP_TYPE model) {
  for (const ModelRow& row : kModelTable) {
    if (model >= row.first && model <= row.last) return &row;
  }
  return nullptr;
}
