// The EEPROM configuration file: read into the image of three layouts (the
// first byte picks the layout and the options), then the serial-production
// rewrite of the file with the node ID and serial number.
#include <cstring>

#include "eeprom/config_reader.h"
#include "eeprom/node_id_update.h"
#include "fuzz_support.h"
#include "platform/run_file_cache.h"
#include "support/fake_backend.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const GNIC_CHIP_TYPE kModels[] = {VXF3, VXG6revB, VXG9revA};
  const uint8_t pick = data[0];
  const GNIC_CHIP_TYPE model = kModels[pick % 3];
  std::string cfg = fuzz::InputFile(data + 1, size - 1, "x.cfg");
  RunFileScope run;  // one input is one run: its readers share one read of the file
  // The advance replaces the backup with the file as it was, never reads it:
  // one made once serves every input.
  static const std::string bak = fuzz::InputFile(nullptr, 0, "x.bak");
  testsupport::ScopedFakeBackend hw;
  MP_ADAPTER a{};
  a.GigChipType = model;
  a.PgMode = PG_MODE_EEPROM;
  a.PgAction = (pick & 0x10) ? ActionCompareCfg : ActionWriteEEPROM;
  a.PgOptions = (pick & 0x20) ? PG_OPT_CARDBUS : 0;
  a.EepromTableSize = (pick & 0x40) ? 0x80 : 0x200;
  a.UseOtpEeprom = model == VXG9revA;
  a.HwSuppEfuseVer = model == VXG9revA ? 3 : 0;
  a.EepRegNodeId = 0x0E;
  a.EepRegSn = 0x4A;
  a.CfgFileName = cfg.c_str();
  a.BackupCfgFileName = bak.c_str();
  settable(&a);
  if (readtxt(&a) == 0) Update_P1CFG(&a);
  return 0;
}
