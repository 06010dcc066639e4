// The machine file: what a simulated board holds, as loaded and checked.
// Every key of the format is kept here, also for parts whose models read it.
#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/model_table.h"
#include "sim/part_layout.h"

namespace sim {

enum class TimerMode { kRunning, kStopped, kZero };

struct EepromConfig {
  EepromType type = EepromType::k93C46;
  std::string file;                  // resolved path; empty: blank and not saved
  std::vector<uint32_t> fail_words;  // word indices (byte addresses on two-wire)
};

struct EfuseFailBurnConfig {
  uint8_t pos = 0;
  uint32_t times = 0;
  std::optional<uint8_t> keep;  // bits to clear that stay 1 (default: the lowest)
  uint8_t blow = 0;             // bits that clear as well
};

struct EfuseConfig {
  std::string file;
  std::vector<EfuseFailBurnConfig> fail_burns;
  std::map<uint8_t, uint8_t> weak_bits;  // position -> bits that read inverted at changed voltage
  bool flag_stuck = false;
};

struct FlashConfig {
  std::array<uint8_t, 3> jedec = {0xEF, 0x30, 0x14};
  std::string file;
  bool busy_stuck = false;
};

struct MgmtConfig {
  bool running = true;
  bool boots = true;
};

struct DeviceConfig {
  std::string key;  // "devices[n]", for messages
  uint8_t bus = 0, dev = 0, fun = 0;
  const ModelInfo* model = nullptr;  // nullptr: a plain function of class_code
  uint32_t class_code = 0;
  uint16_t vendor_id = 0xC0DE;
  uint16_t device_id = 0;
  uint16_t subsystem_vendor_id = 0;
  uint16_t subsystem_id = 0;
  uint8_t revision = 0x09;  // not 8: a G8 of revision 8 has neither EEE nor ASF

  // Controllers only.
  uint16_t io_base = 0;
  uint8_t irq = 0;
  uint32_t mem_bar2 = 0;  // configuration dwords 0x18 and 0x1C at power-up
  uint32_t mem_bar3 = 0;
  uint32_t tcr = 0;       // power-up value of register 0x40
  uint8_t config1 = 0x0F;
  bool strap_f9 = false;
  bool strap_g8 = false;
  std::array<uint8_t, 6> mac = {};
  TimerMode timer = TimerMode::kRunning;
  bool phy_regs_equal = false;
  bool vpd_stuck = false;
  EepromConfig eeprom;
  EfuseConfig efuse;  // used when the model has an eFuse
  FlashConfig flash;  // used when the model has a management processor
  MgmtConfig mgmt;
};

struct BridgeConfig {
  uint8_t dev = 0, fun = 0;
  uint8_t secondary = 0, subordinate = 0;
};

struct MachineConfig {
  std::string display_name;
  uint64_t port_access_ns = 500;
  uint64_t start_time = 1767225600;
  uint64_t power_cut_after = 0;
  uint64_t signal_after = 0;  // the operator's stop signal comes at this port access
  int signal = SIGINT;        // SIGINT, SIGTERM or SIGHUP; SIGKILL: the station is killed there
  std::vector<BridgeConfig> bridges;  // all on bus 0
  std::vector<DeviceConfig> devices;  // in file order
  std::string stats;                  // resolved path; empty: none
};

// Parses and checks a machine file. Relative paths are taken from baseDir.
// On error returns false with one line naming displayName and the key.
bool ParseMachineFile(const std::string& text, const std::string& baseDir, const std::string& displayName,
                      MachineConfig* out, std::string* error);

}  // namespace sim
