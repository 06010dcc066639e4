// The eFuse cells and their access engine.
#include "sim/efuse_array.h"

#include <cassert>
#include <utility>

#include "sim/regs.h"

namespace sim {

namespace {

// Simulates a register-driven fuse engine that handles one access at a time. WriteAccess latches a
// command and passes it to StartRead or StartBurn, which read or change the cells at once but hold
// the register's final value in resultRegister_ with a deadline. Nothing runs in the background:
// Settle, called first by both access register methods, publishes that value once the clock
// reaches the deadline, so until then a poll sees the command as written. Masking applies to reads
// and burns alike, while weak bits affect only what a read returns.
constexpr uint32_t kGen3CodedBit16 = 1u << 23;
constexpr uint32_t kCoded17Mask = 0x1FFFF;
constexpr unsigned kWords = EfuseArray::kSize / 2;

// Moves the bits from p upward one place and leaves a 0 at p: 0xABCD with p = 4 becomes 0x1578D.
// DropDummyBit turns that back into 0xABCD.
uint32_t InsertDummyBit(uint16_t word, unsigned p) {
  uint32_t low = word & ((1u << p) - 1);
  uint32_t high = static_cast<uint32_t>(word) >> p;
  return low | (high << (p + 1));
}

uint16_t DropDummyBit(uint32_t coded, unsigned p) {
  uint32_t low = coded & ((1u << p) - 1);
  uint32_t high = (coded & kCoded17Mask) >> (p + 1);
  return static_cast<uint16_t>(low | (high << p));
}

}  // namespace

EfuseArray::EfuseArray(EfuseProtocol protocol, const Clock& clock, PartImage& cells, EfuseArrayOptions options)
    : protocol_(protocol), clock_(clock), cells_(cells), options_(std::move(options)) {
  assert(cells_.size() == kSize);
  for (const EfuseFailBurn& f : options_.faults.failBurns) {
    // An entry with zero times must stay out, since the decrement in BurnByte would wrap it to a
    // huge count.
    if (f.pos < kSize && f.times > 0) failsLeft_[f.pos].push_back(f);
  }
  for (const auto& [pos, mask] : options_.faults.weakBits) {
    if (pos < kSize) weakBits_[pos] |= mask;
  }
}

unsigned EfuseArray::DummyBitPosition(unsigned wordAddress) {
  unsigned a = wordAddress & 0x1F;
  // Address 0x11 gives 16 - 1 = 15, and 0x10 gives 16, just above the data bits.
  return (a & 0x10) ? 16 - (a & 0x0F) : a;
}

void EfuseArray::Settle() {
  if (op_ == Op::Idle || clock_.NowNs() < doneAtNs_) return;
  register_ = resultRegister_;
  op_ = Op::Idle;
}

uint32_t EfuseArray::ReadAccess() {
  Settle();
  return register_;
}

void EfuseArray::WriteAccess(uint32_t value) {
  // Settling first lets a command through when the previous access has finished but was never
  // polled.
  Settle();
  if (options_.faults.flagStuck) {
    register_ = value;  // latched, but nothing ever acts on it
    return;
  }
  if (op_ != Op::Idle) return;  // the engine owns the register until it is done
  register_ = value;
  switch (protocol_) {
    case EfuseProtocol::Gen12Plain:
    case EfuseProtocol::Gen12SixteenPlusOne:
      if (value & EFUSE_ACCESS_FLAG) {
        StartBurn(value);
      } else {
        StartRead(value);
      }
      break;
    case EfuseProtocol::Gen3:
      if (value & EFUSE_ACCESS_BURN_V3) {
        StartBurn(value);
      } else if (value & EFUSE_ACCESS_FLAG) {
        StartRead(value);
      }
      break;
  }
}

bool EfuseArray::Masked(unsigned pos) const {
  return options_.hasMask && pos >= kInternalBlockStart && !(switch_ & EFUSE_SWITCH_MASK);
}

uint8_t EfuseArray::ReadByte(unsigned pos, bool voltageChanged) const {
  if (Masked(pos)) return 0xFF;  // not connected: the read lines float high
  uint8_t v = cells_.Get(pos);
  if (voltageChanged) v ^= weakBits_[pos];
  return v;
}

void EfuseArray::StartRead(uint32_t command) {
  // Asked once per read, so both bytes of a word are read at the same voltage state.
  bool lowVoltage = voltageChanged_ && voltageChanged_();
  uint32_t result = command;
  if (protocol_ == EfuseProtocol::Gen12Plain) {
    unsigned pos = (command >> 8) & 0xFF;
    result = (command & ~0xFFu) | ReadByte(pos, lowVoltage) | EFUSE_ACCESS_FLAG;
  } else {
    unsigned address = protocol_ == EfuseProtocol::Gen3 ? (command >> 16) : (command >> 17);
    unsigned w = address % kWords;
    uint16_t word = static_cast<uint16_t>(ReadByte(2 * w, lowVoltage) | ReadByte(2 * w + 1, lowVoltage) << 8);
    // The unwrapped address gives the same position as w would, because 128 words is a multiple of
    // the 32 addresses in one rotation.
    uint32_t coded = InsertDummyBit(word, DummyBitPosition(address));
    if (protocol_ == EfuseProtocol::Gen3) {
      result = (command & ~(0xFFFFu | kGen3CodedBit16 | EFUSE_ACCESS_FLAG)) | (coded & 0xFFFF) |
               ((coded & 0x10000) ? kGen3CodedBit16 : 0);
    } else {
      result = (command & ~kCoded17Mask) | coded | EFUSE_ACCESS_FLAG;
    }
  }
  resultRegister_ = result;
  op_ = Op::Reading;
  doneAtNs_ = clock_.NowNs() + options_.readTimeNs;
}

void EfuseArray::BurnByte(unsigned pos, uint8_t data) {
  if (Masked(pos)) return;
  uint8_t old = cells_.Get(pos);
  uint8_t toClear = old & static_cast<uint8_t>(~data);
  if (toClear == 0) return;
  uint8_t blow = 0;
  std::deque<EfuseFailBurn>& fails = failsLeft_[pos];
  if (!fails.empty()) {
    EfuseFailBurn& f = fails.front();
    if (f.keep) {
      toClear &= static_cast<uint8_t>(~*f.keep);
    } else {
      // Burning 0xF5 over 0xFF wants 0x0A cleared; 0x0A & 0x09 leaves 0x08, so bit 1 survives and
      // the byte becomes 0xF7 when blow is 0.
      toClear &= static_cast<uint8_t>(toClear - 1);  // the lowest bit to clear stays 1
    }
    blow = f.blow;
    if (--f.times == 0) fails.pop_front();
  }
  cells_.Set(pos, old & static_cast<uint8_t>(~(toClear | blow)));
}

void EfuseArray::StartBurn(uint32_t command) {
  bool enabled = !options_.hasWriteLock || (switch_ & EFUSE_SWITCH_WRITE_ENABLE) == EFUSE_SWITCH_WRITE_ENABLE;
  bool voltageOk = protocol_ == EfuseProtocol::Gen3 || !options_.needsRaisedVoltage || ((command >> 27) & 3) == 1;
  if (enabled) {
    // Counted before the voltage result is used, so a burn without the needed voltage bits still
    // counts.
    ++burns_;
    if (voltageOk) {
      if (protocol_ == EfuseProtocol::Gen12Plain) {
        BurnByte((command >> 8) & 0xFF, command & 0xFF);
      } else {
        unsigned w;
        uint32_t coded;
        if (protocol_ == EfuseProtocol::Gen3) {
          w = (command >> 16) & 0x7F;
          coded = (command & 0xFFFF) | ((command & kGen3CodedBit16) ? 0x10000 : 0);
        } else {
          w = (command >> 17) & 0x7F;
          coded = command & kCoded17Mask;
        }
        uint16_t word = DropDummyBit(coded, DummyBitPosition(w));
        BurnByte(2 * w, word & 0xFF);
        BurnByte(2 * w + 1, word >> 8);
      }
    }
  }
  // Built from the command and not from the cells, so a burn that failed or was locked out ends
  // with the same register value as a good one; it takes a new read to see what the fuses hold.
  resultRegister_ = command & ~(protocol_ == EfuseProtocol::Gen3 ? (EFUSE_ACCESS_BURN_V3 | EFUSE_ACCESS_FLAG) : EFUSE_ACCESS_FLAG);
  op_ = Op::Burning;
  doneAtNs_ = clock_.NowNs() + options_.burnTimeNs;
}

}  // namespace sim
