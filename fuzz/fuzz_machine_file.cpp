// The machine file of the simulated board: parsed, checked and built into a
// board (image files are looked up in an empty folder; nothing is saved).
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "sim/board.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = fuzz::InputFolder();
  std::string error;
  std::unique_ptr<sim::Board> board =
      sim::Board::FromJson(std::string(reinterpret_cast<const char*>(data), size), base, "board.json", &error);
  if (board) {
    // A file may ask for a power cut (which ends the program) or a stop
    // signal at some access; the fuzzer's own process must take neither.
    board->SetPowerCutHandler([] {});
    board->SetSignalHandler([](int) {});
    // A few accesses over what was built: configuration space of the first
    // functions and the first controller's I/O block.
    for (uint32_t dev = 0; dev < 4; ++dev) {
      board->PortOut(0xCF8, 4, 0x80000000u | (1u << 16) | (dev << 11));
      board->PortIn(0xCFC, 4);
    }
    for (uint16_t reg = 0; reg < 0x100; reg += 4) board->PortIn(static_cast<uint16_t>(0xE000 + reg), 4);
  }
  return 0;
}
