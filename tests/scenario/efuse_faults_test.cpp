// The eFuse mode on faulty arrays (the machine file's eFuse faults): burns
// that fail once or for good, weak bits that read differently at a changed
// supply voltage, more failures than the run allows, a full array; and the
// G7 configuration version kept in the flash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/efuse_harness.h"
#include "sim/controller.h"
#include "sim/phy.h"
#include "support/scenario.h"

namespace {

using efusetest::Array;
using efusetest::Board;
using efusetest::Bytes;
using efusetest::Cfg;
using efusetest::FilledArray;
using efusetest::Has;
using efusetest::kErrorByte;
using testsupport::Scenario;

const char kG6Cfg[] = "NODEID = 02 C0 DE 60 00 01\nENDID = 02 C0 DE 60 FF FF\nSVID = C0 DE\nCONFIG1 = CF\n";

// Byte 0x0A is the second address byte of the first record burned.
TEST(EfuseFaults, ADataByteThatFailsOnceIsRecovered) {
  for (const char* model : {"VXG6revB", "VXG6revC"}) {  // without and with voiding
    SCOPED_TRACE(model);
    Scenario s(Board(model, R"("fail_burns": [ { "pos": "0x0A", "times": 1 } ])"));
    s.Write("G6EF.cfg", Cfg(kG6Cfg));
    auto r = s.Run("g1burn", {"/efuse", "/w"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "\n PG EFuse is Successful!!!\n NodeID = 02 C0 DE 60 00 01")) << r.out;
    EXPECT_EQ(s.ReadBytes("efuse.bin")[kErrorByte], 0xFD);  // the recovery flag
    EXPECT_TRUE(Has(s.Read("G6EF.cfg"), "NODEID = 02 C0 DE 60 00 02"));
  }
}

// Left in place by a model that does not void, then found by the read-back.
TEST(EfuseFaults, AByteStillWrongAfterTheReburnEndsWith55) {
  Scenario s(Board("VXG6revB", R"("fail_burns": [ { "pos": "0x0A", "times": 12 } ])"));
  s.Write("G6EF.cfg", Cfg(kG6Cfg));
  auto r = s.Run("g1burn", {"/efuse", "/w"});
  EXPECT_EQ(r.exitCode, 55) << r.out;
  EXPECT_TRUE(Has(r.out, "\n Error occur at byte a value is c1 after pg complete.\n The value of byte a should be c0."
                         "\n PG EFuse is Failed!!!"))
      << r.out;
  EXPECT_FALSE(Has(r.out, "PG EFuse is Successful")) << r.out;
  EXPECT_EQ(s.ReadBytes("efuse.bin")[kErrorByte], 0xFD);
}

// Clearing checks each voided byte itself.
TEST(EfuseFaults, AVoidingThatDoesNotTakeEndsWith60) {
  Scenario s(Board("VXG8", R"("fail_burns": [ { "pos": "0x09", "times": 20 } ])"));
  s.WriteBytes("efuse.bin", Array(8, {0x85, 0x34, 0x12}));
  auto r = s.Run("g1burn", {"/efuse", "/clrpara", "1"});
  EXPECT_EQ(r.exitCode, 60) << r.out;
  EXPECT_TRUE(Has(r.out, "\n Clear Efuse Parameters Fail, Flag = 0x1 Reg = 0x9\n PG EFuse is Failed!!!")) << r.out;
}

struct VoltageCase {
  const char* model;
  const char* edition;
  const char* cfgName;
  bool sequence;  // whether the model changes its supply voltage for the check
};

class EfuseWeakBits : public ::testing::TestWithParam<VoltageCase> {};

// Weak bits in the first record read wrong at the changed voltage: the run
// ends with 55 and the voltage flag, and the supply is back at nominal.
TEST_P(EfuseWeakBits, FoundAtTheChangedVoltage) {
  const VoltageCase& c = GetParam();
  Scenario s(Board(c.model, R"("weak_bits": { "0x09": "0x01" })"));
  s.Write(c.cfgName, Cfg("CONFIG1 = CF\n"));
  eepromtest::InProcess p(s);
  auto r = p.Run(c.edition[0] == 'f' ? 0x1 : 0x4, {"/efuse", "/w"});
  EXPECT_FALSE(p.controller().gphy().SupplyVoltageChanged());
  Bytes cells = s.ReadBytes("efuse.bin");
  if (c.sequence) {
    EXPECT_EQ(r.exitCode, 55) << r.out;
    EXPECT_TRUE(Has(r.out, "\n PG EFuse is Failed!!!")) << r.out;
    EXPECT_EQ(cells[kErrorByte] & 0x04, 0);
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVoltageSequence, EfuseWeakBits,
                         ::testing::Values(VoltageCase{"VXF7revA", "f1burn", "F7EF.cfg", true},
                                           VoltageCase{"VXF9revC", "f1burn", "F11EF.cfg", true},
                                           VoltageCase{"VXG6revC", "g1burn", "G6EF.cfg", true},
                                           VoltageCase{"VXG8", "g1burn", "G8EF.cfg", true},
                                           VoltageCase{"VXG9revA", "g1burn", "G9EF.cfg", false}),
                         [](const auto& info) { return std::string(info.param.model); });

// Each EPHY record lands in front of a stray byte, which costs a failure
// event to void; the eleventh is one too many.
TEST(EfuseFaults, MoreThanTenFailureEventsEndWith51) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = Array(0, {});
  for (unsigned k = 0; k < 11; ++k) cells[8 + 6 * k + 3] = 0x12;
  s.WriteBytes("efuse.bin", cells);
  std::string ephy = "EPHY =";
  for (unsigned r = 0; r < 11; ++r) ephy += " 0" + std::string(1, "0123456789A"[r]) + " 11 11";
  s.Write("G6EF.cfg", Cfg(ephy + "\n"));
  auto r = s.Run("g1burn", {"/efuse", "/w"});
  EXPECT_EQ(r.exitCode, 51) << r.out;
  // Pre-read, recovery and too-many-recoveries flags.
  EXPECT_EQ(s.ReadBytes("efuse.bin")[kErrorByte], 0xF4);
}

TEST(EfuseFaults, AFullArrayEndsWith52AndBurnsNothing) {
  Scenario s(Board("VXG6revC"));
  Bytes cells = FilledArray(81);  // records up to one byte before the limit
  s.WriteBytes("efuse.bin", cells);
  const std::string cfg = Cfg(kG6Cfg);
  s.Write("G6EF.cfg", cfg);
  auto r = s.Run("g1burn", {"/efuse", "/w"});
  EXPECT_EQ(r.exitCode, 52) << r.out;
  EXPECT_TRUE(Has(r.out, "\n EFuse is Full\n PG EFuse is Failed!!!")) << r.out;
  EXPECT_EQ(s.ReadBytes("efuse.bin"), cells);
  EXPECT_EQ(s.Read("G6EF.cfg"), cfg);  // the identity was not used
}

// The G7 revisions keep the configuration version in their flash: a newer
// version than this tool's, or an erased flash, is not programmed over, and
// such a run burns nothing, says so, ends with 48 and leaves the file naming
// its identity; either way the flash then holds this tool's version.
TEST(EfuseG7Version, NewerOrErasedBurnsNothingFailsAndStores1004) {
  struct Case {
    const char* name;
    int stored;  // -1: erased
    bool programs;
    const char* says;
  };
  const Case cases[] = {
      {"newer", 1005, false,
       "\n The flash holds eFuse configuration version 1005, newer than this program's 1004: nothing was burned."
       "\n PG EFuse is Failed!!!"},
      {"erased", -1, false,
       "\n The flash holds no eFuse configuration version (erased or unreadable): nothing was burned."
       "\n PG EFuse is Failed!!!"},
      {"older", 1003, true, "\n PG EFuse is Successful!!!\n NodeID = 02 C0 DE 60 00 01"}};
  const unsigned kVersionAt = 4096 + 118;  // sector 1, offset 118
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(Board("VXG7revB", "", R"("flash": { "file": "flash.bin" })"));
    Bytes flash(1 << 20, 0xFF);
    for (unsigned k = 0; k < 4096; ++k) flash[4096 + k] = static_cast<uint8_t>(k);
    if (c.stored >= 0) {
      flash[kVersionAt] = static_cast<uint8_t>(c.stored);
      flash[kVersionAt + 1] = static_cast<uint8_t>(c.stored >> 8);
    } else {
      flash[kVersionAt] = flash[kVersionAt + 1] = 0xFF;
    }
    s.WriteBytes("flash.bin", flash);
    const std::string cfg = Cfg(kG6Cfg);
    s.Write("G7EF.cfg", cfg);
    auto r = s.Run("g1burn", {"/efuse", "/w"});
    EXPECT_EQ(r.exitCode, c.programs ? 0 : 48) << r.out;
    EXPECT_TRUE(Has(r.out, c.says)) << r.out;
    Bytes cells = s.ReadBytes("efuse.bin");
    bool burned = !cells.empty() && cells != Array(0, {});
    EXPECT_EQ(burned, c.programs) << r.out;
    EXPECT_EQ(s.Read("G7EF.cfg") != cfg, c.programs) << "the file moves on only past a programmed board";
    Bytes now = s.ReadBytes("flash.bin");
    ASSERT_EQ(now.size(), flash.size());
    EXPECT_EQ(now[kVersionAt], 0xEC);
    EXPECT_EQ(now[kVersionAt + 1], 0x03);
    now[kVersionAt] = flash[kVersionAt];
    now[kVersionAt + 1] = flash[kVersionAt + 1];
    EXPECT_TRUE(now == flash);  // nothing else in the flash changed
    if (!c.programs) {
      EXPECT_FALSE(Has(r.out, "PG EFuse is Successful")) << r.out;
      EXPECT_FALSE(Has(r.out, "No Item Need To Be Modified")) << r.out;
    }
  }
}

}  // namespace
