// The simulator's virtual clock. No real time passes in the simulator: the
// clock advances by the platform delay and by a cost per port access, and
// every timer and busy period of the models runs on it.
#pragma once

#include <cstdint>

namespace sim {

class Clock {
 public:
  uint64_t NowNs() const { return now_ns_; }
  void Advance(uint64_t ns) { now_ns_ += ns; }
  void AdvanceUs(uint64_t us) { now_ns_ += us * 1000; }
  void AdvanceMs(uint64_t ms) { now_ns_ += ms * 1000000; }

 private:
  uint64_t now_ns_ = 0;
};

}  // namespace sim
