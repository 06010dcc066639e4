/*
 * Turns fuzz input into files and picks chip models; the temporary folder is made once per
 * process, so a later call with the same name overwrites the earlier file.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/temp_dir.h"

namespace fuzz {

std::string InputFile(const uint8_t* data, size_t size, const char* name) {
  static testsupport::TempDir* dir = new testsupport::TempDir;  // lives for the process
  std::string path = dir->Path(name);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  // With size 0 the write is skipped, so data may be null and the file is left empty.
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  return path;
}

void QuietConsole() {
  if (!freopen("/dev/null", "w", stdout)) abort();
}

GNIC_CHIP_TYPE ModelOf(uint8_t byte) {
  static const GNIC_CHIP_TYPE kModels[] = {VXF3, VXF8, VXG1, VXG5revA, VXG6revA, VXG6revB, VXG8, VXG9revA, VXG9revB};
  return kModels[byte % (sizeof kModels / sizeof kModels[0])];
}

GNIC_CHIP_TYPE EfuseModelOf(uint8_t byte) {
  static const GNIC_CHIP_TYPE kModels[] = {VXF8, VXG6revA, VXG6revB, VXG8, VXG9revA, VXG9revB};
  return kModels[byte % (sizeof kModels / sizeof kModels[0])];
}

}  // namespace fuzz
