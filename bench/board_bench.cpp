// Times the programming flows on simulated boards against the floor the parts
// set, in the same run: for each case the edition runs on a fresh board in a
// temporary folder, and the simulator's stats give the virtual hardware time
// of the run (what it would take on a real board) and what the parts did.
// The floor is the data-sheet busy time of those part operations (write
// cycles of the EEPROM, burns of the eFuse, page programs and sector erases of
// the flash): no program can write the same content faster. The simulator's
// speed is the port accesses of the 93C66 write and verify per wall second.
//
// Prints table rows in Markdown ("| measure | ours | floor | ratio |"), the
// ratio being floor / ours: 1.00 is the floor, lower is slower than it (the
// same sense as the other benchmarks' rows, where above 1 is faster than the
// reference).
//
//   board_bench [repetitions]    (default 15; the flash case runs a third as often)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/eeprom_microwire.h"
#include "sim/eeprom_twi.h"
#include "sim/efuse_array.h"
#include "sim/spi_flash.h"

namespace fs = std::filesystem;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct Run {
  int exit = -1;
  double wall_s = 0;
  double cpu_s = 0;  // user and system time of the run
  nlohmann::json stats;
};

// Runs the edition in dir with no input and no console, as a station would.
Run RunEdition(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ETHBURN_BIN_DIR "/ethburn", "--programmer", "sim:board.json"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  Run run;
  fflush(stdout);  // the child's exit must not write our buffer again
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) {
      _exit(126);
    }
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string stats = ReadText(dir / "stats.json");
  run.stats = nlohmann::json::parse(stats, nullptr, false);
  return run;
}

uint64_t Stat(const Run& run, const char* key) {
  return run.stats.is_object() && run.stats.contains(key) && run.stats[key].is_number_unsigned()
             ? run.stats[key].get<uint64_t>()
             : 0;
}

// One case: a board, the files beside it, the command, and the floor of the
// part operations a run made (in microseconds).
struct Case {
  std::string measure;
  std::string board;                                  // machine-file text
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::vector<std::string> args;
  std::function<double(const Run&)> floorUs;
  int repetitionsDivisor = 1;
};

std::string Board(const char* model, const std::string& parts) {
  return std::string(R"({ "bridges": [ { "dev": 28, "fun": 0, "secondary": 1, "subordinate": 1 } ],)") +
         R"( "devices": [ { "bus": 1, "dev": 0, "fun": 0, "model": ")" + model + "\", " + parts +
         R"( } ], "stats": "stats.json" })";
}

std::string Example(const char* name) { return ReadText(fs::path(ETHBURN_EXAMPLES_DIR) / name); }

double MicrowireFloor(const Run& r) {
  return static_cast<double>(Stat(r, "eeprom_word_writes") * sim::kMicrowireWriteCycleNs) / 1000;
}

double TwiFloor(const Run& r) {
  // Pages of 16 bytes, one write cycle each.
  uint64_t bytes = Stat(r, "eeprom_word_writes");
  return static_cast<double>((bytes + 15) / 16 * sim::kTwiWriteCycleNs) / 1000;
}

double EfuseFloor(const Run& r) {
  return static_cast<double>(Stat(r, "efuse_burns") * sim::EfuseArrayOptions{}.burnTimeNs) / 1000;
}

const std::array<uint8_t, 3> kFlashJedec = {0xEF, 0x30, 0x14};  // the machine file's default part

double FlashFloor(const Run& r) {
  sim::SpiFlashPart part = sim::SpiFlashPartFor(kFlashJedec);
  return static_cast<double>(Stat(r, "flash_page_programs") * part.page_program_ns +
                             Stat(r, "flash_sector_erases") * part.sector_erase_ns) /
         1000;
}

