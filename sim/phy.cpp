#include "sim/phy.h"

#include "sim/regs.h"

namespace sim {

namespace {

constexpr uint16_t kResetBit = 0x8000;
constexpr uint16_t kRestartAutoNegBit = 0x0200;

// Page 0 of the gigabit PHY at power-up: auto-negotiation on, full duplex;
// status with the usual abilities; our identifier; advertised abilities.
constexpr std::array<uint16_t, 32> kGigabitPage0 = {
    0x1140, 0x7949, 0xC0DE, 0x0C11, 0x01E1, 0x0000, 0x0064, 0x2001, 0x0000, 0x0200, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x3000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};

}  // namespace

const Phy::VoltageRegister Phy::kVoltageRegisters[3] = {
    {2, 13, 0x3F20},    // core regulator trim
    {6, 0x15, 0x5606},  // regulator output level
    {1, 0x12, 0xF0B0},  // regulator step control
};

Phy::Phy(Kind kind, bool statusReadsAsControl) : kind_(kind), status_reads_as_control_(statusReadsAsControl) {
  PowerUp();
}

void Phy::PowerUp() {
  page_ = 0;
  pages_.clear();
  pages_[0] = kind_ == Kind::kGigabit ? kGigabitPage0 : Page{};
  if (kind_ == Kind::kGigabit) {
    // The regulator settings that set the chip's supply voltage.
    for (const VoltageRegister& r : kVoltageRegisters) pages_[r.page][r.reg] = r.powerUp;
  }
}

bool Phy::SupplyVoltageChanged() const {
  if (kind_ != Kind::kGigabit) return false;
  for (const VoltageRegister& r : kVoltageRegisters) {
    if (Get(r.page, r.reg) != r.powerUp) return true;
  }
  return false;
}

const Phy::Page& Phy::PageAt(uint16_t page) const {
  static const Page kBlank{};
  auto it = pages_.find(kind_ == Kind::kGigabit ? page : 0);
  return it == pages_.end() ? kBlank : it->second;
}

bool Phy::ReadOnly(uint16_t page, uint8_t reg) const {
  if (kind_ != Kind::kGigabit || page != 0) return false;
  return reg == 1 || reg == 2 || reg == 3 || reg == 5 || reg == 0x0A || reg == 0x0F;
}

uint16_t Phy::Get(uint16_t page, uint8_t reg) const {
  reg &= 0x1F;
  if (kind_ == Kind::kGigabit && reg == GPHY_PAGE_SELECT) return page_;
  return PageAt(page)[reg];
}

void Phy::Set(uint16_t page, uint8_t reg, uint16_t value) {
  reg &= 0x1F;
  if (kind_ == Kind::kGigabit && reg == GPHY_PAGE_SELECT) {
    page_ = value;
    return;
  }
  pages_[kind_ == Kind::kGigabit ? page : 0][reg] = value;
}

uint16_t Phy::Read(uint8_t reg) const {
  reg &= 0x1F;
  // The fault: the status register answers with the control register.
  if (status_reads_as_control_ && reg == 1 && page_ == 0) reg = 0;
  return Get(page_, reg);
}

void Phy::Write(uint8_t reg, uint16_t value) {
  reg &= 0x1F;
  uint16_t page = page_;
  if (kind_ == Kind::kGigabit && reg != GPHY_PAGE_SELECT) {
    if (ReadOnly(page, reg)) return;
    if (page == 0 && reg == 0) {
      if (value & kResetBit) {
        pages_[0] = kGigabitPage0;  // the standard registers return to power-up
        value = kGigabitPage0[0];
      }
      value &= static_cast<uint16_t>(~kRestartAutoNegBit);  // self-clearing
    }
  }
  Set(page, reg, value);
  if (observer_) observer_(page, reg, value);
}

}  // namespace sim
