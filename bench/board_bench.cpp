// Times the programming flows on simulated boards against the floor the parts
// and the protocols set, in the same run: for each case the edition runs on a
// fresh board in a temporary folder, and the simulator's stats give the
// virtual hardware time of the run (what it would take on a real board) and
// what the parts did. The floor is what no program that keeps the mandated
// timing can go below for the same content: the data-sheet busy time of the
// part operations (write cycles of the EEPROM, burns of the eFuse, page
// programs and sector erases of the flash) plus the waits the protocols
// mandate for each of them (the serial clock's stalls for the data bits
// written and read back, the 5 ms after each eFuse or flash write enable).
// The flash write and verify runs in both timings: the standard one against
// that floor, the data-sheet one against the part's own times and the bits
// on the wire at the simulator's port access time; then the two side by
// side, and the boards per hour they give a station. The simulator's speed
// is the port accesses of the 93C66 write and verify per wall second.
//
// Prints table rows in Markdown ("| measure | ours | floor | ratio |"), the
// ratio being floor / ours: 1.00 is the floor, lower is slower than it (the
// same sense as the other benchmarks' rows, where above 1 is faster than the
// reference). Medians over the repetitions.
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
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/eeprom_microwire.h"
#include "sim/eeprom_twi.h"
#include "sim/efuse_array.h"
#include "sim/spi_flash.h"
#include "tools/flash_image.h"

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

// The stats of several runs on one board added up (each run writes its own).
void AddStats(Run* total, const Run& run) {
  total->wall_s += run.wall_s;
  total->cpu_s += run.cpu_s;
  if (!total->stats.is_object()) total->stats = nlohmann::json::object();
  if (!run.stats.is_object()) return;
  for (auto it = run.stats.begin(); it != run.stats.end(); ++it) {
    if (!it.value().is_number_unsigned()) continue;
    uint64_t before = total->stats.contains(it.key()) ? total->stats[it.key()].get<uint64_t>() : 0;
    total->stats[it.key()] = before + it.value().get<uint64_t>();
  }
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
  std::vector<std::vector<std::string>> runs;         // measured together, one after the other
  std::function<double(const Run&)> floorUs;
  int repetitionsDivisor = 1;
  std::vector<std::vector<std::string>> before = {};  // runs that set the board up, not measured
  std::string tag = {};  // a case that the comparison rows after the table use
};

std::string Board(const char* model, const std::string& parts) {
  return std::string(R"({ "bridges": [ { "dev": 28, "fun": 0, "secondary": 1, "subordinate": 1 } ],)") +
         R"( "devices": [ { "bus": 1, "dev": 0, "fun": 0, "model": ")" + model + "\", " + parts +
         R"( } ], "stats": "stats.json" })";
}

std::string Example(const char* name) { return ReadText(fs::path(ETHBURN_EXAMPLES_DIR) / name); }

// Each bit the serial clock sends costs three 5 us stalls and each bit it
// reads two, on both kinds of EEPROM.
constexpr double kSentBitUs = 15;
constexpr double kReadBitUs = 10;

// A Microwire word write: erase/write enable (5 bits and the don't-care
// bits), write (3 bits, the address, 16 data bits), erase/write disable, then
// the write cycle; the verification reads every word back (3 bits, the
// address, then 16 bits read).
std::function<double(const Run&)> MicrowireFloor(unsigned addressBits, unsigned words) {
  unsigned dontCare = addressBits - 2;
  double writeUs = (2 * (5 + dontCare) + 3 + addressBits + 16) * kSentBitUs +
                   static_cast<double>(sim::kMicrowireWriteCycleNs) / 1000;
  double readUs = (3 + addressBits) * kSentBitUs + 16 * kReadBitUs;
  return [=](const Run& r) { return static_cast<double>(Stat(r, "eeprom_word_writes")) * writeUs + words * readUs; };
}

// Two-wire: pages of 16 bytes, one write cycle each (the 5 ms after the
// stop), the data bits of every byte written and of the 512 bytes read back.
double TwiFloor(const Run& r) {
  uint64_t bytes = Stat(r, "eeprom_word_writes");
  return static_cast<double>((bytes + 15) / 16 * sim::kTwiWriteCycleNs) / 1000 +
         static_cast<double>(bytes) * 8 * kSentBitUs + 512 * 8 * kReadBitUs;
}

// Every burn waits 5 ms after the write enable, then the part burns.
constexpr double kWriteEnableWaitUs = 5000;

