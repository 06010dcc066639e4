// The three-wire EEPROM model against the parts' own protocol, driven by
// hand-written pin sequences.
#include "sim/eeprom_microwire.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sim {
namespace {

// A bench: the part on its pins, with a clock and its image.
class Bench {
 public:
  explicit Bench(MicrowireKind kind, MicrowireOptions options = {})
      : image_(2 * size_t{MicrowireInfo(kind).words}), part_(kind, clock_, image_, std::move(options)) {}

  void Select() {
    part_.SetPins(false, false, false);
    part_.SetPins(true, false, false);
  }
  void Deselect() { part_.SetPins(false, false, false); }
  // DI set up with SK low, then one clock.
  void Bit(bool b) {
    part_.SetPins(true, false, b);
    part_.SetPins(true, true, b);
    part_.SetPins(true, false, b);
  }
  void Bits(uint32_t value, unsigned count) {
    while (count-- > 0) Bit(((value >> count) & 1) != 0);
  }
  // One clock with DI low; DO as seen while SK is high.
  bool ClockOut() {
    part_.SetPins(true, false, false);
    part_.SetPins(true, true, false);
    bool level = part_.DataOut();
    part_.SetPins(true, false, false);
    return level;
  }
  uint16_t Word() {
    uint16_t w = 0;
    for (int i = 0; i < 16; ++i) w = static_cast<uint16_t>((w << 1) | (ClockOut() ? 1 : 0));
    return w;
  }

  // Whole commands: start bit, opcode, address field.
  unsigned bits() const { return part_.AddressBits(); }
  void Command(unsigned opcode, unsigned address) {
    Select();
    Bits(4 | opcode, 3);
    Bits(address, bits());
  }
  void Ewen() {
    Command(0, 3u << (bits() - 2));
    Deselect();
  }
  void Ewds() {
    Command(0, 0);
    Deselect();
  }
  void Write(unsigned address, uint16_t data) {
    Command(1, address);
    Bits(data, 16);
    Deselect();
  }
  void Erase(unsigned address) {
    Command(3, address);
    Deselect();
  }
  uint16_t Read(unsigned address) {
    Command(2, address);
    EXPECT_FALSE(part_.DataOut()) << "dummy 0";
    uint16_t w = Word();
    Deselect();
    return w;
  }
  // DO after raising CS: false while the cycle runs.
  bool Ready() {
    Select();
    bool ready = part_.DataOut();
    Deselect();
    return ready;
  }
  void WaitCycle() { clock_.Advance(part_.write_cycle_ns()); }

