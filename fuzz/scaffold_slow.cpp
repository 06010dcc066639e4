// The slow twins' scaffolding: real files in a temporary folder on the disk,
// eFuse cells behind a simulated controller's access register.
#include "fuzz_support.h"
#include "support/temp_dir.h"

namespace fuzz {

std::string InputFolder() {
  static testsupport::TempDir folder;
  return folder.path();
}

void BuildEfuseBench(std::optional<testsupport::EfuseBench>& bench, GNIC_CHIP_TYPE model,
                     const std::vector<uint8_t>& cells) {
  bench.emplace(model, cells);
}

}  // namespace fuzz
