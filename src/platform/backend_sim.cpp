// The simulated board behind the platform layer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "sim/board.h"

namespace {

// Saved at exit so that an early exit() also leaves the parts' images.
sim::Board* g_exitBoard = nullptr;

// With no board registered there is nothing to save, which counts as success. That is the case
// after Finish has cleared g_exitBoard, so the exit handler then returns at once.
bool SaveBoard() {
  if (!g_exitBoard) return true;
  fflush(stdout);
  std::string error;
  bool saved = g_exitBoard->Save(&error);
  if (!saved) fprintf(stderr, "%s\n", error.c_str());
  return saved;
}

void SaveBoardAtExit() { SaveBoard(); }

class SimBackend : public PlatformBackend {
 public:
  SimBackend(sim::Board* board, bool owned) : board_(board), owned_(owned) {
    if (owned_) {
      g_exitBoard = board_;
      // The handler is registered once per process and looks up g_exitBoard when it runs, so it
      // saves the board registered last.
      static bool registered = false;
      if (!registered) {
        atexit(SaveBoardAtExit);
        registered = true;
      }
      // _Exit runs no atexit handlers and flushes no streams, so the handler does both itself
      // before it ends the process.
      board_->SetPowerCutHandler([] {
        SaveBoardAtExit();
        fflush(stdout);
        _Exit(137);
      });
    }
  }

  uint32_t PortIn(uint16_t port, int width) override { return board_->PortIn(port, width); }
  void PortOut(uint16_t port, int width, uint32_t value) override { board_->PortOut(port, width, value); }
  uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) override {
    return board_->PciBiosRead(bus, devfn, reg, width);
  }
  void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) override {
    board_->PciBiosWrite(bus, devfn, reg, width, value);
  }
  void DelayMs(uint32_t ms) override { board_->DelayMs(ms); }
  bool BiosInt15(uint16_t ax) override { return board_->BiosInt15(ax); }
  time_t Time() override { return board_->Time(); }
  // A simulated board's runs repeat: its clock seeds the generator.
  bool FreshRandom(uint8_t* out, size_t n) override { return ClockSeededRandom(Time(), out, n); }
  bool VirtualTimeUs(unsigned long long* us) override {
    *us = board_->clock().NowNs() / 1000;
    return true;
  }
  bool Finish() override {
    if (!owned_) return true;
    bool saved = SaveBoard();
    g_exitBoard = nullptr;  // saved once: the exit handler has nothing left to do
    return saved;
  }

 private:
  sim::Board* board_;
  bool owned_;
};

}  // namespace

std::unique_ptr<PlatformBackend> MakeSimBackend(sim::Board* board, bool owned) {
  return std::make_unique<SimBackend>(board, owned);
}

std::unique_ptr<PlatformBackend> LoadSimBackend(const std::string& machineFile, std::string* error) {
  std::unique_ptr<sim::Board> board = sim::Board::Load(machineFile, error);
  if (!board) return nullptr;
  // The board is released because the exit handler may need it after the backend is gone;
  // SimBackend does not delete it, even when it owns it.
  return MakeSimBackend(board.release(), true);
}
