// One row per model. The TCR value is one hardware-version pair that the
// identification table decodes to the model; bit 31 tells VXG3, VXF5 and
// VXP5 apart from their namesakes.
#include "sim/model_table.h"

namespace sim {

namespace {

// Each family has one device ID, shared by all its rows, so the device ID alone cannot tell two
// models of a family apart; the TCR bits do that.
constexpr uint16_t kDevP = 0xD010;
constexpr uint16_t kDevF = 0xD020;
constexpr uint16_t kDevG = 0xD030;

// Short names keep each table row on one line. The rows keep several rules that a new one should
// follow. Chip types run from 1 without gaps, so a row's index is its chip type minus 1. The VPD
// data register lies 2 above the address register, as in 0x62 and 0x64. An eFuse switch offset
// appears only with a non-zero eFuse generation, though generation 1 also occurs without one, as
// in VXF6revA. The 16+1 cells go with generations 2 and 3.
constexpr Family P = Family::kP;
constexpr Family F = Family::kF;
// TCR values are unique only with bit 31 included: without it, VXG3 (0xB8000000) would read
// 0x38000000, the value of VXG2. In the same way VXF5 would fall on VXF3 and VXP5 on VXP4. The
// values do not rise with the chip type, so the table cannot be searched by TCR as a sorted list.
constexpr Family G = Family::kG;

// name, type, tcr, pcie, family, device, vpd reg/data, efuse gen, 16+1, switch, mgmt, gated, g8 strap
constexpr ModelInfo kModels[] = {
    {"VXP1", 1, 0x00000000, false, P, kDevP, 0x62, 0x64, 0, false, 0, false, false, false},
    {"VXP2A", 2, 0x00800000, false, P, kDevP, 0x62, 0x64, 0, false, 0, false, false, false},
    {"VXP2B", 3, 0x04000000, false, P, kDevP, 0x62, 0x64, 0, false, 0, false, false, false},
    {"VXP3", 4, 0x10000000, false, P, kDevP, 0x62, 0x64, 0, false, 0, false, false, false},
    {"VXP4", 5, 0x18000000, false, P, kDevP, 0x62, 0x64, 0, false, 0, false, false, false},
    {"VXP5", 6, 0x98000000, false, P, kDevP, 0x62, 0x64, 0, false, 0, false, false, false},
    {"VXF1", 7, 0x30800000, true, F, kDevF, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXF2revE", 8, 0x38800000, true, F, kDevF, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXF3", 9, 0x34000000, true, F, kDevF, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXF4", 10, 0x34200000, true, F, kDevF, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXF5", 11, 0xB4000000, true, F, kDevF, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXF6revA", 12, 0x24800000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0, false, false, false},
    {"VXF6revB", 13, 0x24900000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0, false, false, false},
    {"VXF6revC", 14, 0x24A00000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0, false, false, false},
    {"VXF6revD", 15, 0x24B00000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0xF4, false, false, false},
    {"VXF7revA", 16, 0x24C00000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0xF4, false, false, false},
    {"VXF7revB", 17, 0x24D00000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0xF4, false, false, false},
    {"VXF7revC", 18, 0x24E00000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0xF4, false, false, false},
    {"VXF8", 19, 0x24000000, true, F, kDevF, 0xCE, 0xD0, 1, false, 0xF4, false, false, false},
    {"VXF9revC", 20, 0x40800000, true, F, kDevF, 0xD2, 0xD4, 2, true, 0xF3, false, false, false},
    {"VXG1", 21, 0x30000000, true, G, kDevG, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXG2", 22, 0x38000000, true, G, kDevG, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXG3", 23, 0xB8000000, true, G, kDevG, 0x4A, 0x4C, 0, false, 0, false, false, false},
    {"VXG4revB", 24, 0x3C000000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG4revG", 25, 0x3C200000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG4revK", 26, 0x3C300000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG4revM", 27, 0x3C400000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG5revA", 28, 0x3C800000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG5revB", 29, 0x3C900000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG5revC", 30, 0x3CA00000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG5revD", 31, 0x3CB00000, true, G, kDevG, 0xD2, 0xD4, 0, false, 0, false, false, false},
    {"VXG6revA", 32, 0x28000000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xF3, false, false, false},
    {"VXG6revB", 33, 0x28100000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xF3, false, false, false},
    {"VXG6revC", 34, 0x28200000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xF3, false, false, false},
    {"VXG6revD", 35, 0x28300000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xF3, false, false, false},
    {"VXG7revA", 36, 0x28800000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xD3, true, false, false},
    {"VXG7revB", 37, 0x28900000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xD3, true, false, false},
    {"VXG7revE", 38, 0x28A00000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xD3, true, false, false},
    {"VXG7revF", 39, 0x28B00000, true, G, kDevG, 0xCE, 0xD0, 1, false, 0xD3, true, false, false},
    {"VXG8", 40, 0x2C000000, true, G, kDevG, 0xD2, 0xD4, 2, true, 0xF3, false, false, false},
    {"VXG8revB", 41, 0x2C100000, true, G, kDevG, 0xD2, 0xD4, 2, true, 0xF3, false, false, false},
    {"VXG9revA", 42, 0x2C800000, true, G, kDevG, 0xD2, 0xD4, 3, true, 0xF3, false, true, true},
    {"VXG9revB", 43, 0x2C900000, true, G, kDevG, 0xD2, 0xD4, 3, true, 0xF3, false, true, true},
};

}  // namespace

// Compares the whole name, including case, row by row. "VXF6revA" is found, but "VXF6" gives
// nullptr because that model is listed only by revision. The pointer leads into the constant
// table, so it stays valid for the whole run and must not be freed.
const ModelInfo* FindModel(std::string_view name) {
  for (const ModelInfo& m : kModels) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

// Together with ModelsEnd this forms a half-open range for a plain pointer loop. Chip type n is at
// ModelsBegin() + n - 1, so VXG1 with type 21 is at index 20.
const ModelInfo* ModelsBegin() { return kModels; }
// Points one past the last row and must not be dereferenced. The count comes from the array size,
// so an added row is included without a change here.
const ModelInfo* ModelsEnd() { return kModels + sizeof(kModels) / sizeof(kModels[0]); }

}  // namespace sim
