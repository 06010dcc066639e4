// One Ethernet controller of the simulated board: its configuration space
// (with the VPD registers), its 256-byte I/O register block at BAR 0, the
// free-running timer, the indirect windows (GPHY, EPHY, OCP, extended MAC)
// and the non-volatile parts it carries.
//
// Every busy period runs on the board's virtual clock; the state is brought
// up to the clock at each access (Update), so nothing happens between
// accesses that an access could not observe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/clock.h"
#include "sim/machine_file.h"
#include "sim/part_image.h"
#include "sim/pci_bus.h"
#include "sim/phy.h"
#include "sim/regs.h"
#include "sim/stats.h"
#include "sim/word_space.h"

namespace sim {

class Controller {
 public:
  static constexpr int kIoBytes = 256;

  // Busy times of the indirect accesses and reloads.
  static constexpr uint64_t kPhyAccessNs = 30'000;     // one MDIO frame
  static constexpr uint64_t kOcpAccessNs = 20'000;
  static constexpr uint64_t kExtGmacAccessNs = 20'000;
  static constexpr uint64_t kVpdReadNs = 300'000;
  static constexpr uint64_t kVpdWriteNs = 4'000'000;   // two EEPROM word write cycles
  static constexpr uint64_t kAutoloadNs = 5'000'000;
  static constexpr uint32_t kStoppedTimerValue = 0x0001A2B3;
  static constexpr uint32_t kFixed1CValue = 0x00001F00;  // register 0x1C of the ungated timers
  static constexpr uint32_t kTimerPciExpressRate = 125;  // counts per microsecond
  static constexpr uint32_t kTimerPciRateStep = 33;      // per step of the clock multiplier

  Controller(const DeviceConfig& config, Clock* clock, Stats* stats);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Loads the parts' image files; on error a line naming the key.
  bool LoadParts(const std::string& displayName, std::string* error);
  // Power-up: register defaults, then the autoload. Called once every part
  // model is attached.
  void PowerUp();

  const DeviceConfig& config() const { return config_; }
  const ModelInfo& model() const { return *config_.model; }
  uint8_t bus() const { return config_.bus; }
  uint8_t dev() const { return config_.dev; }
  uint8_t fun() const { return config_.fun; }
  Clock& clock() { return *clock_; }
  Stats& stats() { return *stats_; }

  // ---- Bus side.
  ConfigSpace* config_space() { return &config_space_; }
  // The I/O base that BAR 0 holds now, and whether the block decodes the
  // whole access (I/O space enabled in the command register).
  uint32_t io_base() const { return config_space_.Get(0x10, 4) & 0xFFFFFF00; }
  bool DecodesPort(uint16_t port, int width) const {
    if (!(config_space_.Get(0x04, 2) & 0x1)) return false;  // I/O space disabled
    uint32_t base = io_base();
    return port >= base && uint32_t{port} + static_cast<uint32_t>(width) <= base + kIoBytes;
  }
  // Accesses of width 1, 2 or 4 at any offset inside the block. (Here, so
  // that the board's port dispatch reaches a register without a call.)
  uint32_t IoRead(uint8_t offset, int width) {
    Update();
    ++reads_[offset][width >> 1];  // widths 1, 2, 4 count in columns 0, 1, 2
    return ReadBytes(offset, width);
  }
  void IoWrite(uint8_t offset, int width, uint32_t value) {
    Update();
    WriteBytes(offset, width, value & WidthMask(width));
  }
  // Completes every operation whose time has come. Called on every access:
  // nothing can complete before the earliest busy period ends.
  void Update() {
    if (clock_->NowNs() >= next_done_ns_) CompleteDue();
  }

