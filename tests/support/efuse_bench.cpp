#include "support/efuse_bench.h"

#include "hw/efuse_cells.h"

#include <gtest/gtest.h>

#include <array>

#include "hw/chip_identify.h"
#include "hw/chip_models.h"
#include "platform/backend.h"
#include "sim/clock.h"
#include "sim/part_image.h"

namespace testsupport {

namespace {

const uint16_t kIoBase = 0xE000;

// Called only when HwSuppEfuseVer is nonzero. Version 3 selects Gen3; other values are told apart
// by the 16-plus-1 flag.
sim::EfuseProtocol ProtocolOf(PMP_ADAPTER a) {
  if (a->HwSuppEfuseVer == 3) return sim::EfuseProtocol::Gen3;
  return a->HwSupp16Plus1 ? sim::EfuseProtocol::Gen12SixteenPlusOne : sim::EfuseProtocol::Gen12Plain;
}

}  // namespace

// Searches the identification table backwards, from model to register value. The first matching
// row in table order wins, and 0 means that no row reaches the model.
ULONG TcrOfModel(GNIC_CHIP_TYPE model) {
  for (unsigned i = 0; i < kHwVersionTableSize; ++i) {
    const HwVersionRow& row = kHwVersionTable[i];
    for (const VersionChoice& c : row.choices) {
      if (c.model == model) {
        // For a wildcard choice 0x70 is only the fallback, kept when the eight values tried below
        // are all taken.
        USHORT ver = c.ver == VER_ANY ? 0x70 : c.ver;
        // A version value that an earlier choice of the row does not take.
        if (c.ver == VER_ANY) {
          // If the earlier choices take 0x00 and 0x10, the wildcard gets 0x20, the lowest value
          // that still falls through to it.
          for (USHORT v = 0; v <= 0x70; v += 0x10) {
            bool taken = false;
            for (const VersionChoice& d : row.choices) {
              if (d.ver == v) taken = true;
              if (d.ver == VER_ANY) break;
            }
            if (!taken) {
              ver = v;
              break;
            }
          }
        }
        // The table holds the upper half of the register: hw 0x5400 with ver 0x10 would give
        // 0x54100000.
        return static_cast<ULONG>(row.hw | ver) << 16;
      }
      // Choices listed after a wildcard cannot be reached, so the search moves on to the next row.
      if (c.ver == VER_ANY) break;
    }
  }
  return 0;
}

struct EfuseBench::Impl {
  sim::Clock clock;
  sim::PartImage cells{sim::EfuseArray::kSize};
  std::unique_ptr<sim::EfuseArray> array;
  std::unique_ptr<EFUSE_CELL_ARRAY> memory;  // the cells of an in-memory bench
  // Zero means that the model has no switch register, and its offset then behaves as a plain
  // register.
  UCHAR efuseSwitch = 0;
  std::array<uint8_t, 256> regs{};
  std::array<uint16_t, 32> phy{};
  std::array<uint16_t, 32> ephy{};
  uint32_t phyAccess = 0;
  uint32_t ephyAccess = 0;
  uint64_t timerStart = 0;

  // Counts 125 ticks per microsecond, or 8 ns each, so one 500 ns port access adds 62 or 63 ticks.
  // The 32-bit result wraps after about 34 seconds of simulated time.
  uint32_t Timer() const { return static_cast<uint32_t>((clock.NowNs() - timerStart) * 125 / 1000); }

  uint32_t PortIn(uint16_t port, int width) {
    // Each access costs simulated time, which lets a loop that polls a register reach its timeout.
    clock.Advance(500);
    if (port < kIoBase || port >= kIoBase + 0x100) return 0xFFFFFFFF;
    unsigned off = port - kIoBase;
    // The eFuse registers come before the plain ones but need the array; during the first
    // identification pass this offset still reads from regs.
    if (array && off == 0xDC) return array->ReadAccess();
    if (array && efuseSwitch && off == efuseSwitch) return array->ReadSwitch();
    if (off == 0x48) return Timer();
    if (off == 0x60) return phyAccess;
    if (off == 0x80) return ephyAccess;
    if (off == 0x74) return 0x80000000;  // extended GMAC reads complete at once
    if (off == 0x70) return 0xFFFFFFFF;
    uint32_t v = 0;
    // Bytes are joined low address first: 0x34 followed by 0x12 reads as 0x1234 at width 2. The
    // index wraps within the 256 registers.
    for (int k = width - 1; k >= 0; --k) v = (v << 8) | regs[(off + k) & 0xFF];
    return v;
  }

