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
  // Accesses of width 1, 2 or 4 at any offset inside the block.
  uint32_t IoRead(uint8_t offset, int width);
  void IoWrite(uint8_t offset, int width, uint32_t value);
  // Completes every operation whose time has come.
  void Update();

  // ---- Test access.
  // What a read would return, without counting it or any read side effect.
  uint32_t PeekIo(uint8_t offset, int width);
  std::array<uint8_t, 6> Mac() const;
  uint32_t TimerCount();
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
  uint32_t StoredIo(uint8_t offset, int width) const {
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
  void SetStoredIo(uint8_t offset, int width, uint32_t value) {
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
  uint32_t ReadRegister(const IoRegister& r);
  void WriteRegister(IoRegister& r, uint32_t value, uint8_t laneMask);
  uint32_t ReadBytes(uint8_t offset, int width);
  void WriteBytes(uint8_t offset, int width, uint32_t value);
  uint8_t WritableBits(uint8_t offset) const;

  void Start(Op op, uint32_t command, uint64_t busyNs);
  void Complete(Op op);
  void OnConfigWrite(uint8_t reg, int width);

  uint64_t TimerRate() const;  // counts per microsecond now
  uint32_t RunningCount() const;
  void RebaseTimer();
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
