// A stand-in for hardware in unit tests that need ports to answer but no
// board behind them: writes are recorded, reads give what a test set.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/backend.h"

namespace testsupport {

struct PortWrite {
  uint16_t port;
  int width;
  uint32_t value;
};

class FakeBackend : public PlatformBackend {
 public:
  uint32_t PortIn(uint16_t port, int width) override;
  void PortOut(uint16_t port, int width, uint32_t value) override;
  uint16_t PciBiosRead(uint8_t, uint8_t, uint8_t, int) override { return 0xFFFF; }
  void PciBiosWrite(uint8_t, uint8_t, uint8_t, int, uint16_t) override {}
  void DelayMs(uint32_t ms) override { delayed_ms += ms; }
  bool BiosInt15(uint16_t) override { return true; }
  time_t Time() override { return now; }
  // Draws repeat with the fixed clock, as on a simulated board.
  bool FreshRandom(uint8_t* out, size_t n) override { return ClockSeededRandom(now, out, n); }

  std::map<uint16_t, uint32_t> reads;  // value per port; all ones otherwise
  std::vector<PortWrite> writes;
  uint64_t delayed_ms = 0;
  time_t now = 0;  // the clock: fixed, so that random draws repeat
};

// Installs a FakeBackend for the scope and gives access to it.
class ScopedFakeBackend {
 public:
  ScopedFakeBackend();
  ~ScopedFakeBackend();
  FakeBackend& operator*() { return *fake_; }
  FakeBackend* operator->() { return fake_; }

 private:
  FakeBackend* fake_;
};

}  // namespace testsupport