  // Bit 31 selects a write, bits 16 to 20 the register, and the low half carries data. Writing
  // 0x80011234 stores 0x1234 in register 1 and leaves bit 31 clear; requesting 0x00010000 then
  // latches 0x80011234. The flag thus flips at once in both directions, which is how a caller sees
  // completion.
  void Window(uint32_t value, uint32_t* access, std::array<uint16_t, 32>& file) {
    unsigned reg = (value >> 16) & 0x1F;
    if (value & 0x80000000) {
      file[reg] = static_cast<uint16_t>(value);
      *access = value & 0x7FFFFFFF;
    } else {
      *access = 0x80000000 | (value & 0x00FF0000) | file[reg];
    }
  }

  void PortOut(uint16_t port, int width, uint32_t value) {
    clock.Advance(500);
    if (port < kIoBase || port >= kIoBase + 0x100) return;
    unsigned off = port - kIoBase;
    if (array && off == 0xDC) {
      array->WriteAccess(value);
      return;
    }
    if (array && efuseSwitch && off == efuseSwitch) {
      array->WriteSwitch(static_cast<uint8_t>(value));
      return;
    }
    // The written value is ignored; a write of any value restarts the count from zero.
    if (off == 0x48) {
      timerStart = clock.NowNs();
      return;
    }
    if (off == 0x60) return Window(value, &phyAccess, phy);
    if (off == 0x80) return Window(value, &ephyAccess, ephy);
    for (int k = 0; k < width; ++k) regs[(off + k) & 0xFF] = static_cast<uint8_t>(value >> (8 * k));
  }

};

// The platform owns its backend; this one only forwards to the bench.
class Forwarder : public PlatformBackend {
 public:
  // The pointer is not owned, so the Impl must outlive the attached backend.
  explicit Forwarder(EfuseBench::Impl* impl) : impl_(impl) {}
  uint32_t PortIn(uint16_t port, int width) override { return impl_->PortIn(port, width); }
  void PortOut(uint16_t port, int width, uint32_t value) override { impl_->PortOut(port, width, value); }
  uint16_t PciBiosRead(uint8_t, uint8_t, uint8_t reg, int) override {
    return reg == 0 ? 0xC0DE : reg == 2 ? 0xD002 : 0;  // vendor and device ID
  }
  void PciBiosWrite(uint8_t, uint8_t, uint8_t, int, uint16_t) override {}
  void DelayMs(uint32_t ms) override { impl_->clock.AdvanceMs(ms); }
  bool BiosInt15(uint16_t) override { return true; }
  time_t Time() override { return 0; }

