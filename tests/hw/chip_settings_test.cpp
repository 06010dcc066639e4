// Chip identification on the simulated controller of every model: the
// settings that the EEPROM, eFuse and flash code rely on, the file names by
// programming mode, the alternate identities and the mode checks.
#include "hw/chip_identify.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/model_table.h"
#include "support/board_bench.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardBench;

// What one identification gave: the status, and the console text that the tests compare with the
// expected messages. Most tests build a simulated board, call Identify on it and then read the
// settings left in the bench's adapter.
struct Identified {
  SHORT status;
  std::string out;
};

// Sets the three inputs that vary most and runs CheckMacVersion with the console captured. Other
// inputs, such as PgOptions, ClrPara and ShowVdlStr, are left alone, so a test sets them on the
// adapter before calling this. The mode is an input and an output: identification may change
// PgMode, so compare it afterwards with the expected mode and not with the argument.
Identified Identify(BoardBench& b, ULONG mode, ULONG editions = 0xF, Action action = ActionWriteEEPROM) {
  PMP_ADAPTER a = b.adapter();
  a->PgMode = mode;
  a->PgSuppNic = editions;
  a->PgAction = action;
  testing::internal::CaptureStdout();
  SHORT status = CheckMacVersion(a);
  return {status, testing::internal::GetCapturedStdout()};
}

// ---- What each model implies.

struct Capabilities {
  // An inclusive range of models that share one row; RowOf relies on the order of the enumerators.
  GNIC_CHIP_TYPE first, last;
  IC_VERSION family;
  UCHAR vpdReg, vpdData;
  // eFuse: access register, generation, skip bytes, switch register, lock,
  // 16+1 cells, EEPROM autoload carries eFuse data, raised voltage, internal
  // block generation, mask
  UCHAR access, ver;
  USHORT skip;
  UCHAR sw;
  bool lock, sixteen, eepAuto, volt;
  // The value 2, found on VXG9revB alone, also lowers the write limit in ByteLimitOf.
  UCHAR internal;
  bool mask;
  // PHY patch order, conventional PCI, ASF in the EEPROM, management
  // interface, two-wire EEPROM, OTP EEPROM, timer generation
  bool phyPatch, pci, asf, oob, twi, otp;
  UCHAR timer;
};

