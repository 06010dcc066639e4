// An in-process bench on a whole simulated board: the board sits behind the
// platform layer, every delay, port write and BIOS call on the way is
// recorded, and the context is filled for one controller as the main driver
// fills it before identification.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter.h"
#include "sim/board.h"
#include "sim/controller.h"
#include "support/fake_backend.h"

namespace testsupport {

struct BiosCall {
  bool write;
  uint8_t bus, devfn, reg;
  int width;
  uint16_t value;  // written, or returned
};

class BoardBench {
 public:
  // Fails the test (and leaves ok() false) when the machine file is refused.
  // Image files named in it are looked for in baseDir.
  explicit BoardBench(const std::string& boardJson, const std::string& baseDir = "");
  ~BoardBench();
  BoardBench(const BoardBench&) = delete;
  BoardBench& operator=(const BoardBench&) = delete;

  bool ok() const { return board_ != nullptr; }
  sim::Board& board() { return *board_; }
  sim::Controller& nic(size_t index = 0) { return *board_->ControllerAt(index); }
  PMP_ADAPTER adapter() { return &adapter_; }

  // Location, I/O base, IRQ, transmit and receive configuration, device ID
  // and revision of the controller at that index, read from the board's
  // configuration space and registers (nothing recorded).
  void Select(size_t index);

  uint64_t NowNs() const { return board_->clock().NowNs(); }
  void ClearRecords();
  std::vector<uint32_t> delays;  // each platform delay, in ms
  std::vector<PortWrite> writes;
  std::vector<BiosCall> bios;
  // Port writes to one port, in order (of the given width, when not 0).
  std::vector<uint32_t> WritesTo(uint16_t port, int width = 0) const;

 private:
  std::unique_ptr<sim::Board> board_;
  MP_ADAPTER adapter_{};
};

}  // namespace testsupport
