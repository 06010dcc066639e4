// The non-volatile parts a controller carries, wired to its registers: the
// serial EEPROM on register 0x50 (Microwire) or 0xD2 (two-wire) and behind
// VPD, the eFuse on 0xDC and the switch register, and their shares of the
// controller's autoload (the EEPROM first, then the eFuse record stream).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/controller.h"
#include "sim/eeprom_microwire.h"
#include "sim/eeprom_twi.h"
#include "sim/efuse_array.h"

namespace sim {

class ControllerParts {
 public:
  // Creates the models the controller's configuration names and hooks them
  // into its registers; call before the controller's power-up.
  explicit ControllerParts(Controller& controller);
  ControllerParts(const ControllerParts&) = delete;
  ControllerParts& operator=(const ControllerParts&) = delete;

  MicrowireEeprom* microwire() { return microwire_.get(); }
  TwiEeprom* twi() { return twi_.get(); }
  EfuseArray* efuse() { return efuse_.get(); }

  // Whether the PHY registers that set the supply voltage differ from their
  // power-up values (the eFuse's weak bits read differently then).
  bool SupplyVoltageChanged() const;

 private:
  void WireMicrowire();
  void WireTwi();
  void WireVpd();
  void WireEfuse();
  void EepromAutoload(Controller& c);
  void EfuseAutoload(Controller& c);
  // Adds what the models counted since the last call to the board's stats.
  void CountWork();

  Controller& controller_;
  std::unique_ptr<MicrowireEeprom> microwire_;
  std::unique_ptr<TwiEeprom> twi_;
  std::unique_ptr<EfuseArray> efuse_;
  uint64_t counted_word_writes_ = 0;
  uint64_t counted_burns_ = 0;
  uint64_t twi_reset_until_ns_ = 0;
};

}  // namespace sim