// The rows are positional, so a new field needs its column at the same place in every row; a value
// left out at the end would silently become 0. Reading the VXG8 row from the access register on:
// 0xDC, generation 2, 8 skip bytes, switch 0xF3, then lock, 16+1 cells, autoload and raised
// voltage all on, internal generation 0 and no mask.
const Capabilities kCapabilities[] = {
    {VXP1, VXP3, CHIPP1, 0x62, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {VXP4, VXP5, CHIPP1, 0x62, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {VXF1, VXF5, CHIPF1, 0x4A, 0x4C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXF6revA, VXF6revC, CHIPF1, 0xCE, 0xD0, 0xDC, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXF6revD, VXF7revC, CHIPF1, 0xCE, 0xD0, 0xDC, 1, 3, 0xF4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXF8, VXF8, CHIPF1, 0xCE, 0xD0, 0xDC, 1, 3, 0xF4, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {VXF9revC, VXF9revC, CHIPF1, 0xD2, 0xD4, 0xDC, 2, 8, 0xF3, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXG1, VXG3, CHIPG1, 0x4A, 0x4C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXG4revB, VXG4revM, CHIPG1, 0xD2, 0xD4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXG5revA, VXG5revD, CHIPG1, 0xD2, 0xD4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {VXG6revA, VXG6revD, CHIPG1, 0xCE, 0xD0, 0xDC, 1, 8, 0xF3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {VXG7revA, VXG7revF, CHIPG1, 0xCE, 0xD0, 0xDC, 1, 8, 0xD3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {VXG8, VXG8revB, CHIPG1, 0xD2, 0xD4, 0xDC, 2, 8, 0xF3, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {VXG9revA, VXG9revA, CHIPG1, 0xD2, 0xD4, 0xDC, 3, 8, 0xF3, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1},
    {VXG9revB, VXG9revB, CHIPG1, 0xD2, 0xD4, 0xDC, 3, 8, 0xF3, 1, 1, 1, 0, 2, 1, 0, 0, 0, 0, 1, 1, 1},
};

// An empty initialiser leaves all four pointers null, which is how a row says that the mode has no
// files.
struct Files {
  const char *cfg, *bak, *map, *bin;
};

// The ranges are cut by file name and so differ from those of kCapabilities: VXF6revD shares its
// files with revA to revC here but has a capability row with VXF7.
struct FileNames {
  GNIC_CHIP_TYPE first, last;
  Files eeprom;
  Files efuse;  // cfg null: no eFuse mode (the request falls back to EEPROM)
  const char* message;
};

// The VXG7 row has the same names twice because EEPROM mode is refused on that model; its first
// set is not used by the test over all models. The messages are compared as whole strings,
// including the leading line break and the model names they list.
const FileNames kFileNames[] = {
    {VXP1, VXP3, {"P1.cfg", "P1.bak", "P1X.map", "P1X.bin"}, {}, "\n This is VXP2/VXP3/VXP4"},
    {VXP4, VXP5, {"P6.cfg", "P6.bak", "P6.map", "P6.bin"}, {}, "\n This is VXP2/P3/P4"},
    {VXF1, VXF2revE, {"F2.cfg", "F2.bak", "F2.map", "F2.bin"}, {}, "\n This is VXF2"},
    {VXF3, VXF5, {"F3.cfg", "F3.bak", "F3.map", "F3.bin"}, {}, "\n This is VXF3"},
    {VXF6revA, VXF6revD, {"F6.cfg", "F6.bak", "F6.map", "F6.bin"}, {"F6EF.cfg", "F6EFuse.bak", "F6EF.map", "F6EF.bin"},
     "\n This is VXF6"},
    {VXF7revA, VXF7revC, {"F7.cfg", "F7.bak", "F7.map", "F7.bin"}, {"F7EF.cfg", "F7EFuse.bak", "F7EF.map", "F7EF.bin"},
     "\n This is VXF7"},
    {VXF8, VXF8, {"F8.cfg", "F8.bak", "F8.map", "F8.bin"}, {"F8EF.cfg", "F8EFuse.bak", "F8EF.map", "F8EF.bin"},
     "\n This is VXF8"},
    {VXF9revC, VXF9revC, {"F11.cfg", "F11.bak", "F11.map", "F11.bin"},
     {"F11EF.cfg", "F11EF.bak", "F11EF.map", "F11EF.bin"}, "\n This is VXF9"},
    {VXG1, VXG3, {"G1.cfg", "G1.bak", "G1.map", "G1.bin"}, {}, "\n This is VXG1"},
    {VXG4revB, VXG4revM, {"G4.cfg", "G4.bak", "G4.map", "G4.bin"}, {}, "\n This is VXG4"},
    {VXG5revA, VXG5revD, {"G5.cfg", "G5.bak", "G5.map", "G5.bin"}, {}, "\n This is VXG5"},
    {VXG6revA, VXG6revD, {"G6.cfg", "G6.bak", "G6.map", "G6.bin"}, {"G6EF.cfg", "G6EF.bak", "G6EF.map", "G6EF.bin"},
     "\n This is VXG6"},
    {VXG7revA, VXG7revF, {"G7EF.cfg", "G7EF.bak", "G7EF.map", "G7EF.bin"},
     {"G7EF.cfg", "G7EF.bak", "G7EF.map", "G7EF.bin"}, "\n This is VXG7"},
    {VXG8, VXG8revB, {"G8.cfg", "G8.bak", "G8.map", "G8.bin"}, {"G8EF.cfg", "G8EF.bak", "G8EF.map", "G8EF.bin"},
     "\n This is VXG8"},
    {VXG9revA, VXG9revB, {"G9.cfg", "G9.bak", "G9.map", "G9.bin"}, {"G9EF.cfg", "G9EF.bak", "G9EF.map", "G9EF.bin"},
     "\n This is VXG9"},
};

// Takes the array by reference so that its length is deduced. The first matching row wins. A model
// with no row is reported with ADD_FAILURE, which unlike ASSERT may be used in a function that
// returns a value; the first row is then returned just to have a valid reference.
template <typename Row, size_t N>
const Row& RowOf(const Row (&table)[N], int model) {
  for (const Row& row : table) {
    if (model >= row.first && model <= row.last) return row;
  }
  ADD_FAILURE() << "no row for model " << model;
  return table[0];
}

// Where the fields of the EEPROM image are expected, as offsets.
struct ImageLayout {
  USHORT nodeId, vid, did, svid, smid, sn, checksum;
};

// The range comparisons depend on the enumerator order. The last two layouts differ in the serial
// number alone: 0x4A for VXF6revA to VXF9revC and VXG4revB to VXG8revB, 0x20 for the models that
// remain.
ImageLayout LayoutOf(int model) {
  if (model >= VXG9revA) return {0x02, 0x08, 0x0A, 0x0C, 0x0E, 0x10, 0x18};
  if ((model >= VXF6revA && model <= VXF9revC) || (model >= VXG4revB && model <= VXG8revB)) {
    return {0x0E, 0x02, 0x04, 0x06, 0x08, 0x4A, 0x32};
  }
  return {0x0E, 0x02, 0x04, 0x06, 0x08, 0x20, 0x32};
}

// The rule does not rise with the eFuse generation: without an eFuse it is 1, in generation 1 it
// is 1 for just three models, in generation 2 it is 0 and in generation 3 it is 1 again.
BOOLEAN ForbidRecoveryToGphyOf(int model, UCHAR ver) {
  if (ver == 1) return model == VXF8 || model == VXG6revA || model == VXG6revB;
  return ver == 2 ? 0 : 1;
}

// The order of the checks matters: no eFuse gives 0 before anything else is asked. VXG9revA has
// internal generation 1 and so gets 0xFC, while revB gets 0xBC.
ULONG ByteLimitOf(int model, const Capabilities& c) {
  if (c.ver == 0) return 0;
  if (c.internal == 2) return 0xBC;
  return model == VXG7revF ? 0x80 : 0xFC;
}

// EXPECT_STREQ compares the text and not the pointers, and copes with a null name.
void ExpectFiles(PMP_ADAPTER a, const Files& f, const std::string& what) {
  EXPECT_STREQ(a->CfgFileName, f.cfg) << what;
  EXPECT_STREQ(a->BackupCfgFileName, f.bak) << what;
  EXPECT_STREQ(a->MapFileName, f.map) << what;
  EXPECT_STREQ(a->BinFileName, f.bin) << what;
}

// Call it after Identify on the same bench. EXPECT is used throughout, so one run lists every
// setting that is wrong, with the name telling model and mode.
void ExpectCapabilities(BoardBench& b, int model, const std::string& name) {
  PMP_ADAPTER a = b.adapter();
  const Capabilities& c = RowOf(kCapabilities, model);
  EXPECT_EQ(a->GigChipType, model) << name;
  EXPECT_EQ(a->IcVersion, c.family) << name;
  EXPECT_EQ(a->VPDReg, c.vpdReg) << name;
  EXPECT_EQ(a->VPDData, c.vpdData) << name;
  EXPECT_EQ(a->EFuseAccess, c.access) << name;
  EXPECT_EQ(a->HwSuppEfuseVer, c.ver) << name;
  EXPECT_EQ(a->EfuseSkipByte, c.skip) << name;
  EXPECT_EQ(a->EfuseSwitch, c.sw) << name;
  EXPECT_EQ(a->HwSuppEfuseLock, c.lock) << name;
  EXPECT_EQ(a->HwSupp16Plus1, c.sixteen) << name;
  EXPECT_EQ(a->HwSuppEepAutoloadEfuse, c.eepAuto) << name;
  EXPECT_EQ(a->WrEfuseIncrVolt, c.volt) << name;
  EXPECT_EQ(a->HwSuppInternalEfuseVer, c.internal) << name;
  EXPECT_EQ(a->HwSuppEfuseMask, c.mask) << name;
  // Expected to be 0 on every model, which is why the table has no column for it.
  EXPECT_EQ(a->InternalEfuseSkipByte, 0) << name;
  EXPECT_EQ(a->RequireGphyEphyPatchAtuoloadFail, c.phyPatch) << name;
  EXPECT_EQ(a->isPciChip, c.pci) << name;
  EXPECT_EQ(a->HwSuppAsfEepCfg, c.asf) << name;
  EXPECT_EQ(a->HwSuppOob, c.oob) << name;
  EXPECT_EQ(a->HwSuppTwiEEPROM, c.twi) << name;
  EXPECT_EQ(a->UseOtpEeprom, c.otp) << name;
  EXPECT_EQ(a->HwSuppTimerVer, c.timer) << name;
  EXPECT_EQ(a->ForbidRcoveryToGphy, ForbidRecoveryToGphyOf(model, c.ver)) << name;
  EXPECT_EQ(a->EfuseWrByteLimit, ByteLimitOf(model, c)) << name;
  // The controllers with an eFuse keep their memory BARs.
  const ULONG bar2 = c.ver ? b.nic().ConfigRead(0x18, 4) : 0;
  // The expected values are read back from the simulated configuration space, so they follow
  // whatever addresses the board assigned. Without an eFuse both saved values must be 0.
  const ULONG bar3 = c.ver ? b.nic().ConfigRead(0x1C, 4) : 0;
  EXPECT_EQ(a->memBar[0], bar2) << name;
  EXPECT_EQ(a->memBar[1], bar3) << name;
  const ImageLayout l = LayoutOf(model);
  EXPECT_EQ(a->EepRegNodeId, l.nodeId) << name;
  EXPECT_EQ(a->EepRegVid, l.vid) << name;
  EXPECT_EQ(a->EepRegDid, l.did) << name;
  EXPECT_EQ(a->EepRegSvid, l.svid) << name;
  EXPECT_EQ(a->EepRegSmid, l.smid) << name;
  EXPECT_EQ(a->EepRegSn, l.sn) << name;
  EXPECT_EQ(a->EepRegChecksum, l.checksum) << name;
}

const char* kFallBack = "\n This Chip does not support PG EFuse.\n Set PG Mode to EEPROM.";

// Goes through the simulator's own model list, so a model added there without a row in the tables
// here fails in RowOf. Capabilities are checked in both modes because they must not depend on the
// mode.
TEST(ChipSettings, EveryModelGetsItsSettingsAndItsFilesInEachMode) {
  for (const sim::ModelInfo* m = sim::ModelsBegin(); m != sim::ModelsEnd(); ++m) {
    const int model = m->chip_type;
    const std::string name = m->name;
    const FileNames& names = RowOf(kFileNames, model);
    const bool g7 = model >= VXG7revA && model <= VXG7revF;
    // Revision 6: the G8 revision-8 quirk is looked at separately.
    const std::string board = testsupport::OneControllerBoard(name, R"("revision": 6)");
    // VXG7 is refused in EEPROM mode, which ModesTheModelLacks covers, so it is run in eFuse mode
    // alone.
    if (!g7) {
      BoardBench b(board);
      ASSERT_TRUE(b.ok());
      Identified r = Identify(b, PG_MODE_EEPROM);
      EXPECT_EQ(r.status, 0) << name;
      EXPECT_EQ(r.out, names.message) << name;
      ExpectCapabilities(b, model, name + " in EEPROM mode");
      ExpectFiles(b.adapter(), names.eeprom, name + " in EEPROM mode");
      EXPECT_EQ(b.adapter()->PgMode, ULONG{PG_MODE_EEPROM}) << name;
    }
    // A second bench, so that nothing set by the EEPROM run can hide a setting that the eFuse run
    // fails to make.
    BoardBench b(board);
    ASSERT_TRUE(b.ok());
    Identified r = Identify(b, PG_MODE_EFUSE);
    EXPECT_EQ(r.status, 0) << name;
    ExpectCapabilities(b, model, name + " in eFuse mode");
    if (names.efuse.cfg) {
      EXPECT_EQ(r.out, names.message) << name;
      ExpectFiles(b.adapter(), names.efuse, name + " in eFuse mode");
      EXPECT_EQ(b.adapter()->PgMode, ULONG{PG_MODE_EFUSE}) << name;
    } else {
      // The request is not an error: the status stays 0, and the notice comes before the model's
      // message.
      EXPECT_EQ(r.out, std::string(kFallBack) + names.message) << name;
      ExpectFiles(b.adapter(), names.eeprom, name + " fallen back to EEPROM mode");
      // The eFuse bit is removed and none is put in its place, so the mode ends as 0 while the
      // EEPROM files are chosen.
      EXPECT_EQ(b.adapter()->PgMode, 0u) << name;
    }
    if (g7) {
      EXPECT_STREQ(b.adapter()->FlashCfgFileName, "G7SPI.cfg") << name;
      EXPECT_STREQ(b.adapter()->FlashDefFlaFileName, "G7SPI.dmp") << name;
    } else {
      EXPECT_EQ(b.adapter()->FlashBinFileName, nullptr) << name;
    }
  }
}

// revA and revB share an image name, revE and revF have their own. The node ID flag needs both
// revF and eFuse mode, so each revision is identified twice, on separate benches.
TEST(ChipSettings, G7FlashImageAndNodeIdFollowTheRevision) {
  struct Case {
    const char* model;
    const char* bin;
    BOOLEAN oobNodeIdInEfuseMode;
  };
  for (const Case& c : {Case{"VXG7revA", "G7SPI.bin", 0}, Case{"VXG7revB", "G7SPI.bin", 0},
                        Case{"VXG7revE", "G7SPIB.bin", 0}, Case{"VXG7revF", "G7SPIC.bin", 1}}) {
    BoardBench flash(testsupport::OneControllerBoard(c.model));
    ASSERT_TRUE(flash.ok());
    EXPECT_EQ(Identify(flash, PG_MODE_FLASH).status, 0) << c.model;
    EXPECT_STREQ(flash.adapter()->FlashBinFileName, c.bin) << c.model;
    // The eFuse file names are filled in on VXG7 in flash mode too.
    ExpectFiles(flash.adapter(), {"G7EF.cfg", "G7EF.bak", "G7EF.map", "G7EF.bin"}, c.model);
    EXPECT_EQ(flash.adapter()->WrOobNodeId, 0) << c.model << ": not in flash mode";
    BoardBench efuse(testsupport::OneControllerBoard(c.model));
    ASSERT_TRUE(efuse.ok());
    EXPECT_EQ(Identify(efuse, PG_MODE_EFUSE).status, 0) << c.model;
    EXPECT_EQ(efuse.adapter()->WrOobNodeId, c.oobNodeIdInEfuseMode) << c.model;
  }
}

// ---- Mode checks.

TEST(ChipSettings, ModesTheModelLacks) {
  // Status 10 means that the mode was refused. modeAfter is checked in that case as well, because
  // PgMode can change before the refusal.
  struct Case {
    const char* model;
    ULONG mode;
    Action action;
    SHORT status;
    ULONG modeAfter;
    const char* messages;  // before the model's own message
    const char* cfg;       // the configuration file chosen, when identified
  };
  // In the first row the eFuse bit is dropped with a notice, then flash is refused, so status 10
  // comes with PG_MODE_FLASH left over. Mode 0 counts as EEPROM: VXG7revB refuses it with the same
  // text as PG_MODE_EEPROM. In the VXG7revA view, flash is taken out, eFuse added and the EEPROM
  // bit kept.
  const Case kCases[] = {
      {"VXF3", PG_MODE_EFUSE | PG_MODE_FLASH, ActionWriteEEPROM, 10, PG_MODE_FLASH,
       "\n This Chip does not support PG EFuse.\n Set PG Mode to EEPROM.\n This Chip does not support Flash.",
       nullptr},
      {"VXG5revA", PG_MODE_FLASH, ActionWriteEEPROM, 10, PG_MODE_FLASH, "\n This Chip does not support Flash.",
       nullptr},
      {"VXG7revB", PG_MODE_EEPROM, ActionWriteEEPROM, 10, PG_MODE_EEPROM,
       "\n This Chip does not support PG EEPROM.\n Please Set PG Mode to EFuse or Flash.", nullptr},
      {"VXG7revB", 0, ActionDumpEEPROM, 10, 0,
       "\n This Chip does not support PG EEPROM.\n Please Set PG Mode to EFuse or Flash.", nullptr},
      // The views pick the mode the model has, silently.
      {"VXF3", PG_MODE_EFUSE | PG_MODE_FLASH, ActionViewAdapters, 0, PG_MODE_EEPROM, "", "F3.cfg"},
      {"VXP4", 0, ActionViewMACAdapters, 0, PG_MODE_EEPROM, "", "P6.cfg"},
      {"VXG7revA", PG_MODE_EEPROM | PG_MODE_FLASH, ActionViewAdapters, 0, PG_MODE_EEPROM | PG_MODE_EFUSE, "",
       "G7EF.cfg"},
      {"VXG7revF", 0, ActionViewMACAdapters, 0, PG_MODE_EFUSE, "", "G7EF.cfg"},
      // Flash mode on eFuse models is the main driver's to refuse; the files
      // are those of EEPROM mode.
      {"VXG6revA", PG_MODE_FLASH, ActionWriteEEPROM, 0, PG_MODE_FLASH, "", "G6.cfg"},
      {"VXG9revB", PG_MODE_FLASH, ActionWriteEEPROM, 0, PG_MODE_FLASH, "", "G9.cfg"},
      {"VXG8", PG_MODE_FLASH | PG_MODE_EFUSE, ActionWriteEEPROM, 0, PG_MODE_FLASH | PG_MODE_EFUSE, "", "G8EF.cfg"},
  };
  for (const Case& c : kCases) {
    BoardBench b(testsupport::OneControllerBoard(c.model));
    ASSERT_TRUE(b.ok());
    Identified r = Identify(b, c.mode, 0xF, c.action);
    EXPECT_EQ(r.status, c.status) << c.model;
    EXPECT_EQ(b.adapter()->PgMode, c.modeAfter) << c.model;
    if (c.status == 0) {
      EXPECT_EQ(r.out.substr(0, std::string(c.messages).size()), c.messages) << c.model;
      EXPECT_NE(r.out.find("\n This is VX"), std::string::npos) << c.model;
      EXPECT_STREQ(b.adapter()->CfgFileName, c.cfg) << c.model;
    } else {
      // A refused run must print nothing more, so the whole output is compared and the model's own
      // message may not appear.
      EXPECT_EQ(r.out, c.messages) << c.model;
    }
  }
}

// ---- Alternate identities and per-run settings.

TEST(ChipSettings, G6WithTheF10DeviceIdUsesTheF10Files) {
  // The chip still decodes as a G6; the device ID in the configuration space is what selects the
  // other name and files.
  BoardBench eeprom(testsupport::OneControllerBoard("VXG6revB", R"("device_id": "0xD001")"));
  ASSERT_TRUE(eeprom.ok());
  Identified r = Identify(eeprom, PG_MODE_EEPROM);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n This is VXF10");
  EXPECT_EQ(eeprom.adapter()->NicG6ChangeToF10, 1);
  ExpectFiles(eeprom.adapter(), {"F10.cfg", "F10.bak", "F10.map", "F10.bin"}, "EEPROM mode");
  BoardBench efuse(testsupport::OneControllerBoard("VXG6revB", R"("device_id": "0xD001")"));
  ASSERT_TRUE(efuse.ok());
  Identify(efuse, PG_MODE_EFUSE);
  ExpectFiles(efuse.adapter(), {"F10EF.cfg", "F10EF.bak", "F10EF.map", "F10EF.bin"}, "eFuse mode");
}

// The identity comes from a strap or from three eFuse bytes, and is looked at in EEPROM mode too.
// Each of the four boards is tried with F1 alone, G1 alone and both, which makes 12 runs.
TEST(ChipSettings, G8StrappedOrFusedAsF9IsAcceptedOnlyByTheF1Edition) {
  struct Case {
    const char* what;
    const char* keys;
    bool asF9;
  };
  const Case kCases[] = {
      {"plain G8", R"("efuse": {"file": "blank.bin"})", false},
      {"strapped by register 0xF1", R"("strap_f9": true)", true},
      {"fused: eFuse bytes 0x17-0x19", R"("efuse": {"file": "f9.bin"})", true},
      {"fused with another pattern", R"("efuse": {"file": "other.bin"})", false},
  };
  testsupport::TempDir dir;
  // The string is changed step by step and saved after each step. At 0x17..0x19 the files hold FF
  // FF FF, then 89 00 00, which is the F9 pattern, then 89 00 01, which differs in its last byte
  // and must leave the chip a G8.
  std::string fuses(256, '\xFF');
  dir.Write("blank.bin", fuses);
  fuses[0x17] = '\x89';
  fuses[0x18] = fuses[0x19] = '\0';
  dir.Write("f9.bin", fuses);
  fuses[0x19] = '\x01';
  dir.Write("other.bin", fuses);
  for (const Case& c : kCases) {
    for (ULONG editions : {ULONG{SUPP_NIC_F1}, ULONG{SUPP_NIC_G1}, ULONG{SUPP_NIC_F1 | SUPP_NIC_G1}}) {
      const std::string what = std::string(c.what) + ", editions " + std::to_string(editions);
      BoardBench b(testsupport::OneControllerBoard("VXG8", c.keys), dir.path());
      ASSERT_TRUE(b.ok());
      Identified r = Identify(b, PG_MODE_EEPROM, editions);
      PMP_ADAPTER a = b.adapter();
      EXPECT_EQ(a->NicG8ChangeToF9, c.asF9) << what;
      // An F9 needs the F1 bit and a plain G8 the G1 bit. With both bits set, either identity is
      // accepted.
      const bool accepted = editions & (c.asF9 ? SUPP_NIC_F1 : SUPP_NIC_G1);
      if (!accepted) {
        EXPECT_EQ(r.status, 9) << what;
        EXPECT_EQ(r.out, "") << what << ": the refusal is a debug print only";
        // The refusal comes after the common settings, so a status of 9 does not mean an untouched
        // adapter.
        EXPECT_EQ(a->EfuseWrByteLimit, 0xFCu) << what << ": the common settings are still made";
        continue;
      }
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.out, c.asF9 ? "\n This is VXF9" : "\n This is VXG8") << what;
      EXPECT_EQ(a->RequireEepromWriteEfusePatch, c.asF9) << what;
      // Expected for both identities, unlike the patch flag above, which goes with the F9 alone.
      EXPECT_EQ(a->RequireSwitchTwiEepromContent, 1) << what;
      if (c.asF9) {
        ExpectFiles(a, {"F9.cfg", "F9.bak", "F9.map", "F9.bin"}, what);
      } else {
        ExpectFiles(a, {"G8.cfg", "G8.bak", "G8.map", "G8.bin"}, what);
      }
    }
  }
  // In eFuse mode the F9 takes its eFuse files.
  BoardBench b(testsupport::OneControllerBoard("VXG8revB", R"("strap_f9": true)"));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(Identify(b, PG_MODE_EFUSE, SUPP_NIC_F1).status, 0);
  ExpectFiles(b.adapter(), {"F9EF.cfg", "F9EF.bak", "F9EF.map", "F9EF.bin"}, "F9 in eFuse mode");
  // The unknown-type debug print, with /vdldbg.
  BoardBench refused(testsupport::OneControllerBoard("VXG8", R"("strap_f9": true)"));
  ASSERT_TRUE(refused.ok());
  // This makes the refusal visible; without it the same status comes with no output, as the loop
  // above checks.
  refused.adapter()->ShowVdlStr = 1;
  EXPECT_EQ(Identify(refused, PG_MODE_EEPROM, SUPP_NIC_G1).out, "\n Unknow Type.");
}

// The values on both sides of 8 show that the test is for equality and not for a minimum revision.
TEST(ChipSettings, G8RevisionEightHasNoEeeAsf) {
  for (int revision : {6, 8, 9}) {
    BoardBench b(testsupport::OneControllerBoard("VXG8", R"("revision": )" + std::to_string(revision)));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(Identify(b, PG_MODE_EEPROM).status, 0);
    EXPECT_EQ(b.adapter()->NicG8NoEEEAsf, revision == 8 ? 1 : 0) << revision;
  }
}

// The flag speaks of G8, but the files and the message are those of G10, a set of its own that
// neither plain G8 nor plain G9 uses.
TEST(ChipSettings, G9StrappedAsG8UsesTheG10Files) {
  for (const char* model : {"VXG9revA", "VXG9revB"}) {
    BoardBench eeprom(testsupport::OneControllerBoard(model, R"("strap_g8": true)"));
    ASSERT_TRUE(eeprom.ok());
    Identified r = Identify(eeprom, PG_MODE_EEPROM);
    EXPECT_EQ(r.status, 0) << model;
    EXPECT_EQ(r.out, "\n This is VXG10") << model;
    EXPECT_EQ(eeprom.adapter()->NicG9ChangeToG8, 1) << model;
    ExpectFiles(eeprom.adapter(), {"G10.cfg", "G10.bak", "G10.map", "G10.bin"}, model);
    BoardBench efuse(testsupport::OneControllerBoard(model, R"("strap_g8": true)"));
    ASSERT_TRUE(efuse.ok());
    Identify(efuse, PG_MODE_EFUSE);
    ExpectFiles(efuse.adapter(), {"G10EF.cfg", "G10EF.bak", "G10EF.map", "G10EF.bin"}, model);
  }
}

// The option changes the .cfg and .bak names and leaves .map and .bin as the model has them, so
// VXP2A and VXP5 share the first two names but not the others. VXF3 is not a conventional PCI
// model and keeps all four.
TEST(ChipSettings, CardBusOptionRenamesTheConfigurationOfTheConventionalPciModels) {
  struct Case {
    const char* model;
    Files files;
  };
  const Case kCases[] = {
      {"VXP2A", {"P1cb.cfg", "P1cb.bak", "P1X.map", "P1X.bin"}},
      {"VXP5", {"P1cb.cfg", "P1cb.bak", "P6.map", "P6.bin"}},
      {"VXF3", {"F3.cfg", "F3.bak", "F3.map", "F3.bin"}},
  };
  for (const Case& c : kCases) {
    BoardBench b(testsupport::OneControllerBoard(c.model));
    ASSERT_TRUE(b.ok());
    // Set before Identify, which does not touch PgOptions, since the names are chosen during
    // identification.
    b.adapter()->PgOptions = PG_OPT_CARDBUS;
    EXPECT_EQ(Identify(b, PG_MODE_EEPROM).status, 0);
    ExpectFiles(b.adapter(), c.files, c.model);
  }
}

// The cases cover each generation in kCapabilities: none for VXF3, 1 for VXG6revA and VXF8, 2 for
// VXG8 and 3 for VXG9revA.
TEST(ChipSettings, ClearParameterIsRefusedUpToTheFirstEfuseGeneration) {
  struct Case {
    const char* model;
    ULONG mode;
    bool refused;
  };
  for (const Case& c : {Case{"VXF3", PG_MODE_EEPROM, true}, Case{"VXG6revA", PG_MODE_EFUSE, true},
                        Case{"VXF8", PG_MODE_EFUSE, true}, Case{"VXG8", PG_MODE_EFUSE, false},
                        Case{"VXG9revA", PG_MODE_EFUSE, false}}) {
    BoardBench b(testsupport::OneControllerBoard(c.model));
    ASSERT_TRUE(b.ok());
    b.adapter()->ClrPara = 0x1F;
    Identified r = Identify(b, c.mode);
    // Refusing the parameter does not fail the run: the status is 0 in every case, and the value
    // is reset to 0 with a notice.
    EXPECT_EQ(r.status, 0) << c.model;
    const std::string refusal = "\n This chip does not support \"/clrpara\".\n\n Set ClrPara form 0x1F to 0x00.\n";
    // A search is enough here because the model's message is part of the same output.
    EXPECT_EQ(r.out.find(refusal) != std::string::npos, c.refused) << c.model << r.out;
    EXPECT_EQ(b.adapter()->ClrPara, c.refused ? 0u : 0x1Fu) << c.model;
  }
}

TEST(ChipSettings, SavedBarsAreThoseOfTheSelectedController) {
  // The bridge covers buses 1 and 2, with one controller on each. Both models have an eFuse, so
  // both would have their BARs saved.
  BoardBench b(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 2}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXG6revA"}, {"bus": 2, "dev": 0, "model": "VXG8"}]})");
  ASSERT_TRUE(b.ok());
  b.Select(1);
  EXPECT_EQ(Identify(b, PG_MODE_EFUSE).status, 0);
  EXPECT_EQ(b.adapter()->GigChipType, VXG8);
  EXPECT_EQ(b.adapter()->memBar[0], b.nic(1).ConfigRead(0x18, 4));
  EXPECT_EQ(b.adapter()->memBar[1], b.nic(1).ConfigRead(0x1C, 4));
  // Shows that the two controllers have different addresses; if they were equal, the checks above
  // could not tell which one was read.
  EXPECT_NE(b.adapter()->memBar[0], b.nic(0).ConfigRead(0x18, 4));
}

// The board keeps its model but reports a register value whose version bits are in no row;
// DecodeTest has the same bits as 0x08000000. The status is 9, as for a refused edition, and the
// text appears because ShowVdlStr is set.
TEST(ChipSettings, UnknownVersionIsRefused) {
  BoardBench b(testsupport::OneControllerBoard("VXF3", R"("tcr": "0x08000700")"));
  ASSERT_TRUE(b.ok());
  b.adapter()->ShowVdlStr = 1;
  Identified r = Identify(b, PG_MODE_EEPROM);
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.out, "\n Unknow Type.");
  EXPECT_EQ(b.adapter()->GigChipType, UNKNOWN_NIC);
  EXPECT_EQ(b.adapter()->IcVersion, UNKNOWN_IC);
}

}  // namespace
