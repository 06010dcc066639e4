// PCI configuration: the configuration spaces of the functions, the bridges
// and plain functions on the bus, configuration mechanism #1 (ports
// 0xCF8/0xCFC) and the BIOS configuration service.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sim/machine_file.h"
#include "sim/regs.h"

namespace sim {

// One function's 256-byte configuration space. Software writes reach only
// the bits its write masks allow; the device itself sets any byte.
class ConfigSpace {
 public:
  ConfigSpace() = default;

  // Bus side (little-endian; bytes past 0xFF read all ones and take no write).
  uint32_t Read(uint8_t reg, int width);
  void Write(uint8_t reg, int width, uint32_t value);

  // Device side.
  // Every port access asks for the command register and BAR 0, so the
  // common in-range widths are read here without the byte loop.
  uint32_t Get(uint8_t reg, int width) const {
    if (reg + width <= 256) {
      const uint8_t* b = bytes_.data() + reg;
      if (width == 1) return b[0];
      if (width == 2) return b[0] | uint32_t{b[1]} << 8;
      if (width == 4) return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    return GetSlow(reg, width);
  }
  void Set(uint8_t reg, int width, uint32_t value);
  void SetWritable(uint8_t reg, int width, uint32_t mask);

  // Runs before every bus-side access (a device brings its state up to the
  // clock there) and after every bus-side write, with the bytes written.
  void SetAccessHook(std::function<void()> hook) { access_hook_ = std::move(hook); }
  void SetWriteHook(std::function<void(uint8_t reg, int width)> hook) { write_hook_ = std::move(hook); }

 private:
  uint32_t GetSlow(uint8_t reg, int width) const;

  std::array<uint8_t, 256> bytes_{};
  std::array<uint8_t, 256> writable_{};
  std::function<void()> access_hook_;
  std::function<void(uint8_t, int)> write_hook_;
};

// Header fields every function carries (type 0 or 1).
void InitHeader(ConfigSpace* space, uint16_t vendor, uint16_t device, uint32_t classCode, uint8_t revision,
                uint8_t headerType);

class PciBus {
 public:

  // Functions that a controller owns are attached; bridges and plain
  // functions are built and owned here.
  void Attach(uint8_t bus, uint8_t dev, uint8_t fun, ConfigSpace* space);
  void AddBridge(const BridgeConfig& bridge);
  void AddPlainFunction(const DeviceConfig& device);
  // Sets bit 7 of the header type on function 0 of every device that has
  // other functions. Called once everything is attached.
  void MarkMultiFunctionDevices();

  ConfigSpace* Find(uint8_t bus, uint8_t devfn) const;
  // Absent functions read all ones and ignore writes.
  uint32_t Read(uint8_t bus, uint8_t devfn, uint8_t reg, int width);
  void Write(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint32_t value);

  // Mechanism #1. Claims: a 32-bit access to 0xCF8 (the address latch), and
  // accesses inside 0xCFC-0xCFF while the latch has its enable bit set.
  bool ClaimsPort(uint16_t port, int width) const {
    if (port == PCI_CONFIG_ADDRESS_PORT) return width == 4;
    return port >= PCI_CONFIG_DATA_PORT && port + width <= PCI_CONFIG_DATA_PORT + 4 && (latch_ & 0x80000000u);
  }
  uint32_t PortIn(uint16_t port, int width);
  void PortOut(uint16_t port, int width, uint32_t value);
  uint32_t address_latch() const { return latch_; }

  // The BIOS service: byte or word; a word at an odd register is refused
  // (reads all ones, writes nothing), as the BIOS refuses it.
  uint16_t BiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width);
  void BiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value);

 private:
  static uint32_t Key(uint8_t bus, uint8_t devfn) { return (uint32_t{bus} << 8) | devfn; }
  std::map<uint32_t, ConfigSpace*> functions_;
  std::vector<std::unique_ptr<ConfigSpace>> owned_;
  uint32_t latch_ = 0;
};

}  // namespace sim
