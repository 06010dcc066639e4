// A test bench for the eFuse layers: a controller reduced to what they touch
// (the eFuse access and switch registers over a simulated array, the timer,
// the PHY and EPHY windows, plain registers), behind the platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/adapter.h"
#include "sim/efuse_array.h"

namespace testsupport {

class EfuseBench {
 public:
  // The model's settings come from chip identification, as in a run; the
  // array starts with `cells` (blank 0xFF beyond them).
  explicit EfuseBench(GNIC_CHIP_TYPE model, const std::vector<uint8_t>& cells = {},
                      const sim::EfuseFaults& faults = {}, ULONG pgMode = PG_MODE_EFUSE);
  // The same bench with the cells in memory, behind the cell-access layer's
  // array backend: no access register and no burn timing, for the layers
  // above where the register protocol is not what is tested (and the fuzz
  // targets). array() is not there; the rest works alike. Identification's
  // console output is captured unless told otherwise (capturing costs a file,
  // and a fuzz target makes a bench per input with its console shut).
  struct InMemory {
    bool captureIdentification = true;
  };
  EfuseBench(InMemory how, GNIC_CHIP_TYPE model, const std::vector<uint8_t>& cells = {}, ULONG pgMode = PG_MODE_EFUSE);
  ~EfuseBench();
  EfuseBench(const EfuseBench&) = delete;
  EfuseBench& operator=(const EfuseBench&) = delete;

  PMP_ADAPTER adapter() { return &adapter_; }
  sim::EfuseArray& array();  // the simulated array behind the register
  // The cells as they are now.
  std::vector<uint8_t> Cells() const;
  uint8_t Cell(unsigned pos) const;
  // n cells from `from` on.
  std::vector<uint8_t> Span(unsigned from, unsigned n) const;
  // Cells written straight into the array (no burn), e.g. to set up a stream.
  void Poke(unsigned pos, const std::vector<uint8_t>& bytes);
  uint64_t burns() const;
  // PHY and EPHY register files behind the windows.
  uint16_t& Phy(unsigned reg);
  uint16_t& Ephy(unsigned reg);

 struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  MP_ADAPTER adapter_{};
};

// The hardware-version bits of the transmit configuration register that
// identify the model.
ULONG TcrOfModel(GNIC_CHIP_TYPE model);

}  // namespace testsupport
