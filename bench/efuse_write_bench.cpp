// The cost of a typical eFuse configuration write on the sample boards of
// each eFuse layout: a board's first write (every item of the sample file,
// the model's patches, the version record) and the next board of serial
// production (the changed MAC address bytes only). Each row shows the
// simulator's counts and virtual time next to the floor that the burns'
// mandated waits set.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every burn waits 5 ms after write enable before the command, then the
// part is busy for its burn time (the simulated part's 300 us).
const double kWriteEnableWaitMs = 5.0;
const double kBurnMs = 0.3;

struct Sample {
  const char* folder;
  const char* cfg;
};

const Sample kSamples[] = {
    {"g6ef", "G6EF.cfg"},  // generation 1, plain cells
    {"g8ef", "G8EF.cfg"},  // generation 2, 16+1 cells at the raised voltage
    {"g9ef", "G9EF.cfg"},  // generation 3
    {"g9bef", "G9EF.cfg"}, // generation 3 with the internal block
};

// Runs g1burn in `dir` with the arguments; its console output is dropped.
int Run(const fs::path& dir, const std::vector<std::string>& args) {
  std::string exe = std::string(ETHBURN_BIN_DIR) + "/g1burn";
  fflush(stdout);  // the child must not repeat what is still buffered
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    std::vector<char*> argv;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PrintRow(const char* board, const char* run, const nlohmann::json& stats) {
  double burns = stats.value("efuse_burns", 0.0);
  double virtualMs = stats.value("virtual_us", 0.0) / 1000.0;
  double floorMs = burns * (kWriteEnableWaitMs + kBurnMs);
  printf("%-6s %-12s %6.0f %11.0f %12.0f %11.1f %9.1f %9.1f\n", board, run, burns,
         stats.value("port_reads", 0.0), stats.value("port_writes", 0.0), virtualMs, floorMs, virtualMs - floorMs);
}

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("ethburn-bench-" + std::to_string(getpid()));
  printf("eFuse configuration write, /efuse /w on the sample boards (virtual time of the simulated hardware)\n");
  printf("floor = burns x (%.1f ms write-enable wait + %.1f ms burn)\n\n", kWriteEnableWaitMs, kBurnMs);
  printf("%-6s %-12s %6s %11s %12s %11s %9s %9s\n", "board", "run", "burns", "port reads", "port writes",
         "virtual ms", "floor ms", "above ms");
  int failures = 0;
  for (const Sample& s : kSamples) {
    fs::path dir = work / s.folder;
    fs::create_directories(dir);
    fs::path from = fs::path(ETHBURN_EXAMPLES_DIR) / s.folder;
    fs::copy_file(from / "board.json", dir / "board.json", fs::copy_options::overwrite_existing);
    fs::copy_file(from / s.cfg, dir / s.cfg, fs::copy_options::overwrite_existing);
    const char* runs[] = {"first write", "next board"};
    for (const char* run : runs) {
      int code = Run(dir, {"--programmer", "sim:board.json", "/efuse", "/w"});
      std::ifstream in(dir / "stats.json");
      nlohmann::json stats = nlohmann::json::parse(in, nullptr, false);
      if (code != 0 || stats.is_discarded()) {
        printf("%-6s %-12s failed (exit code %d)\n", s.folder, run, code);
        ++failures;
        continue;
      }
      PrintRow(s.folder, run, stats);
    }
  }
  printf("\nAbove the floor: the reads of the whole array that a run makes (at its start, for the\n"
         "read-back comparison, at the changed supply voltage, for the report), the walks of the\n"
         "record stream after each burn, and the controller's reload (at least 150 ms).\n");
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return failures == 0 ? 0 : 1;
}