// A firmware image of 1 MB for the G7 of revision F: its signature, then
// bytes that vary, so that every page must be programmed.
std::string FirmwareImage() {
  std::string image(1u << 20, '\0');
  uint32_t x = 20261222;
  for (char& c : image) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  const char signature[4] = {0x00, 'L', 'D', 'V'};
  std::copy(signature, signature + 4, image.begin());
  return image;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto eeprom = [&](const char* measure, const char* example, const char* model, const char* type,
                    std::function<double(const Run&)> floor) {
    std::string cfg = std::string(example) + ".cfg";
    std::string dir = example;
    for (char& c : dir) c = static_cast<char>(tolower(c));
    cases.push_back({measure,
                     Board(model, std::string(R"("eeprom": { "type": ")") + type + R"(", "file": "eeprom.bin" })"),
                     {{cfg, Example((dir + "/" + cfg).c_str())}},
                     {"/eeprom", "/w"},
                     floor});
  };
  eeprom("EEPROM write and verify, 93C46 (F3)", "F3", "VXF3", "93c46", MicrowireFloor);
  eeprom("EEPROM write and verify, 93C56 (G1)", "G1", "VXG1", "93c56", MicrowireFloor);
  eeprom("EEPROM write and verify, 93C66 (G5)", "G5", "VXG5revA", "93c66", MicrowireFloor);
  eeprom("EEPROM write and verify, two-wire (G9)", "G9", "VXG9revB", "twi", TwiFloor);
  cases.push_back({"eFuse configuration write (G8)",
                   Board("VXG8", R"("eeprom": { "type": "none" }, "efuse": { "file": "efuse.bin" })"),
                   {{"G8EF.cfg", Example("g8/G8.cfg")}},
                   {"/efuse", "/w"},
                   EfuseFloor});
  cases.push_back({"flash /wr of 1 MB and verify (G7 rev. F)",
                   Board("VXG7revF", R"("flash": { "file": "flash.bin" }, "mgmt": { "running": true })"),
                   {{"G7SPIC.bin", FirmwareImage()}, {"G7SPI.cfg", ReadText(fs::path(ETHBURN_FIXTURES_DIR) /
                                                                            "flash/all_keywords.cfg")}},
                   {"/flash", "/wr"},
                   FlashFloor,
                   3});
  return cases;
}

std::string Ms(double us) {
  char text[32];
  snprintf(text, sizeof text, "%.1f ms", us / 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? atoi(argv[1]) : 15;
  if (repetitions < 1) {
    fprintf(stderr, "usage: board_bench [repetitions]\n");
    return 2;
  }
  fs::path top = fs::temp_directory_path() / ("ethburn-board-bench-" + std::to_string(getpid()));
  fs::create_directories(top);
  double accessesPerSecond = 0;
  double accessesPerCpuSecond = 0;
  int accessRuns = 0;
  for (const Case& c : Cases()) {
    int n = std::max(1, repetitions / c.repetitionsDivisor);
    std::vector<double> virtualUs, floorUs, delayUs, rates, cpuRates;
    int exit = 0;
    for (int i = 0; i < n && exit == 0; ++i) {
      fs::path dir = top / "run";
      fs::remove_all(dir);
      fs::create_directories(dir);
      WriteText(dir / "board.json", c.board);
      for (const auto& [name, content] : c.files) WriteText(dir / name, content);
      Run run = RunEdition(dir, c.args);
      exit = run.exit;
      if (exit != 0) break;
      virtualUs.push_back(static_cast<double>(Stat(run, "virtual_us")));
      floorUs.push_back(c.floorUs(run));
      delayUs.push_back(static_cast<double>(Stat(run, "delay_us")));
      double accesses = static_cast<double>(Stat(run, "port_reads") + Stat(run, "port_writes"));
      rates.push_back(accesses / run.wall_s);
      if (run.cpu_s > 0) cpuRates.push_back(accesses / run.cpu_s);
    }
    if (exit != 0) {
      // A flow this build does not have yet ends with a status too.
      printf("| %s | not measured: the run ended with %d | | |\n", c.measure.c_str(), exit);
      continue;
    }
    double ours = Median(virtualUs);
    double floor = Median(floorUs);
    printf("| %s, virtual time per board (platform delays %s) | %s | %s | %.2f |\n", c.measure.c_str(),
           Ms(Median(delayUs)).c_str(), Ms(ours).c_str(), Ms(floor).c_str(), ours > 0 ? floor / ours : 0.0);
    fflush(stdout);
    if (c.measure.find("93C66") != std::string::npos) {
      accessesPerSecond = Median(rates);
      accessesPerCpuSecond = Median(cpuRates);
      accessRuns = n;
    }
  }
  if (accessRuns > 0) {
    // Per wall second, as a station sees it; per processor second too, which
    // a loaded machine does not lower.
    printf("| simulator, port accesses per wall second (93C66 write and verify, median of %d; per processor "
           "second %.1f M) | %.1f M | 50.0 M (target) | %.2f |\n",
           accessRuns, accessesPerCpuSecond / 1e6, accessesPerSecond / 1e6, accessesPerSecond / 50e6);
  }
  fs::remove_all(top);
  return 0;
}