 private:
  EfuseBench::Impl* impl_;
};

// The controller's registers behind the platform and an adapter ready for
// identification.
static void Attach(EfuseBench::Impl* impl, MP_ADAPTER* adapter, GNIC_CHIP_TYPE model, ULONG pgMode) {
  impl->phy[0] = 0x1140;
  impl->phy[1] = 0x7949;
  PlatformAttachBackend(std::make_unique<Forwarder>(impl));
  adapter->ioaddr = kIoBase;
  adapter->ioBase = kIoBase | 1;
  adapter->TcrValue = TcrOfModel(model);
  adapter->PgSuppNic = 0xF;
  adapter->PgMode = pgMode;
  adapter->PgAction = ActionWriteEEPROM;
}

EfuseBench::EfuseBench(GNIC_CHIP_TYPE model, const std::vector<uint8_t>& cells, const sim::EfuseFaults& faults,
                       ULONG pgMode)
    : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  for (size_t i = 0; i < cells.size() && i < sim::EfuseArray::kSize; ++i) impl->cells.Set(i, cells[i]);
  // Identify the model as a run does; the eFuse behind it is plugged in
  // right after, once its protocol is known, so identification reads a blank
  // array unless the test gave cells.
  Attach(impl, &adapter_, model, pgMode);
  MP_ADAPTER probe = adapter_;
  // A first pass learns the eFuse protocol; the second identifies with the
  // array in place (the G8 identity reads eFuse bytes).
  testing::internal::CaptureStdout();
  CheckMacVersion(&probe);
  testing::internal::GetCapturedStdout();
  if (probe.HwSuppEfuseVer) {
    sim::EfuseArrayOptions options;
    options.hasWriteLock = probe.HwSuppEfuseLock;
    options.hasMask = probe.HwSuppEfuseMask;
    options.faults = faults;
    impl->efuseSwitch = probe.EfuseSwitch;
    impl->array = std::make_unique<sim::EfuseArray>(ProtocolOf(&probe), impl->clock, impl->cells, options);
  }
  testing::internal::CaptureStdout();
  CheckMacVersion(&adapter_);
  testing::internal::GetCapturedStdout();
}

EfuseBench::EfuseBench(InMemory how, GNIC_CHIP_TYPE model, const std::vector<uint8_t>& cells, ULONG pgMode)
    : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  impl->memory = std::make_unique<EFUSE_CELL_ARRAY>();
  EFUSE_CELL_ARRAY* memory = impl->memory.get();
  for (size_t i = 0; i < EFUSE_BYTES; ++i) memory->cells[i] = i < cells.size() ? cells[i] : 0xFF;
  memory->burns = 0;
  // The cells are there from the start: identification reads them in one pass.
  Attach(impl, &adapter_, model, pgMode);
  EfuseUseCellArray(&adapter_, memory);
  if (how.captureIdentification) testing::internal::CaptureStdout();
  CheckMacVersion(&adapter_);
  if (how.captureIdentification) testing::internal::GetCapturedStdout();
}

// The body runs before impl_ is destroyed, so the backend is detached while its pointer is still
// valid.
EfuseBench::~EfuseBench() { PlatformDetach(); }

sim::EfuseArray& EfuseBench::array() { return *impl_->array; }
std::vector<uint8_t> EfuseBench::Cells() const {
  if (impl_->memory) return std::vector<uint8_t>(impl_->memory->cells, impl_->memory->cells + EFUSE_BYTES);
  return impl_->cells.bytes();
}
uint8_t EfuseBench::Cell(unsigned pos) const {
  if (impl_->memory) return pos < EFUSE_BYTES ? impl_->memory->cells[pos] : 0xFF;
  return impl_->cells.Get(pos);
}
std::vector<uint8_t> EfuseBench::Span(unsigned from, unsigned n) const {
  const std::vector<uint8_t> cells = Cells();
  if (from > cells.size()) from = static_cast<unsigned>(cells.size());
  if (n > cells.size() - from) n = static_cast<unsigned>(cells.size() - from);
  return std::vector<uint8_t>(cells.begin() + from, cells.begin() + from + n);
}
void EfuseBench::Poke(unsigned pos, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size() && pos + i < sim::EfuseArray::kSize; ++i) {
    if (impl_->memory) {
      impl_->memory->cells[pos + i] = bytes[i];
    } else {
      impl_->cells.Set(pos + i, bytes[i]);
    }
  }
  // The cells changed without a burn: what the program read before is stale.
  EFuseDropCache(&adapter_);
}
uint64_t EfuseBench::burns() const {
  if (impl_->memory) return impl_->memory->burns;
  return impl_->array ? impl_->array->burns() : 0;
}
uint16_t& EfuseBench::Phy(unsigned reg) { return impl_->phy[reg & 31]; }
uint16_t& EfuseBench::Ephy(unsigned reg) { return impl_->ephy[reg & 31]; }

}  // namespace testsupport
