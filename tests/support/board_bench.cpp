/*
 * Places a recorder between the platform layer and a simulated board: a call is noted in the
 * bench's public lists and passed on to the board. The constructor attaches the recorder and fills
 * the context for controller 0, and the destructor detaches it. The context is filled from the
 * controller directly, so that leaves no records.
 */
#include "support/board_bench.h"

#include <gtest/gtest.h>

#include "platform/backend.h"

namespace testsupport {

namespace {

class RecordingBackend : public PlatformBackend {
 public:
  RecordingBackend(BoardBench* bench, std::unique_ptr<PlatformBackend> board)
      : bench_(bench), board_(std::move(board)) {}
  // Port reads pass through without a record.
  uint32_t PortIn(uint16_t port, int width) override { return board_->PortIn(port, width); }
  void PortOut(uint16_t port, int width, uint32_t value) override {
    bench_->writes.push_back({port, width, value});
    board_->PortOut(port, width, value);
  }
  uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) override {
    uint16_t value = board_->PciBiosRead(bus, devfn, reg, width);
    // A read is recorded after the call, since its value is known only then.
    bench_->bios.push_back({false, bus, devfn, reg, width, value});
    return value;
  }
  void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) override {
    bench_->bios.push_back({true, bus, devfn, reg, width, value});
    board_->PciBiosWrite(bus, devfn, reg, width, value);
  }
  void DelayMs(uint32_t ms) override {
    bench_->delays.push_back(ms);
    board_->DelayMs(ms);
  }
  bool BiosInt15(uint16_t ax) override { return board_->BiosInt15(ax); }
  time_t Time() override { return board_->Time(); }

 private:
  // Not owned: the recorder writes into the bench that attached it, so it must not be used after
  // that bench is gone.
  BoardBench* bench_;
  std::unique_ptr<PlatformBackend> board_;
};

}  // namespace

BoardBench::BoardBench(const std::string& boardJson, const std::string& baseDir) {
  std::string error;
  board_ = sim::Board::FromJson(boardJson, baseDir, "board.json", &error);
  EXPECT_NE(board_, nullptr) << error;
  if (!board_) return;
  PlatformAttachBackend(std::make_unique<RecordingBackend>(this, MakeSimBackend(board_.get(), false)));
  Select(0);
}

BoardBench::~BoardBench() {
  // The attached backend holds a plain pointer to the board. The destructor body runs before the
  // members are destroyed, so the board still exists here.
  if (board_) PlatformDetach();
}

void BoardBench::Select(size_t index) {
  sim::Controller& c = nic(index);
  adapter_.bus = c.bus();
  adapter_.dev = c.dev();
  adapter_.fun = c.fun();
  adapter_.ioBase = static_cast<USHORT>(c.ConfigRead(0x10, 4));
  // Bit 0 of an I/O base address register marks I/O space and is not part of the address: 0xE001
  // gives 0xE000.
  adapter_.ioaddr = adapter_.ioBase & 0xFFFE;
  adapter_.irq = static_cast<UCHAR>(c.ConfigRead(0x3C, 1));
  adapter_.TcrValue = c.PeekIo(0x40, 4);
  adapter_.RcrValue = c.PeekIo(0x44, 4);
  adapter_.DeviceID = static_cast<USHORT>(c.ConfigRead(0x02, 2));
  adapter_.RevisionID = static_cast<UCHAR>(c.ConfigRead(0x08, 1));
}

void BoardBench::ClearRecords() {
  delays.clear();
  writes.clear();
  bios.clear();
}

std::vector<uint32_t> BoardBench::WritesTo(uint16_t port, int width) const {
  std::vector<uint32_t> values;
  for (const PortWrite& w : writes) {
    // The port must match exactly, so a four-byte write at 0x1000 is not listed under 0x1002.
    if (w.port == port && (width == 0 || w.width == width)) values.push_back(w.value);
  }
  return values;
}

}  // namespace testsupport
