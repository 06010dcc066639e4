// Three-wire EEPROM chip model (93C46/56/66, x16).
#include "sim/eeprom_microwire.h"

#include <algorithm>
#include <cassert>

namespace sim {

namespace {

// Advances the chip as a state machine on pin changes. SetPins turns edges into ClockIn calls,
// which gather a command for Decode and then take in data bits or shift a word out. Programming
// commands are only noted as pending; the deselect in SetPins hands them to StartCycle, which
// changes the image at once and then sets a deadline on the clock. Until that deadline Busy blocks
// clocking, so a caller must let clock time pass before its next command.
const MicrowireKindInfo kKinds[] = {
    {MicrowireKind::k93C46, "93c46", 64, 6},
    {MicrowireKind::k93C56, "93c56", 128, 8},
    {MicrowireKind::k93C66, "93c66", 256, 8},
};

// Opcodes after the start bit.
constexpr unsigned kOpExtended = 0;  // the top two address bits select EWDS/WRAL/ERAL/EWEN
constexpr unsigned kOpWrite = 1;
constexpr unsigned kOpRead = 2;
constexpr unsigned kOpErase = 3;
constexpr unsigned kExtEwds = 0;
constexpr unsigned kExtWral = 1;
constexpr unsigned kExtEral = 2;
constexpr unsigned kExtEwen = 3;

}  // namespace

// The reference points into the static table, which lets the constructor keep it for the life of
// the chip.
const MicrowireKindInfo& MicrowireInfo(MicrowireKind kind) {
  for (const MicrowireKindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds[0];
}

// An unknown name leaves *kind untouched, so the caller must check the result first.
bool MicrowireKindFromName(const std::string& name, MicrowireKind* kind) {
  for (const MicrowireKindInfo& info : kKinds) {
    if (name == info.name) {
      *kind = info.kind;
      return true;
    }
  }
  return false;
}

MicrowireEeprom::MicrowireEeprom(MicrowireKind kind, const Clock& clock, PartImage& image, MicrowireOptions options)
    : info_(MicrowireInfo(kind)), clock_(clock), image_(image), options_(std::move(options)) {
  assert(image_.size() == 2 * size_t{info_.words});
}

bool MicrowireEeprom::Busy() const { return clock_.NowNs() < busy_until_ns_; }

void MicrowireEeprom::SetPins(bool cs, bool sk, bool di) {
  const bool csBefore = cs_;
  const bool skRising = sk && !sk_;
  const bool diBefore = di_;
  cs_ = cs;
  sk_ = sk;
  di_ = di;

  // Uses state_ and pending_ before they are reset below; clearing them first would lose the
  // command.
  if (csBefore && !cs) {
    // Deselect: a complete program or erase command starts its cycle now.
    if (pending_ != Pending::kNone && write_enabled_ && !Busy()) StartCycle();
    pending_ = Pending::kNone;
    state_ = State::kWaitStart;
    out_ = true;
    return;
  }
  if (!csBefore && cs) {
    state_ = State::kWaitStart;
    pending_ = Pending::kNone;
    out_ = true;
    return;  // an edge together with the select misses the set-up time
  }
  if (cs && skRising && !Busy()) ClockIn(diBefore);
}

void MicrowireEeprom::ClockIn(bool di) {
  switch (state_) {
    case State::kWaitStart:
      if (di) {
        state_ = State::kCommand;
        bits_ = 0;
        shift_ = 0;
      }
      return;
    case State::kCommand:
      shift_ = (shift_ << 1) | (di ? 1u : 0u);
      // On a 93C46 the field is 2 + 6 = 8 bits: 10 000101 gives shift_ 0x85, which Decode splits
      // into opcode 2 (read) and address 5.
      if (++bits_ == 2 + info_.address_bits) Decode();
      return;
    case State::kData:
      data_ = static_cast<uint16_t>((data_ << 1) | (di ? 1u : 0u));
      if (++bits_ == 16) state_ = State::kDone;
      return;
    case State::kRead:
      // The first edge after Decode moves read_bit_ from -1 to 0, which loads the word and puts
      // out bit 15. The seventeenth edge goes straight on to bit 15 of the next word.
      if (++read_bit_ == 16) {
        read_address_ = (read_address_ + 1) % info_.words;
        read_bit_ = 0;
      }
      if (read_bit_ == 0) read_word_ = PeekWord(read_address_);
      out_ = ((read_word_ >> (15 - read_bit_)) & 1) != 0;
      return;
    case State::kDone:
      return;  // clocks after a complete command are ignored
  }
}

void MicrowireEeprom::Decode() {
  const unsigned addressMask = (1u << info_.address_bits) - 1;
  const unsigned opcode = (shift_ >> info_.address_bits) & 3;
  address_ = shift_ & addressMask;
  const unsigned word = address_ % info_.words;  // the 93C56 ignores its top address bit
  // The default for commands that need no more bits; the read and the two writes override it
  // below.
  state_ = State::kDone;
  switch (opcode) {
    case kOpRead:
      state_ = State::kRead;
      read_address_ = word;
      read_bit_ = -1;
      out_ = false;  // the dummy 0
      break;
    case kOpWrite:
      state_ = State::kData;
      bits_ = 0;
      data_ = 0;
      pending_ = Pending::kWrite;
      break;
    case kOpErase:
      pending_ = Pending::kErase;
      break;
    case kOpExtended:
      switch (address_ >> (info_.address_bits - 2)) {
        case kExtEwen:
          // Takes effect as soon as the last address bit is in, without waiting for CS to fall.
          write_enabled_ = true;
          break;
        case kExtEwds:
          write_enabled_ = false;
          break;
        case kExtEral:
          pending_ = Pending::kEraseAll;
          break;
        case kExtWral:
          state_ = State::kData;
          bits_ = 0;
          data_ = 0;
          pending_ = Pending::kWriteAll;
          break;
      }
      break;
  }
}

void MicrowireEeprom::StartCycle() {
  // Commands that need data bits only count once all 16 are in.
  const bool dataComplete = state_ == State::kDone;
  const unsigned word = address_ % info_.words;
  switch (pending_) {
    case Pending::kNone:
      return;
    case Pending::kWrite:
      // Returning here skips the deadline too, so a write cut short leaves the chip ready at once.
      if (!dataComplete) return;
      Program(word, data_);
      ++word_writes_;
      break;
    case Pending::kErase:
      Program(word, 0xFFFF);
      break;
    case Pending::kEraseAll:
      for (unsigned n = 0; n < info_.words; ++n) Program(n, 0xFFFF);
      break;
    case Pending::kWriteAll:
      if (!dataComplete) return;
      for (unsigned n = 0; n < info_.words; ++n) Program(n, data_);
      word_writes_ += info_.words;
      break;
  }
  busy_until_ns_ = clock_.NowNs() + options_.write_cycle_ns;
}

void MicrowireEeprom::Program(unsigned n, uint16_t v) {
  // Reduced before the search, so an index past the end matches the fail_words entry of the word
  // it wraps to.
  n %= info_.words;
  if (std::find(options_.fail_words.begin(), options_.fail_words.end(), n) != options_.fail_words.end()) return;
  image_.Set(2 * size_t{n}, static_cast<uint8_t>(v & 0xFF));
  image_.Set(2 * size_t{n} + 1, static_cast<uint8_t>(v >> 8));
}

bool MicrowireEeprom::DataOut() const {
  if (!cs_) return true;
  // While a word is read out DO carries its bits; in the other states it shows ready or busy.
  if (state_ == State::kRead) return out_;
  return !Busy();
}

uint16_t MicrowireEeprom::PeekWord(unsigned n) const {
  n %= info_.words;
  return static_cast<uint16_t>(image_.Get(2 * size_t{n}) | (image_.Get(2 * size_t{n} + 1) << 8));
}

void MicrowireEeprom::PokeWord(unsigned n, uint16_t v) {
  Program(n, v);
  ++word_writes_;
}

}  // namespace sim