double EfuseFloor(const Run& r) {
  return static_cast<double>(Stat(r, "efuse_burns")) *
         (kWriteEnableWaitUs + static_cast<double>(sim::EfuseArrayOptions{}.burnTimeNs) / 1000);
}

const std::array<uint8_t, 3> kFlashJedec = {0xEF, 0x30, 0x14};  // W25X80A, 1 MB
constexpr unsigned kFlashImageSectors = 256;

// The standard timing: every page program and sector erase at the part's
// typical time, each after a write enable and its 5 ms; the read-back has no
// mandated wait.
double FlashFloor(const Run& r) {
  sim::SpiFlashPart part = sim::SpiFlashPartFor(kFlashJedec);
  uint64_t programs = Stat(r, "flash_page_programs");
  uint64_t erases = Stat(r, "flash_sector_erases");
  return static_cast<double>(programs * part.page_program_ns + erases * part.sector_erase_ns) / 1000 +
         static_cast<double>(programs + erases) * kWriteEnableWaitUs;
}

// The data-sheet timing: the part's typical program and erase times, and the
// bits on the wire at two port accesses per bit sent and three per bit read:
// for each program or erase its write enable, its command and address (and a
// page of data), and one status poll; the verify's read of sector 0 and the
// firmware sectors, and the page that holds the eFuse version.
constexpr double kPortAccessUs = 0.5;  // the simulator's default
constexpr unsigned kVerifiedSectors = 1 + (kFlashImageSectors - 16);

double DatasheetFloor(const Run& r) {
  sim::SpiFlashPart part = sim::SpiFlashPartFor(kFlashJedec);
  uint64_t programs = Stat(r, "flash_page_programs");
  uint64_t erases = Stat(r, "flash_sector_erases");
  uint64_t blocks = Stat(r, "flash_block_erases");
  uint64_t operations = programs + erases + blocks;
  double busyUs =
      static_cast<double>(programs * part.page_program_ns + erases * part.sector_erase_ns +
                          blocks * part.block_erase_ns) / 1000;
  uint64_t readCommands = kVerifiedSectors + 1;
  uint64_t sentBytes = operations * (1 + 1) + programs * (4 + 256) + (erases + blocks) * 4 + readCommands * 4;
  uint64_t readBytes = operations + (kVerifiedSectors * 4096 + 256);
  return busyUs + kPortAccessUs * static_cast<double>(2 * sentBytes * 8 + 3 * readBytes * 8);
}

// A station's time per board beside the programming: the operator takes the
// board out and puts the next one in.
constexpr double kHandlingS = 20;

