// A 1 MB firmware image written and verified on a simulated G7 board with a
// 1 MB flash: wall time and simulated hardware time of each run, next to the
// floor that the part itself sets (every page program and sector erase at
// the data sheet's typical time, with nothing else).
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "sim/spi_flash.h"
#include "tools/flash_image.h"

namespace {

const std::array<uint8_t, 3> kJedec = {0xEF, 0x30, 0x14};  // W25X80A, 1 MB
const unsigned kSectors = 256;

struct Figures {
  double wallS;
  double virtualS;
  uint64_t pagePrograms;
  uint64_t sectorErases;
};

bool RunTool(const std::string& dir, const std::string& args, Figures* f) {
  std::string command = "cd '" + dir + "' && '" ETHBURN_BIN_DIR "/ethburn' --programmer sim:board.json /flash " +
                        args + " </dev/null >run.log 2>&1";
  auto start = std::chrono::steady_clock::now();
  int status = system(command.c_str());
  auto stop = std::chrono::steady_clock::now();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "flash_write_bench: /flash %s failed; see %s/run.log\n", args.c_str(), dir.c_str());
    return false;
  }
  std::ifstream in(dir + "/stats.json");
  nlohmann::json stats = nlohmann::json::parse(in, nullptr, false);
  if (stats.is_discarded()) return false;
  f->wallS = std::chrono::duration<double>(stop - start).count();
  f->virtualS = stats["virtual_us"].get<double>() / 1e6;
  f->pagePrograms = stats["flash_page_programs"].get<uint64_t>();
  f->sectorErases = stats["flash_sector_erases"].get<uint64_t>();
  return true;
}

void Report(const char* what, const Figures& f, double floorS) {
  printf("%-22s wall %7.3f s   hardware %7.3f s   floor %7.3f s   (%llu page programs, %llu sector erases)\n", what,
         f.wallS, f.virtualS, floorS, static_cast<unsigned long long>(f.pagePrograms),
         static_cast<unsigned long long>(f.sectorErases));
}

}  // namespace

int main() {
  char pattern[] = "/tmp/flash-bench.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return 1;
  std::string d = dir;
  flashimage::Spec spec;
  spec.revision = 'B';
  spec.sectors = kSectors;
  if (!flashimage::WriteFile(d + "/G7SPI.bin", spec)) return 1;
  std::ofstream(d + "/G7SPI.cfg") << "NODEID = 02 00 00 00 00 01\nIP = 10.0.0.2\n";
  std::ofstream(d + "/board.json")
      << R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}], "stats": "stats.json",
  "devices": [{"bus": 1, "dev": 0, "model": "VXG7revB", "flash": {"jedec": "EF 30 14", "file": "flash.bin"}}]})";

  sim::SpiFlashPart part = sim::SpiFlashPartFor(kJedec);
  // A full write programs every page once and erases every sector once, and
  // sector 0 a second time at the end.
  double pageS = part.page_program_ns / 1e9;
  double eraseS = part.sector_erase_ns / 1e9;
  double writeFloor = (kSectors + 1) * (16 * pageS + eraseS);

  printf("1 MB image (%u sectors) on a simulated %s, page program %.2f ms, sector erase %.0f ms\n", kSectors,
         part.name, pageS * 1e3, eraseS * 1e3);
  Figures write{};
  Figures verify{};
  bool ok = RunTool(d, "/wr", &write) && RunTool(d, "/verify", &verify);
  if (ok) {
    Report("/wr (write)", write, writeFloor);
    Report("/verify (read back)", verify, 0.0);
    printf("write + verify: wall %.3f s, hardware %.3f s, floor %.3f s\n", write.wallS + verify.wallS,
           write.virtualS + verify.virtualS, writeFloor);
  }
  std::string clean = "rm -rf '" + d + "'";
  if (system(clean.c_str()) != 0) fprintf(stderr, "flash_write_bench: %s left behind\n", d.c_str());
  return ok ? 0 : 1;
}
