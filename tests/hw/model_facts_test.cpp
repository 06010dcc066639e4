// The per-model columns of the model table, model by model: each column
// against the group of models it stands for, so that a wrong row shows.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "hw/chip_models.h"

namespace {

// Both ends belong to the span. Membership goes by numeric value, so a model inserted in the
// enumeration between first and last joins the group without a change here.
struct Span {
  GNIC_CHIP_TYPE first, last;
};

// The models for which a column holds: spans of model values.
struct Models {
  std::vector<Span> spans;
  Models(std::initializer_list<Span> s) : spans(s) {}
  // Not explicit, so a row of the table can name a bare model: VXF8 becomes the span from VXF8 to
  // VXF8.
  Models(GNIC_CHIP_TYPE only) : spans{{only, only}} {}
  // Takes an int because the test counts through the model values. The spans of a group may lie
  // apart, and one match is enough; an empty list would hold for no model.
  bool Has(int m) const {
    for (const Span& s : spans) {
      if (m >= s.first && m <= s.last) return true;
    }
    return false;
  }
};

struct ColumnCase {
  const char* column;
  Models models;
  // Reduces one column to yes or no. Flags are compared with 0 and enumerations with one value, so
  // an enumerated column needs a row for each value under test.
  std::function<bool(const ModelRow&)> holds;
};

// These two groups are copied into kColumns during initialization, which follows the order of
// definition within a file, so they must stay above the table.
const Models kWithoutEfuse = {{VXP1, VXF5}, {VXG1, VXG5revD}};
const Models kExtendedImage = {{VXF6revA, VXF9revC}, {VXG4revB, VXG8revB}};

const ColumnCase kColumns[] = {
    {"no eFuse", kWithoutEfuse, [](const ModelRow& r) { return !ModelHasEfuse(r); }},
    {"hasFlash", {{VXG7revA, VXG7revF}}, [](const ModelRow& r) { return r.hasFlash != 0; }},
    {"noEepromMode", {{VXG7revA, VXG7revF}}, [](const ModelRow& r) { return r.noEepromMode != 0; }},
    {"g8Strap", {{VXG9revA, VXG9revB}}, [](const ModelRow& r) { return r.g8Strap != 0; }},
    {"ledDrive", {{VXG6revA, VXG7revF}}, [](const ModelRow& r) { return r.ledDrive != 0; }},
    {"imageLayout extended", kExtendedImage, [](const ModelRow& r) { return r.imageLayout == IMAGE_LAYOUT_EXTENDED; }},
    {"imageLayout G9", {{VXG9revA, VXG9revB}}, [](const ModelRow& r) { return r.imageLayout == IMAGE_LAYOUT_G9; }},
    // The extended keywords include the G9 models, the extended image does not.
    {"extendedKeywords",
     {{VXF6revA, VXF9revC}, {VXG4revB, VXG9revB}},
     [](const ModelRow& r) { return r.extendedKeywords != 0; }},
    {"ephyKeywordsC0D0", VXG6revB, [](const ModelRow& r) { return r.ephyKeywordsC0D0 != 0; }},
    {"autoload fixed wait", {{VXP1, VXP3}}, [](const ModelRow& r) { return r.autoload == AUTOLOAD_FIXED_WAIT; }},
    {"autoload 0x7C and fixed wait",
     {{VXP4, VXP5}},
     [](const ModelRow& r) { return r.autoload == AUTOLOAD_7C_FIXED_WAIT; }},
    {"setup EPHY 7", {{VXG1, VXG3}}, [](const ModelRow& r) { return r.setup == SETUP_EPHY7_4800; }},
    {"setup I/O 0xB0", {{VXG9revA, VXG9revB}}, [](const ModelRow& r) { return r.setup == SETUP_IO_B0_EE480010; }},
    {"serial write 0x31 and 0x0D", VXG1,
     [](const ModelRow& r) { return r.serialWriteFixup == SERIAL_FIXUP_31_46_0D_BIT7; }},
    {"serial write 0x0D", VXG5revB, [](const ModelRow& r) { return r.serialWriteFixup == SERIAL_FIXUP_0D_BIT7; }},
    {"capacitance 0x2B and 0x45", VXG6revD, [](const ModelRow& r) { return r.capaPatch == CAPA_PATCH_2B_45; }},
    {"capacitance 0x2B", {{VXG8, VXG8revB}}, [](const ModelRow& r) { return r.capaPatch == CAPA_PATCH_2B; }},
    {"cardReaderIds", VXF8, [](const ModelRow& r) { return r.cardReaderIds != 0; }},
    {"efuseDefaultConfig4", {{VXF6revA, VXF6revC}}, [](const ModelRow& r) { return r.efuseDefaultConfig4 != 0; }},
    {"efusePhyCrcPatch", {{VXG6revA, VXG6revD}}, [](const ModelRow& r) { return r.efusePhyCrcPatch != 0; }},
    {"efuseVoltCheck trim", {{VXF6revA, VXF8}}, [](const ModelRow& r) { return r.efuseVoltCheck == VOLT_CHECK_TRIM; }},
    {"efuseVoltCheck regulator", VXF9revC,
     [](const ModelRow& r) { return r.efuseVoltCheck == VOLT_CHECK_REGULATOR; }},
    {"efuseVoltCheck core step",
     {{VXG6revA, VXG8revB}},
     [](const ModelRow& r) { return r.efuseVoltCheck == VOLT_CHECK_CORE_STEP; }},
    // Consistency between columns.
    {"flash image", {{VXG7revA, VXG7revF}}, [](const ModelRow& r) { return r.flashBin != nullptr; }},
    {"no eFuse record area", kWithoutEfuse, [](const ModelRow& r) { return r.efuseWrByteLimit == 0; }},
};

TEST(ModelFacts, EachColumnHoldsForItsModelsAndNoOthers) {
  for (const ColumnCase& c : kColumns) {
    // Relies on the models being numbered without gaps from VXP1 to VXG9revB. A model added behind
    // VXG9revB is not visited until this bound moves.
    for (int m = VXP1; m <= VXG9revB; ++m) {
      const bool expected = c.models.Has(m);
      // Equality checks both directions: a model inside the span whose column is unset fails, and
      // so does one outside whose column is set. With ledDrive spanning VXG6revA to VXG7revF, a
      // non-zero ledDrive for VXG9revA would fail.
      EXPECT_EQ(c.holds(ModelFacts(static_cast<GNIC_CHIP_TYPE>(m))), expected) << c.column << ", model " << m;
    }
  }
}

TEST(ModelFacts, AModelOutsideTheTableHasNoFacts) {
  // The braces turn the enumerator into an int, so both list elements have one type and the loop
  // can deduce it. The second value is the first one past the last model.
  for (int m : {int{UNKNOWN_NIC}, VXG9revB + 1}) {
    const ModelRow& r = ModelFacts(static_cast<GNIC_CHIP_TYPE>(m));
    EXPECT_FALSE(ModelHasEfuse(r)) << m;
    // The flags are joined into one condition, so a failure names the model but not the column.
    EXPECT_FALSE(r.hasFlash || r.noEepromMode || r.ledDrive || r.extendedKeywords || r.cardReaderIds) << m;
    EXPECT_EQ(r.imageLayout, IMAGE_LAYOUT_USUAL) << m;
    EXPECT_EQ(r.autoload, AUTOLOAD_POLL_DONE) << m;
    EXPECT_EQ(r.setup, SETUP_NONE) << m;
  }
}

}  // namespace