// A 1 MB firmware image of the G7 of revision B (signature, settings, key
// record, filler that makes every page programmed).
std::string FirmwareImage() {
  flashimage::Recipe recipe;
  recipe.revision = 'B';
  recipe.sectors = kFlashImageSectors;
  std::vector<uint8_t> bytes = flashimage::Build(recipe);
  return std::string(bytes.begin(), bytes.end());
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
                     {{"/eeprom", "/w"}},
                     floor});
  };
  eeprom("EEPROM write and verify, 93C46 (F3)", "F3", "VXF3", "93c46", MicrowireFloor(6, 64));
  eeprom("EEPROM write and verify, 93C56 (G1)", "G1", "VXG1", "93c56", MicrowireFloor(8, 128));
  eeprom("EEPROM write and verify, 93C66 (G5)", "G5", "VXG5revA", "93c66", MicrowireFloor(8, 256));
  eeprom("EEPROM write and verify, two-wire (G9)", "G9", "VXG9revB", "twi", TwiFloor);
  // The eFuse samples: a board's first write (every item of the file, the
  // model's patches, the version record) and the next board of serial
  // production (the changed MAC address bytes only).
  struct EfuseSample {
    const char* folder;
    const char* cfg;
    const char* what;
  };
  const EfuseSample samples[] = {{"g6ef", "G6EF.cfg", "G6 (generation 1)"},
                                 {"g8ef", "G8EF.cfg", "G8 (generation 2)"},
                                 {"g9ef", "G9EF.cfg", "G9 rev. A (generation 3)"},
                                 {"g9bef", "G9EF.cfg", "G9 rev. B (generation 3, internal block)"}};
  const std::vector<std::string> efuseWrite = {"/efuse", "/w"};
  for (const EfuseSample& e : samples) {
    std::string folder = e.folder;
    std::vector<std::pair<std::string, std::string>> files = {{e.cfg, Example((folder + "/" + e.cfg).c_str())}};
    std::string board = Example((folder + "/board.json").c_str());
    cases.push_back({std::string("eFuse configuration write, ") + e.what + ", a board's first write", board, files,
                     {efuseWrite}, EfuseFloor});
    cases.push_back({std::string("eFuse configuration write, ") + e.what + ", next board", board, files,
                     {efuseWrite}, EfuseFloor, 1, {efuseWrite}});
  }
  // The flash write with its verify in one run, in both timings.
  for (const char* timing : {"standard", "datasheet"}) {
    cases.push_back({std::string("flash write and verify of a 1 MB image, /wr --verify, ") + timing +
                         " timing (G7 rev. B, W25X80A)",
                     Board("VXG7revB", R"("flash": { "jedec": "EF 30 14", "file": "flash.bin" })"),
                     {{"G7SPI.bin", FirmwareImage()}, {"G7SPI.cfg", "NODEID = 02 00 00 00 00 01\nIP = 10.0.0.2\n"}},
                     {{"--flash-timing", timing, "--verify", "/flash", "/wr"}},
                     std::string(timing) == "standard" ? FlashFloor : DatasheetFloor,
                     3,
                     {},
                     timing});
  }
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
  bool failures = false;
  std::map<std::string, double> tagged;  // virtual time of the tagged cases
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
      for (const auto& args : c.before) {
        exit = RunEdition(dir, args).exit;
        if (exit != 0) break;
      }
      Run run;
      for (const auto& args : c.runs) {
        if (exit != 0) break;
        Run one = RunEdition(dir, args);
        exit = one.exit;
        AddStats(&run, one);
      }
      if (exit != 0) break;
      virtualUs.push_back(static_cast<double>(Stat(run, "virtual_us")));
      floorUs.push_back(c.floorUs(run));
      delayUs.push_back(static_cast<double>(Stat(run, "delay_us")));
      double accesses = static_cast<double>(Stat(run, "port_reads") + Stat(run, "port_writes"));
      rates.push_back(accesses / run.wall_s);
      if (run.cpu_s > 0) cpuRates.push_back(accesses / run.cpu_s);
    }
    if (exit != 0) {
      printf("| %s | not measured: the run ended with %d | | |\n", c.measure.c_str(), exit);
      failures = true;
      continue;
    }
    double ours = Median(virtualUs);
    double floor = Median(floorUs);
    printf("| %s, virtual time per board (platform delays %s) | %s | %s | %.2f |\n", c.measure.c_str(),
           Ms(Median(delayUs)).c_str(), Ms(ours).c_str(), Ms(floor).c_str(), ours > 0 ? floor / ours : 0.0);
    fflush(stdout);
    if (!c.tag.empty()) tagged[c.tag] = ours;
    if (c.measure.find("93C66") != std::string::npos) {
      accessesPerSecond = Median(rates);
      accessesPerCpuSecond = Median(cpuRates);
      accessRuns = n;
    }
  }
  if (tagged.count("standard") && tagged.count("datasheet") && tagged["datasheet"] > 0) {
    double standard = tagged["standard"] / 1e6;
    double datasheet = tagged["datasheet"] / 1e6;
    printf("| flash /wr --verify of 1 MB, data-sheet timing against the standard timing (goal: 2.00 or more) "
           "| %.1f s | %.1f s | %.2f |\n",
           datasheet, standard, standard / datasheet);
    printf("| flash /wr --verify of 1 MB, boards per hour with %.0f s handling per board, data-sheet against "
           "standard timing | %.0f | %.0f | %.2f |\n",
           kHandlingS, 3600 / (datasheet + kHandlingS), 3600 / (standard + kHandlingS),
           (standard + kHandlingS) / (datasheet + kHandlingS));
  }
  if (accessRuns > 0) {
    // Per wall second, as a station sees it; per processor second too, which
    // a loaded machine does not lower.
    printf("| simulator, port accesses per wall second (93C66 write and verify, median of %d; per processor "
           "second %.1f M) | %.1f M | 50.0 M (target) | %.2f |\n",
           accessRuns, accessesPerCpuSecond / 1e6, accessesPerSecond / 1e6, accessesPerSecond / 50e6);
  }
  fs::remove_all(top);
  return failures ? 1 : 0;
}
