// The flash configuration file: the item table, the host-name and key
// values, the host-name suffix and the node-ID rewrite.
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "fuzz_support.h"
#include "platform/run_file_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string cfg = fuzz::InputFile(data, size, "G7SPI.cfg");
  RunFileScope run;  // one input is one run: its readers share one read of the file
  MP_ADAPTER a{};
  a.PgMode = PG_MODE_FLASH;
  a.FlashCfgFileName = cfg.c_str();
  InitFlashTable();
  char str[32];
  getConfigFromCfg(&a, FLASH_CFG_QUERY_HOSTNAME, str);
  getConfigFromCfg(&a, FLASH_CFG_QUERY_AESKEY, str);
  is_hostname_suffix(&a);
  if (SetFlashConfigFromCfg(&a) == 0) UpdateOOBNodeID(&a);
  return 0;
}
