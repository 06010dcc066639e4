// A 4 KB space of 32-bit registers reached through an indirect window: the
// management processor's register space behind the OCP window, and the
// extended MAC registers. Addresses are byte addresses; an access reaches the
// aligned word that holds them (the two low bits are ignored).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

namespace sim {

// The bits of the byte lanes set in a 4-bit lane mask (bit n = bits 8n to 8n+7).
constexpr uint32_t LaneBits(uint8_t laneMask) {
  uint32_t bits = 0;
  for (unsigned lane = 0; lane < 4; ++lane) {
    if (laneMask & (1u << lane)) bits |= 0xFFu << (8 * lane);
  }
  return bits;
}

class WordSpace {
 public:
  static constexpr uint32_t kBytes = 4096;

  // Through the window: a read returns the whole word; a write changes the
  // byte lanes whose bits are set in laneMask (bit n = bits 8n to 8n+7).
  uint32_t Read(uint32_t address);
  void Write(uint32_t address, uint32_t value, uint8_t laneMask);

  // Device side, without hooks.
  uint32_t Get(uint32_t address) const { return words_[Index(address)]; }
  void Set(uint32_t address, uint32_t value) { words_[Index(address)] = value; }

  // A word with behaviour of its own (later models: node ID, key registers,
  // state flags). The read hook gets the stored word and returns what is
  // read; the write hook runs after the lanes were stored.
  struct Hook {
    std::function<uint32_t(uint32_t stored)> read;
    std::function<void(uint32_t stored, uint8_t laneMask)> write;
  };
  void SetHook(uint32_t address, Hook hook) { hooks_[Index(address)] = std::move(hook); }

 private:
  static size_t Index(uint32_t address) { return (address & (kBytes - 1)) >> 2; }
  std::array<uint32_t, kBytes / 4> words_{};
  std::map<size_t, Hook> hooks_;
};

}  // namespace sim