  Clock clock_;
  PartImage image_;
  MicrowireEeprom part_;
};

TEST(MicrowireEeprom, WriteAndEraseNeedTheEnableLatch) {
  Bench b(MicrowireKind::k93C46);
  b.part_.PokeWord(5, 0x1234);
  b.part_.PokeWord(6, 0x5678);
  const uint64_t pokes = b.part_.word_writes();

  // Powered up disabled.
  b.Write(5, 0xABCD);
  b.Erase(6);
  EXPECT_TRUE(b.Ready()) << "an ignored command runs no cycle";
  EXPECT_EQ(b.part_.PeekWord(5), 0x1234);
  EXPECT_EQ(b.part_.PeekWord(6), 0x5678);
  EXPECT_EQ(b.part_.word_writes(), pokes);

  b.Ewen();
  b.Erase(5);
  EXPECT_EQ(b.part_.PeekWord(5), 0xFFFF);
  b.WaitCycle();
  b.Write(5, 0x0F0F);
  EXPECT_EQ(b.part_.PeekWord(5), 0x0F0F);
  b.WaitCycle();
  // Without an erase first: the result is the data, not old AND new.
  b.Write(6, 0x8781);
  EXPECT_EQ(b.part_.PeekWord(6), 0x8781);
  EXPECT_EQ(b.image_.Get(12), 0x81);
  EXPECT_EQ(b.image_.Get(13), 0x87);
  b.WaitCycle();
  EXPECT_EQ(b.part_.word_writes(), pokes + 2);

  b.Ewds();
  b.Write(5, 0x0000);
  EXPECT_EQ(b.part_.PeekWord(5), 0x0F0F);
}

TEST(MicrowireEeprom, CommandCutShortOrGarbledDoesNothing) {
  Bench b(MicrowireKind::k93C46);
  b.Ewen();
  b.part_.PokeWord(3, 0x1111);

  // CS low after 15 of the 16 data bits.
  b.Command(1, 3);
  b.Bits(0x2222 >> 1, 15);
  b.Deselect();
  EXPECT_EQ(b.part_.PeekWord(3), 0x1111);
  EXPECT_TRUE(b.Ready());

  // An EWDS cut short before its last don't-care bit leaves the latch set.
  b.Select();
  b.Bits(0x10, 5);
  b.Bits(0, 3);
  b.Deselect();
  EXPECT_TRUE(b.part_.write_enabled());

  // Leading zeros before the start bit are ignored.
  b.Select();
  b.Bits(0, 4);
  b.Bits(0x5, 3);
  b.Bits(3, 6);
  b.Bits(0x3333, 16);
  b.Deselect();
  EXPECT_EQ(b.part_.PeekWord(3), 0x3333);
  b.WaitCycle();

  // DI changed on the same edge as SK misses the set-up time: the part takes
  // the level DI had before (here 0, so no start bit at all).
  b.Select();
  for (int i = 0; i < 3 + 6 + 16; ++i) {
    b.part_.SetPins(true, false, false);
    b.part_.SetPins(true, true, true);
  }
  b.Deselect();
  EXPECT_EQ(b.part_.PeekWord(3), 0x3333);
}

TEST(MicrowireEeprom, ReadSendsDummyZeroThenMsbFirstAndRunsOn) {
  Bench b(MicrowireKind::k93C46);
  b.part_.PokeWord(0, 0x8001);
  b.part_.PokeWord(62, 0xA55A);
  b.part_.PokeWord(63, 0x0102);

  // DO stays released (high) until the last address bit is in.
  b.Select();
  b.Bits(0x6, 3);
  for (int i = 5; i > 0; --i) {
    b.Bit(((62 >> i) & 1) != 0);
    EXPECT_TRUE(b.part_.DataOut()) << "address bit " << i;
  }
  b.Bit(false);
  EXPECT_FALSE(b.part_.DataOut());
  EXPECT_EQ(b.Word(), 0xA55A);
  // Sequential: the next word without a dummy bit, wrapping at the end.
  EXPECT_EQ(b.Word(), 0x0102);
  EXPECT_EQ(b.Word(), 0x8001);
  b.Deselect();
  EXPECT_TRUE(b.part_.DataOut());

  EXPECT_EQ(b.Read(62), 0xA55A);
}

TEST(MicrowireEeprom, AddressWidthAndDecoding) {
  struct Case {
    MicrowireKind kind;
    unsigned addressBits;
    unsigned words;
  };
  for (const Case& c : {Case{MicrowireKind::k93C46, 6, 64}, Case{MicrowireKind::k93C56, 8, 128},
                        Case{MicrowireKind::k93C66, 8, 256}}) {
    SCOPED_TRACE(MicrowireInfo(c.kind).name);
    Bench b(c.kind);
    ASSERT_EQ(b.image_.size(), 2 * c.words);
    EXPECT_EQ(b.part_.WordCount(), c.words);
    const unsigned last = c.words - 1;
    b.part_.PokeWord(last, 0xC3A5);

    // The dummy 0 comes after exactly addressBits clocks of all ones.
    b.Select();
    b.Bits(0x6, 3);
    unsigned clocks = 0;
    while (b.part_.DataOut() && clocks < 10) {
      b.Bit(true);
      ++clocks;
    }
    EXPECT_EQ(clocks, c.addressBits);
    // All ones is word 0xFF on the 93C56 too: its top address bit is ignored.
    EXPECT_EQ(b.Word(), 0xC3A5);
    b.Deselect();

    b.Ewen();
    b.Write(last - 1, 0x1357);
    b.WaitCycle();
    EXPECT_EQ(b.Read(last - 1), 0x1357);
  }

  Bench b(MicrowireKind::k93C56);
  b.Ewen();
  b.Write(0x80 + 9, 0x4242);
  EXPECT_EQ(b.part_.PeekWord(9), 0x4242);
  b.WaitCycle();
  EXPECT_EQ(b.Read(0x80 + 9), 0x4242);
  EXPECT_EQ(b.Read(9), 0x4242);
}

TEST(MicrowireEeprom, BusyUntilTheCycleHasRun) {
  for (uint64_t cycle : {kMicrowireWriteCycleNs, kMicrowireLowVoltageWriteCycleNs}) {
    SCOPED_TRACE(cycle);
    MicrowireOptions options;
    options.write_cycle_ns = cycle;
    Bench b(MicrowireKind::k93C66, options);
    b.part_.PokeWord(1, 0x1111);
    b.Ewen();
    b.Write(0, 0xBEEF);

    // Released while deselected; busy once CS is raised again.
    EXPECT_TRUE(b.part_.DataOut());
    b.Select();
    EXPECT_FALSE(b.part_.DataOut());
    b.clock_.Advance(cycle - 1000);
    EXPECT_FALSE(b.part_.DataOut());
    b.Deselect();

    // Everything is ignored during the cycle, the EWDS too.
    b.Write(1, 0x2222);
    b.Erase(1);
    b.Ewds();
    EXPECT_EQ(b.part_.PeekWord(1), 0x1111);
    EXPECT_FALSE(b.Ready());

    b.clock_.Advance(1000);
    b.Select();
    EXPECT_TRUE(b.part_.DataOut());
    b.Deselect();
    EXPECT_TRUE(b.part_.write_enabled());
    EXPECT_EQ(b.Read(0), 0xBEEF);
    b.Erase(1);
    EXPECT_FALSE(b.Ready());
    EXPECT_EQ(b.part_.PeekWord(1), 0xFFFF);
  }
}

TEST(MicrowireEeprom, FailWordsKeepTheirValueButRunTheCycle) {
  MicrowireOptions options;
  options.fail_words = {7};
  Bench b(MicrowireKind::k93C46, options);
  b.image_.Set(14, 0x34);
  b.image_.Set(15, 0x12);
  b.Ewen();
  b.Erase(7);
  EXPECT_FALSE(b.Ready());
  b.WaitCycle();
  b.Write(7, 0x0000);
  EXPECT_FALSE(b.Ready());
  b.WaitCycle();
  EXPECT_EQ(b.Read(7), 0x1234);
  EXPECT_EQ(b.part_.word_writes(), 1u);

  b.part_.PokeWord(7, 0x5555);
  b.part_.PokeWord(8, 0x6666);
  EXPECT_EQ(b.part_.PeekWord(7), 0x1234);
  EXPECT_EQ(b.part_.PeekWord(8), 0x6666);
  EXPECT_EQ(b.part_.word_writes(), 3u);
}

TEST(MicrowireEeprom, EraseAllAndWriteAll) {
  MicrowireOptions options;
  options.fail_words = {2};
  Bench b(MicrowireKind::k93C46, options);
  for (unsigned n = 0; n < 128; ++n) b.image_.Set(n, static_cast<uint8_t>(n / 2));
  b.Ewen();
  b.Command(0, 1u << 4);  // WRAL
  b.Bits(0x5AA5, 16);
  b.Deselect();
  EXPECT_FALSE(b.Ready());
  EXPECT_EQ(b.part_.PeekWord(0), 0x5AA5);
  EXPECT_EQ(b.part_.PeekWord(63), 0x5AA5);
  EXPECT_EQ(b.part_.PeekWord(2), 0x0202);
  b.WaitCycle();
  b.Command(0, 2u << 4);  // ERAL
  b.Deselect();
  EXPECT_FALSE(b.Ready());
  EXPECT_EQ(b.part_.PeekWord(0), 0xFFFF);
  EXPECT_EQ(b.part_.PeekWord(63), 0xFFFF);
  EXPECT_EQ(b.part_.PeekWord(2), 0x0202);
}

}  // namespace
}  // namespace sim
