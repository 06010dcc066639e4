// The management (DASH) processor of the controllers that carry one, with
// its firmware as the host sees it.
//
// Behaviour:
// - Its registers are the controller's OCP register space, reached through
//   the OCP window: node ID (0x000, 0x004), key registers (0x030,
//   0x070-0x080), the host's system state (byte 0 of 0x014) and the state
//   word 0x010, whose bit 15 the firmware sets once it has come up. They are
//   plain storage otherwise.
// - The management control register 0x004 (management register window):
//   bit 3 holds the CPU in reset while it is 1; bit 8 reads 1 while the
//   system firmware has the management function switched on (so at
//   power-up when the board's management firmware runs); bit 9 is the
//   host's request to switch it on. All bits are stored as written.
// - Entering reset stops the firmware (bit 15 of 0x010 clears). Leaving it
//   starts the boot: kBootNs later the boot loader reads the image from the
//   flash, waiting first for the host to hand the flash back. The firmware
//   comes up only when flash sector 0 starts with the image signature of
//   the controller's revision and the board's firmware boots at all;
//   otherwise the CPU stays down until the next reset.
// - At power-up with the firmware running (mgmt.running) the firmware is up
//   at once if the image is valid; otherwise the CPU waits for a reset.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/clock.h"
#include "sim/part_image.h"
#include "sim/word_space.h"

namespace sim {

struct MgmtOptions {
  bool running = true;  // at power-up
  bool boots = true;    // false: the firmware never comes up
  std::vector<uint8_t> signature;  // first bytes of a valid image
};

class MgmtCpu {
 public:
  static constexpr uint64_t kBootNs = 50'000'000;
  static constexpr uint32_t kControlReset = 0x008;
  static constexpr uint32_t kControlDashEnabled = 0x100;
  static constexpr uint32_t kStateWord = 0x010;
  static constexpr uint32_t kFirmwareRunning = 0x8000;

  enum class State { kHalted, kReset, kBooting, kRunning, kDown };

  // hostOwnsFlash tells whether the host holds the flash pins now.
  MgmtCpu(const Clock& clock, WordSpace& ocp, const PartImage& flash, MgmtOptions options,
          std::function<bool()> hostOwnsFlash);

  // The management control register.
  uint32_t ReadControl();
  void WriteControl(uint32_t value);
  // Brings the CPU up to the clock; call before anything that may depend on
  // or change what the boot does (e.g. the host taking the flash).
  void Update();

  State state();
  bool ImageValid() const;

 private:
  void FinishBoot();

  const Clock& clock_;
  WordSpace& ocp_;
  const PartImage& flash_;
  MgmtOptions options_;
  std::function<bool()> host_owns_flash_;
  uint32_t control_ = 0;
  State state_ = State::kHalted;
  uint64_t boot_done_ns_ = 0;
};

// The image signature the management firmware of a revision looks for.
std::vector<uint8_t> MgmtImageSignature(bool revisionA);

}  // namespace sim
