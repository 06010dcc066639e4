// The controller's eFuse: 256 one-time-programmable bytes behind the 32-bit
// access register (I/O 0xDC) and the 8-bit switch register (write enable in
// bits 7 and 6, mask in bit 2). The controller forwards its register accesses
// here; the cells live in a PartImage so that they are saved at exit.
//
// Behaviour of the hardware, per access protocol:
//
//  Gen12Plain          read:  bit 31 = 0, byte address in bits 8-15; when done
//                             bit 31 reads 1 and bits 0-7 hold the byte.
//                      burn:  bit 31 = 1, address in bits 8-15, data in 0-7;
//                             bit 31 reads 0 when done.
//  Gen12SixteenPlusOne read:  bit 31 = 0, word address in bits 17-26; when
//                             done bit 31 reads 1 and bits 0-16 hold the
//                             17-bit coded word.
//                      burn:  bit 31 = 1, word address in bits 17-23, coded
//                             word in bits 0-16; bit 31 reads 0 when done.
//  Gen3                read:  bit 31 = 1, word address in bits 16-25; when
//                             done bit 31 reads 0, coded bits 0-15 are in
//                             bits 0-15 and coded bit 16 in bit 23.
//                      burn:  bit 30 = 1, word address in bits 16-22, coded
//                             bits 0-15 in 0-15 and coded bit 16 in bit 23;
//                             bit 30 reads 0 when done. A write with neither
//                             bit starts nothing; with both it is a burn, and
//                             both bits clear when it is done.
//
// A coded word is the 16-bit data word (low byte at byte 2w, high byte at
// 2w + 1) with a dummy bit inserted at position p, which rotates with the word
// address: for a = the low 5 bits of the address, p = a when a < 16 and
// p = 32 - a otherwise. Reads return the dummy bit as 0. A burn drops the bit at
// the dummy position, whatever it holds, and burns the remaining 16 bits: the
// decoder is a fixed bit selection, so a word coded with the dummy bit in the
// wrong place burns shifted (wrong) data, possibly into the other byte.
//
// Other hardware facts modelled:
//  - A burn only clears bits (the new byte is old AND data); 0xFF changes
//    nothing. The cells change when the burn starts; the busy flag then stays
//    up for the burn time, so a burn interrupted by a power cut has landed.
//  - The access register keeps what was written; when an access is done only
//    the flag and the data bits change (the address bits stay readable).
//  - Only 128 words / 256 bytes exist: address bits above those are not
//    decoded (a 10-bit read address wraps).
//  - A write to the access register while an access is under way is ignored.
//  - Write lock (models that have one): a burn while bits 7 and 6 of the
//    switch register are not both 1 changes nothing, but the busy flag still
//    cycles. Models without lock burn whatever those bits hold.
//  - Mask (models that have one): the internal block, bytes 192-255, is
//    connected to the access path only while bit 2 of the switch register is
//    1; otherwise its bytes read 0xFF and burns to them change nothing.
//  - Raised programming voltage: generation 1-2 burn commands may carry bit
//    27 = 1, bit 28 = 0. It is always accepted; with needsRaisedVoltage a
//    burn without exactly that pattern leaves the cells unchanged (the fuses
//    do not blow at the nominal voltage). Generation 3 ignores those bits.
//  - Every bit of the switch register is plain storage; it powers up 0x00
//    (write disabled, mask off).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "sim/clock.h"
#include "sim/part_image.h"
#include "sim/regs.h"

namespace sim {

enum class EfuseProtocol { Gen12Plain, Gen12SixteenPlusOne, Gen3 };

struct EfuseFailBurn {
  unsigned pos = 0;    // byte position 0-255
  unsigned times = 0;  // how many burns of that byte fail
  // How a failed burn leaves the byte: the bits of `keep` that were to be
  // cleared stay 1 (without `keep`, the lowest bit to clear stays 1), and the
  // bits of `blow` clear as well (a disturbed cell next to the ones burned).
  std::optional<uint8_t> keep = std::nullopt;
  uint8_t blow = 0;
};

struct EfuseFaults {
  // The next `times` burns that have bits to clear in that byte go wrong as
  // the entry says; later burns work. Several entries for one byte act one
  // after the other, in list order.
  std::vector<EfuseFailBurn> failBurns;
  // Byte position -> bits that read inverted while the supply voltage is
  // changed (the cells themselves are right).
  std::map<unsigned, uint8_t> weakBits;
  // The access engine is dead: the register keeps whatever is written, its
  // flag never changes, nothing is read or burned.
  bool flagStuck = false;
};

struct EfuseArrayOptions {
  bool hasWriteLock = true;         // burns need bits 7 and 6 of the switch register
  bool hasMask = false;             // bit 2 of the switch register connects bytes 192-255
  bool needsRaisedVoltage = false;  // generation 1-2 burns need bits 27-28 = 1,0
  uint64_t readTimeNs = 4000;       // a read is done after this
  uint64_t burnTimeNs = 300000;     // a burn keeps the flag busy this long
  EfuseFaults faults;
};

class EfuseArray {
 public:
  static constexpr unsigned kSize = 256;
  static constexpr unsigned kInternalBlockStart = 192;

  // cells must hold kSize bytes and outlive the array; so must clock.
  EfuseArray(EfuseProtocol protocol, const Clock& clock, PartImage& cells, EfuseArrayOptions options = {});

  // The 32-bit access register.
  void WriteAccess(uint32_t value);
  uint32_t ReadAccess();
  // The 8-bit switch register.
  void WriteSwitch(uint8_t value) { switch_ = value; }
  uint8_t ReadSwitch() const { return switch_; }

  // Asked at the start of every read: is the supply voltage changed now?
  // Without a probe it never is.
  void SetVoltageProbe(std::function<bool()> probe) { voltageChanged_ = std::move(probe); }

  // Burn commands run with write enable (whether or not they changed bits).
  uint64_t burns() const { return burns_; }
  EfuseProtocol protocol() const { return protocol_; }

  // Test access: the stored byte, as the fuses hold it.
  uint8_t Cell(unsigned pos) const { return cells_.Get(pos % kSize); }
  // Position 0-16 of the dummy bit in the coded word of a word address.
  static unsigned DummyBitPosition(unsigned wordAddress);

 private:
  enum class Op { Idle, Reading, Burning };

  void Settle();
  void StartRead(uint32_t command);
  void StartBurn(uint32_t command);
  uint8_t ReadByte(unsigned pos, bool voltageChanged) const;
  void BurnByte(unsigned pos, uint8_t data);
  bool Masked(unsigned pos) const;

  EfuseProtocol protocol_;
  const Clock& clock_;
  PartImage& cells_;
  EfuseArrayOptions options_;
  std::array<std::deque<EfuseFailBurn>, kSize> failsLeft_{};
  std::array<uint8_t, kSize> weakBits_{};
  std::function<bool()> voltageChanged_;

  uint32_t register_ = 0;
  uint8_t switch_ = 0;
  Op op_ = Op::Idle;
  uint64_t doneAtNs_ = 0;
  uint32_t resultRegister_ = 0;  // what the register reads once the access is done
  uint64_t burns_ = 0;
};

}  // namespace sim
