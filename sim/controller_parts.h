// The non-volatile parts a controller carries, wired to its registers: the
// serial EEPROM on register 0x50 (Microwire) or 0xD2 (two-wire) and behind
// VPD, the eFuse on 0xDC and the switch register, and their shares of the
// controller's autoload (the EEPROM first, then the eFuse record stream);
// on the models with a management processor the SPI flash on the SPI bit
// register 0x51 (the host's while 0x50 holds 0xC0) and the management CPU
// behind the OCP window and the management register window (0xF0, 0xD4).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/controller.h"
#include "sim/eeprom_microwire.h"
#include "sim/eeprom_twi.h"
#include "sim/efuse_array.h"
#include "sim/mgmt_cpu.h"
#include "sim/spi_flash.h"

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
  SpiFlash* flash() { return flash_.get(); }
  MgmtCpu* mgmt() { return mgmt_.get(); }
  // Whether the host holds the flash pins (register 0x50 holds 0xC0).
  bool host_owns_flash() const { return host_owns_flash_; }

  // Whether the PHY registers that set the supply voltage differ from their
  // power-up values (the eFuse's weak bits read differently then).
  bool SupplyVoltageChanged() const;

 private:
  void WireMicrowire();
  void WireTwi();
  void WireVpd();
  void WireEfuse();
  void WireFlash();
  void WireMgmt();
  // After a write of 0x50 or 0x51: the pins the flash sees now.
  void UpdateFlashPins();
  void EepromAutoload(Controller& c);
  void EfuseAutoload(Controller& c);
  // Adds what the models counted since the last call to the board's stats.
  void CountWork();

  Controller& controller_;
  std::unique_ptr<MicrowireEeprom> microwire_;
  std::unique_ptr<TwiEeprom> twi_;
  std::unique_ptr<EfuseArray> efuse_;
  std::unique_ptr<SpiFlash> flash_;
  std::unique_ptr<MgmtCpu> mgmt_;
  bool host_owns_flash_ = false;
  // What the flash had done when the stats last took it in.
  struct FlashCounts {
    uint64_t programs = 0, erases = 0, block_erases = 0, while_busy = 0, unstable_edges = 0;
  };
  FlashCounts counted_flash_;
  uint64_t counted_word_writes_ = 0;
  uint64_t counted_burns_ = 0;
  uint64_t twi_reset_until_ns_ = 0;
};

}  // namespace sim
