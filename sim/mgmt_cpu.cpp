// Management processor model.
#include "sim/mgmt_cpu.h"

namespace sim {

// The result is copied into MgmtOptions::signature and compared byte by byte from flash offset 0,
// so the order and length of these bytes matter.
std::vector<uint8_t> MgmtImageSignature(bool revisionA) {
  if (revisionA) return {0x01, 0x81, 0x08, 0x3C, 0x09, 0xF8, 0x00, 0x01};
  return {0x00, 'L', 'D', 'V'};
}

MgmtCpu::MgmtCpu(const Clock& clock, WordSpace& ocp, const PartImage& flash, MgmtOptions options,
                 std::function<bool()> hostOwnsFlash)
    : clock_(clock), ocp_(ocp), flash_(flash), options_(std::move(options)),
      host_owns_flash_(std::move(hostOwnsFlash)) {
  // Without running, the CPU stays in kHalted with control_ at 0, and only a write that sets the
  // reset bit followed by one that clears it starts a boot.
  if (options_.running) {
    control_ = kControlDashEnabled;
    FinishBoot();
  }
  WordSpace::Hook hook;
  hook.read = [this](uint32_t) {
    Update();
    return ocp_.Get(kStateWord);
  };
  hook.write = [this](uint32_t stored, uint8_t laneMask) {
    // A boot that finished before this write set the flag first.
    Update();
    // Bit 15 lies in byte 1, so a write without lane 1 leaves the flag alone, and no other bit is
    // taken over here.
    if (laneMask & 0x2) ocp_.Set(kStateWord, (ocp_.Get(kStateWord) & ~kFirmwareRunning) | (stored & kFirmwareRunning));
  };
  ocp_.SetHook(kStateWord, hook);
}

bool MgmtCpu::ImageValid() const {
  // Keeps the loop inside the image; an empty signature matches any flash.
  if (flash_.size() < options_.signature.size()) return false;
  for (size_t i = 0; i < options_.signature.size(); ++i) {
    if (flash_.Get(i) != options_.signature[i]) return false;
  }
  return true;
}

void MgmtCpu::FinishBoot() {
  // The image is checked when the boot ends, not when it starts, so what the host wrote to the
  // flash in between counts.
  if (options_.boots && ImageValid()) {
    state_ = State::kRunning;
    ocp_.Set(kStateWord, ocp_.Get(kStateWord) | kFirmwareRunning);
  } else {
    state_ = State::kDown;
  }
}

void MgmtCpu::Update() {
  // The boot loader cannot read the flash while the host holds it.
  if (state_ == State::kBooting && clock_.NowNs() >= boot_done_ns_ && !host_owns_flash_()) FinishBoot();
}

MgmtCpu::State MgmtCpu::state() {
  Update();
  return state_;
}

uint32_t MgmtCpu::ReadControl() {
  Update();
  return control_;
}

void MgmtCpu::WriteControl(uint32_t value) {
  // Must come before control_ changes, so that a boot already due completes under the old value.
  Update();
  bool wasReset = (control_ & kControlReset) != 0;
  control_ = value;
  bool reset = (value & kControlReset) != 0;
  // Only edges act; writing the same reset bit again neither restarts nor delays a boot.
  if (reset && !wasReset) {
    state_ = State::kReset;
    ocp_.Set(kStateWord, ocp_.Get(kStateWord) & ~kFirmwareRunning);
  } else if (!reset && wasReset) {
    state_ = State::kBooting;
    // Leaving reset at 1,000,000 ns makes the boot due at 51,000,000 ns.
    boot_done_ns_ = clock_.NowNs() + kBootNs;
  }
}

}  // namespace sim
