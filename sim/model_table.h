// Per-model facts of the simulated controllers: identification bits, bus
// kind, configuration-space layout and the parts each model carries.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

enum class Family { kP, kF, kG };

struct ModelInfo {
  const char* name;          // the chip-type enumerator name used in machine files
  int chip_type;             // its numeric value
  uint32_t tcr;              // hardware version bits of register 0x40 (bits 20-31)
  bool pci_express;          // false: conventional PCI (timer clocked from the bus)
  Family family;
  uint16_t default_device_id;
  uint8_t vpd_reg;           // configuration offsets of the VPD address and data registers
  uint8_t vpd_data;
  int efuse_generation;      // 0: no eFuse; 1, 2 or 3: its access protocol
  bool efuse_16plus1;        // cells carried as 16 data bits plus one
  uint8_t efuse_switch;      // I/O offset of the eFuse switch register, 0 if none
  bool has_mgmt;             // management processor with its SPI flash
  bool timer_gated;          // timer counts only while 0x58 is non-zero; 0x1C reads 0
  bool strap_g8_capable;     // extended GMAC 0xE6 bit 0 reflects the "strapped as G8" pin
};

// nullptr for an unknown name.
const ModelInfo* FindModel(std::string_view name);

// Every model, in chip-type order (for tests and messages).
const ModelInfo* ModelsBegin();
const ModelInfo* ModelsEnd();

}  // namespace sim
