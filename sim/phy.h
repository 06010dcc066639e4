// PHY register files behind the controller's GPHY and EPHY windows.
//
// GPHY: 32 registers of 16 bits. Register 0x1F selects the page; every other
// register (0x00-0x1E) is separate on each page. Page 0 holds the standard
// registers: 0 control (bit 15 resets page 0 and clears itself), 1 status,
// 2-3 identifier, 5, 0x0A and 0x0F status, all read-only.
// EPHY: 32 plain registers of 16 bits, no paging.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

namespace sim {

class Phy {
 public:
  enum class Kind { kGigabit, kPciExpress };
  Phy(Kind kind, bool statusReadsAsControl);

  // Software access, as through the window (register numbers 0-0x1F).
  uint16_t Read(uint8_t reg) const;
  void Write(uint8_t reg, uint16_t value);

  // Device-side access to a page's register, without write protection or side
  // effects (for autoload and tests). On the EPHY the page is ignored.
  uint16_t Get(uint16_t page, uint8_t reg) const;
  void Set(uint16_t page, uint8_t reg, uint16_t value);
  uint16_t page() const { return page_; }

  // Told of every software write that took effect (page as selected then).
  void SetWriteObserver(std::function<void(uint16_t page, uint8_t reg, uint16_t value)> observer) {
    observer_ = std::move(observer);
  }

  void PowerUp();

  // The regulator registers that set the chip's supply voltage (on the
  // gigabit PHY's pages 1, 2 and 6): is any of them off its power-up value?
  bool SupplyVoltageChanged() const;

  struct VoltageRegister {
    uint16_t page;
    uint8_t reg;
    uint16_t powerUp;
  };
  static const VoltageRegister kVoltageRegisters[3];

 private:
  using Page = std::array<uint16_t, 32>;  // GPHY: entry 0x1F unused (page_ holds it)
  const Page& PageAt(uint16_t page) const;
  bool ReadOnly(uint16_t page, uint8_t reg) const;

  Kind kind_;
  bool status_reads_as_control_;
  uint16_t page_ = 0;
  std::map<uint16_t, Page> pages_;
  std::function<void(uint16_t, uint8_t, uint16_t)> observer_;
};

}  // namespace sim
