// The fast targets' scaffolding: files in a memory-backed folder, eFuse
// cells in memory.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "platform/file_replace.h"

namespace fuzz {

namespace {

// A folder in memory (the shared-memory file system) when the system has
// one, the temporary folder otherwise; removed at the end of the process.
class MemoryFolder {
 public:
  MemoryFolder() {
    std::error_code error;
    std::string base = std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
                           ? std::string("/dev/shm")
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/ethburn-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) abort();
    path_ = name.data();
    // Nothing in this folder outlives the process: its replacements need no sync.
    SetFileReplaceSync(false);
  }
  ~MemoryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string InputFolder() {
  static MemoryFolder folder;
  return folder.path();
}

void BuildEfuseBench(std::optional<testsupport::EfuseBench>& bench, GNIC_CHIP_TYPE model,
                     const std::vector<uint8_t>& cells) {
  bench.emplace(testsupport::EfuseBench::InMemory{.captureIdentification = false}, model, cells);
}

}  // namespace fuzz