  // ---- Test access.
  // What a read would return, without counting it or any read side effect.
  uint32_t PeekIo(uint8_t offset, int width);
  std::array<uint8_t, 6> Mac() const;
  uint32_t TimerCount() {
    switch (timer_mode_) {
      case TimerMode::kStopped: return kStoppedTimerValue;
      case TimerMode::kZero: return 0;
      case TimerMode::kRunning: break;
    }
    return RunningCount();
  }
  TimerMode timer_mode() const { return timer_mode_; }
  void SetTimerMode(TimerMode mode) { timer_mode_ = mode; }
  Phy& gphy() { return gphy_; }
  Phy& ephy() { return ephy_; }
  WordSpace& ocp() { return ocp_; }
  WordSpace& ext_gmac() { return ext_gmac_; }
  enum class Window { kGphy, kEphy, kOcp, kExtGmac, kVpd };
  // A stuck window never completes a command: its flag never changes.
  void SetWindowStuck(Window window, bool stuck);
  // Read accesses so far that touched any byte of [offset, offset + width).
  uint64_t ReadCount(uint8_t offset, int width = 1) const;
  void ClearReadCounts();
  uint32_t ConfigRead(uint8_t reg, int width) { return config_space_.Read(reg, width); }
  void ConfigWrite(uint8_t reg, int width, uint32_t value) { config_space_.Write(reg, width, value); }
  // Configuration registers beyond the 256 bytes of the PCI header space
  // (PCI Express extended space), as the autoload sets them.
  std::array<uint8_t, 4096>& extended_config() { return extended_config_; }
  // The built-in VPD space (512 bytes) used while no EEPROM serves VPD.
  std::array<uint8_t, 512>& vpd_space() { return vpd_space_; }

