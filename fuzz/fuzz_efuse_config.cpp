// The eFuse configuration file: read into the desired item table of a model
// of each generation (the first byte picks it) and compared with the items
// of its blank array.
#include "efuse/efuse_items.h"
#include "fuzz_support.h"
#include "platform/run_file_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string cfg = fuzz::InputFile(data + 1, size - 1, "x.cfg");
  RunFileScope run;  // one input is one run: its readers share one read of the file
  PMP_ADAPTER a = fuzz::EfuseBenchFor(fuzz::EfuseModelOf(data[0])).adapter();
  a->CfgFileName = cfg.c_str();
  a->PgAction = ActionWriteEEPROM;
  InitEFuseTable(a);
  SetEFuseTableFromNic(a);
  SetEFuseTableFromCfg(a);
  ChangedItemFind(a);
  return 0;
}
