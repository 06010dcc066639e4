// A three-wire (Microwire) serial EEPROM of the 93C46/93C56/93C66 family in
// x16 organisation, driven at pin level: chip select, serial clock, data in,
// data out.
//
// Behaviour of the parts:
// - Input is sampled on rising SK edges while CS is high; CS low resets the
//   command state machine. DI is taken as it stood before the edge (the part
//   needs a set-up time), and CS must already be high before the edge.
// - A command is a start bit (the first 1 clocked in), two opcode bits and the
//   address field (6 bits on the 93C46, 8 on the 93C56/66; the 93C56 ignores
//   its top address bit).
// - READ: a dummy 0 on DO once the last address bit is in, then 16 data bits,
//   most significant first, one per following rising edge; while clocking
//   goes on the part carries on into the next word (wrapping at the end).
// - WRITE (then 16 data bits), ERASE, ERAL and WRAL (then 16 data bits) start
//   their self-timed cycle when CS goes low after a complete command; a
//   command cut short by CS low does nothing. They need the write enable latch
//   (EWEN, opcode 00 with address bits 11; EWDS with 00), which powers up
//   disabled; without it they change nothing and run no cycle.
// - During the cycle the part ignores every input; with CS high, DO reads 0
//   (busy) until the cycle time has passed on the virtual clock, then 1.
// - DO is high-impedance unless the part drives it; it reads 1 (pull-up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/clock.h"
#include "sim/part_image.h"

namespace sim {

enum class MicrowireKind { k93C46, k93C56, k93C66 };

struct MicrowireKindInfo {
  MicrowireKind kind;
  const char* name;  // as in machine files: "93c46"
  unsigned words;    // 16-bit words
  unsigned address_bits;
};

const MicrowireKindInfo& MicrowireInfo(MicrowireKind kind);
// Accepts the machine-file names "93c46", "93c56", "93c66".
bool MicrowireKindFromName(const std::string& name, MicrowireKind* kind);

// Write or erase cycle time of the 5 V parts and of the low-voltage parts.
inline constexpr uint64_t kMicrowireWriteCycleNs = 2'000'000;
inline constexpr uint64_t kMicrowireLowVoltageWriteCycleNs = 6'000'000;

struct MicrowireOptions {
  uint64_t write_cycle_ns = kMicrowireWriteCycleNs;
  // Word indices whose programming does not take: the word keeps its old
  // value, the cycle still runs and is counted.
  std::vector<unsigned> fail_words;
};

class MicrowireEeprom {
 public:
  // The image holds word n at bytes 2n (low) and 2n + 1 (high); its size must
  // be twice the word count of the kind.
  MicrowireEeprom(MicrowireKind kind, const Clock& clock, PartImage& image, MicrowireOptions options = {});

  // The levels the controller drives now; call on every change.
  void SetPins(bool cs, bool sk, bool di);
  // The DO level now.
  bool DataOut() const;

  // Direct access for the controller's autoload and VPD paths. The index is
  // taken modulo the word count, as the part decodes its address. PokeWord
  // programs the word as a write would (fail_words apply; counted), without
  // the pin protocol and without a busy period.
  uint16_t PeekWord(unsigned n) const;
  void PokeWord(unsigned n, uint16_t v);
  unsigned WordCount() const { return info_.words; }
  unsigned AddressBits() const { return info_.address_bits; }
  MicrowireKind kind() const { return info_.kind; }
  uint64_t write_cycle_ns() const { return options_.write_cycle_ns; }

  // True while a write or erase cycle runs.
  bool Busy() const;
  bool write_enabled() const { return write_enabled_; }
  // Words programmed by WRITE, WRAL (every word) and PokeWord, including those
  // that failed to take. ERASE and ERAL are not counted.
  uint64_t word_writes() const { return word_writes_; }

 private:
  enum class State { kWaitStart, kCommand, kData, kRead, kDone };
  enum class Pending { kNone, kWrite, kErase, kEraseAll, kWriteAll };

  void ClockIn(bool di);
  void Decode();
  void StartCycle();
  void Program(unsigned n, uint16_t v);

  const MicrowireKindInfo& info_;
  const Clock& clock_;
  PartImage& image_;
  MicrowireOptions options_;

  bool cs_ = false;
  bool sk_ = false;
  bool di_ = false;

  State state_ = State::kWaitStart;
  unsigned bits_ = 0;  // bits of the current field received
  uint32_t shift_ = 0;
  unsigned address_ = 0;
  Pending pending_ = Pending::kNone;
  uint16_t data_ = 0;

  // READ output: word being shifted out and the position in it (-1: dummy 0).
  unsigned read_address_ = 0;
  int read_bit_ = -1;
  uint16_t read_word_ = 0;
  bool out_ = true;

  bool write_enabled_ = false;
  uint64_t busy_until_ns_ = 0;
  uint64_t word_writes_ = 0;
};

}  // namespace sim