  // ---- Seams for the part models.
  // A register served by a part model (0x50 Microwire pins, 0xD2 two-wire,
  // 0xDC eFuse access, the eFuse switch register, ...). The controller keeps
  // the stored value, lane by lane; the read hook turns it into what a read
  // returns, the write hook sees it after each write. On 0x50 the
  // controller's own handling (autoload, unlock) runs first.
  struct RegisterHook {
    std::function<uint32_t(uint32_t stored)> read;
    std::function<void(uint32_t stored)> write;
  };
  // False when the bytes belong to a register of another extent.
  bool RouteRegister(uint8_t offset, int size, RegisterHook hook);
  // The stored value of a register's bytes, and the device-side setter.
  // The bytes the block holds (register files of 1, 2 or 4 bytes; every
  // access goes through these, so the in-range case has no loop).
  [[gnu::always_inline]] uint32_t StoredIo(uint8_t offset, int width) const {
    if (offset + width <= kIoBytes) {
      const uint8_t* b = io_.data() + offset;
      if (width == 1) return b[0];
      if (width == 2) return b[0] | uint32_t{b[1]} << 8;
      if (width == 4) return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    uint32_t v = 0;
    for (int i = 0; i < width && offset + i < kIoBytes; ++i) v |= uint32_t{io_[offset + i]} << (8 * i);
    return v;
  }
  [[gnu::always_inline]] void SetStoredIo(uint8_t offset, int width, uint32_t value) {
    if (offset + width <= kIoBytes && (width == 1 || width == 2 || width == 4)) {
      uint8_t* b = io_.data() + offset;
      b[0] = static_cast<uint8_t>(value);
      if (width == 1) return;
      b[1] = static_cast<uint8_t>(value >> 8);
      if (width == 2) return;
      b[2] = static_cast<uint8_t>(value >> 16);
      b[3] = static_cast<uint8_t>(value >> 24);
      return;
    }
    for (int i = 0; i < width && offset + i < kIoBytes; ++i) io_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  // Where VPD accesses go: 32 bits at a VPD address (bits 0-14). Read at the
  // end of a read's busy time; written at the end of a write's.
  struct VpdStorage {
    std::function<uint32_t(uint16_t address)> read;
    std::function<void(uint16_t address, uint32_t data)> write;
  };
  void SetVpdStorage(VpdStorage storage) { vpd_storage_ = std::move(storage); }

  // The reload: ID registers from "mac", then every step in the order added
  // (the EEPROM, then the eFuse record stream).
  void AddAutoloadStep(std::function<void(Controller&)> step) { autoload_steps_.push_back(std::move(step)); }
  void Autoload();
  bool autoload_busy() const;
  // Targets of the autoload: the ID registers whatever the lock, and the
  // identifiers in configuration space.
  void LoadIdRegisters(const std::array<uint8_t, 6>& mac);
  void SetPciIds(uint16_t vendor, uint16_t device, uint16_t subsystemVendor, uint16_t subsystem);

  // The parts; nullptr where the controller has none.
  PartImage* eeprom_image() { return eeprom_.get(); }
  PartImage* efuse_image() { return efuse_.get(); }
  PartImage* flash_image() { return flash_.get(); }
  bool SaveParts(std::string* error) const;

 private:
  enum class Kind : uint8_t {
    kStorage,
    kFixed1C,
    kTimer,
    kTimerGate,
    kTimerMultiplier,
    kEepromCommand,
    kGphy,
    kEphy,
    kExtGmacCommand,
    kOcpCommand,
  };
  struct IoRegister {
    uint8_t first;
    uint8_t size;
    Kind kind;
    RegisterHook hook;
  };
  enum Op { kOpGphy, kOpEphy, kOpOcp, kOpExtGmac, kOpVpd, kOpAutoload, kOpCount };
  struct Pending {
    bool active = false;
    uint64_t done_ns = 0;
    uint32_t command = 0;
    uint32_t data = 0;  // latched with a write command
  };

  void InitConfigSpace();
  void InitIo();
  void AddRegister(uint8_t first, uint8_t size, Kind kind);
  static uint32_t WidthMask(int width) { return width >= 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1; }
  uint32_t ReadRegister(const IoRegister& r) {
    uint32_t v;
    switch (r.kind) {
      case Kind::kFixed1C: v = config_.model->timer_gated ? 0 : kFixed1CValue; break;
      case Kind::kTimer: v = TimerCount(); break;
      default: v = StoredIo(r.first, r.size); break;
    }
    if (r.hook.read) v = r.hook.read(v) & WidthMask(r.size);
    return v;
  }
  void WriteRegister(IoRegister& r, uint32_t value, uint8_t laneMask);
  uint32_t ReadBytes(uint8_t offset, int width) {
    int16_t at = register_at_[offset];
    if (at >= 0) {
      const IoRegister& r = registers_[static_cast<size_t>(at)];
      if (offset == r.first && width == r.size) return ReadRegister(r);
      if (offset + width <= r.first + r.size) return (ReadRegister(r) >> (8 * (offset - r.first))) & WidthMask(width);
    } else if (width == 1) {
      return io_[offset];
    }
    return ReadSpanning(offset, width);
  }
  // An access over bytes of more than one register: byte by byte.
  uint32_t ReadSpanning(uint8_t offset, int width);
  // A write inside one register (the whole register: all lanes) or to one
  // plain byte here; an access over several registers byte by byte.
  void WriteBytes(uint8_t offset, int width, uint32_t value) {
    int16_t at = register_at_[offset];
    if (at >= 0) {
      IoRegister& r = registers_[static_cast<size_t>(at)];
      if (offset == r.first && width == r.size) return WriteWhole(r, value);
      if (offset + width <= r.first + r.size) {
        int shift = offset - r.first;
        return WriteRegister(r, value << (8 * shift), static_cast<uint8_t>(((1u << width) - 1) << shift));
      }
    } else if (width == 1) {
      uint8_t m = WritableBits(offset);
      io_[offset] = static_cast<uint8_t>((io_[offset] & ~m) | (value & m));
      return;
    }
    WriteSpanning(offset, width, value);
  }
  // Every lane of a register: the timer's load and the stored registers
  // without the lane merge; the rest as any write.
  void WriteWhole(IoRegister& r, uint32_t value) {
    switch (r.kind) {
      case Kind::kTimer:
        timer_base_count_ = value;
        timer_base_ns_ = clock_->NowNs();
        break;
      case Kind::kTimerGate:
        RebaseTimer();
        SetStoredIo(r.first, r.size, value);
        break;
      case Kind::kStorage: SetStoredIo(r.first, r.size, value); break;
      default: return WriteRegister(r, value, static_cast<uint8_t>((1u << r.size) - 1));
    }
    if (r.hook.write) r.hook.write(StoredIo(r.first, r.size));
  }
  void WriteSpanning(uint8_t offset, int width, uint32_t value);
  uint8_t WritableBits(uint8_t offset) const {
    if (offset >= REG_IDR0 && offset < REG_IDR0 + 6) return IdUnlocked() ? 0xFF : 0x00;
    if (offset == REG_TCR + 2) return 0x0F;  // bits 20-31: hardware version
    if (offset == REG_TCR + 3) return 0x00;
    if (offset == REG_RCR) return static_cast<uint8_t>(~RCR_EEPROM_LARGE);
    return 0xFF;
  }

  void Start(Op op, uint32_t command, uint64_t busyNs);
  void CompleteDue();
  void Complete(Op op);
  void OnConfigWrite(uint8_t reg, int width);

  // Counts per microsecond now.
  uint64_t TimerRate() const {
    if (config_.model->timer_gated && StoredIo(REG_TIMER_ENABLE, 4) == 0) return 0;
    if (config_.model->pci_express) return kTimerPciExpressRate;
    return kTimerPciRateStep * ((io_[REG_TIMER_CLOCK] & 7u) + 1);
  }
  uint32_t RunningCount() const {
    uint64_t elapsed = clock_->NowNs() - timer_base_ns_;
    if (!timer_gated_ && pci_express_) return timer_base_count_ + static_cast<uint32_t>(elapsed >> 3);
    uint64_t rate = TimerRate();
    // 125 counts per microsecond is one count per 8 ns: the same value
    // without a division on the timer reads of every stall.
    if (rate == kTimerPciExpressRate) return timer_base_count_ + static_cast<uint32_t>(elapsed >> 3);
    return timer_base_count_ + static_cast<uint32_t>(elapsed * rate / 1000);
  }
  void RebaseTimer() {
    timer_base_count_ = RunningCount();
    timer_base_ns_ = clock_->NowNs();
  }
  bool IdUnlocked() const;

  DeviceConfig config_;
  Clock* clock_;
  Stats* stats_;
  ConfigSpace config_space_;
  std::array<uint8_t, kIoBytes> io_{};
  std::vector<IoRegister> registers_;
  std::array<int16_t, kIoBytes> register_at_{};
  std::array<std::array<uint64_t, 3>, kIoBytes> reads_{};  // by offset and width 1/2/4

  TimerMode timer_mode_;
  const bool timer_gated_;  // the model's, copied for the timer reads of every stall
  const bool pci_express_;
  uint64_t timer_base_ns_ = 0;
  uint32_t timer_base_count_ = 0;

  Phy gphy_;
  Phy ephy_;
  WordSpace ocp_;
  WordSpace ext_gmac_;
  std::array<Pending, kOpCount> pending_{};
  std::array<bool, kOpCount> stuck_{};
  // The earliest end of a busy period that can complete (0: look again).
  uint64_t next_done_ns_ = 0;
  std::array<uint8_t, 512> vpd_space_;
  std::array<uint8_t, 4096> extended_config_{};
  VpdStorage vpd_storage_;
  std::vector<std::function<void(Controller&)>> autoload_steps_;

  std::unique_ptr<PartImage> eeprom_;
  std::unique_ptr<PartImage> efuse_;
  std::unique_ptr<PartImage> flash_;
};

}  // namespace sim
