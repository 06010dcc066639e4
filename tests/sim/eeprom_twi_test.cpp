// The two-wire EEPROM model against the parts' own protocol, driven by a
// hand-written bus master.
#include "sim/eeprom_twi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sim {
namespace {

// A bench: the part on the bus, with a clock, its image and a master that
// keeps its own line levels and changes SDA only while SCL is low, except in
// START and STOP.
class Bench {
 public:
  explicit Bench(size_t size = 512, TwiOptions options = {}) : image_(size), part_(clock_, image_, std::move(options)) {}

  void Lines(bool scl, bool sda) {
    scl_ = scl;
    sda_ = sda;
    part_.SetLines(scl, sda);
  }
  void Start() {
    Lines(scl_, true);
    Lines(true, true);
    Lines(true, false);
    Lines(false, false);
  }
  void Stop() {
    Lines(false, sda_);
    Lines(false, false);
    Lines(true, false);
    Lines(true, true);
  }
  // Sends a byte; true when the part acknowledged it.
  bool Send(uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      bool bit = ((byte >> i) & 1) != 0;
      Lines(false, bit);
      Lines(true, bit);
      Lines(false, bit);
    }
    Lines(false, true);
    Lines(true, true);
    bool ack = !part_.Sda();
    Lines(false, true);
    return ack;
  }
  // Receives a byte and acknowledges it or not.
  uint8_t Receive(bool ack) {
    uint8_t byte = 0;
    Lines(false, true);
    for (int i = 0; i < 8; ++i) {
      Lines(true, true);
      byte = static_cast<uint8_t>((byte << 1) | (part_.Sda() ? 1 : 0));
      Lines(false, true);
    }
    Lines(false, !ack);
    Lines(true, !ack);
    Lines(false, !ack);
    Lines(false, true);
    return byte;
  }

  static uint8_t Select(unsigned address) { return static_cast<uint8_t>(0xA0 | ((address >> 8) & 7) << 1); }
  // START, select for writing, word address; true when both were acknowledged.
  bool Address(unsigned address) {
    Start();
    bool acked = Send(Select(address));
    return Send(static_cast<uint8_t>(address & 0xFF)) && acked;
  }
  bool WriteBytes(unsigned address, const std::vector<uint8_t>& bytes) {
    bool acked = Address(address);
    for (uint8_t b : bytes) acked = Send(b) && acked;
    Stop();
    return acked;
  }
  std::vector<uint8_t> ReadBytes(unsigned address, size_t count) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Address(address));
    Start();
    EXPECT_TRUE(Send(Select(address) | 1));
    for (size_t i = 0; i < count; ++i) bytes.push_back(Receive(i + 1 < count));
    Stop();
    return bytes;
  }
  // START and a select alone, then STOP: the acknowledge poll.
  bool Poll(uint8_t select = 0xA0) {
    Start();
    bool ack = Send(select);
    Stop();
    return ack;
  }

  bool scl_ = true;
  bool sda_ = true;
  Clock clock_;
  PartImage image_;
  TwiEeprom part_;
};

TEST(TwiEeprom, ByteWriteAndRandomReadWithBlockBits) {
  Bench b;
  ASSERT_EQ(b.part_.Size(), 512u);
  EXPECT_TRUE(b.WriteBytes(0x1A5, {0x5A}));
  EXPECT_EQ(b.image_.Get(0x1A5), 0x5A);
  EXPECT_EQ(b.image_.Get(0x0A5), 0xFF) << "block bit 1 of the select is address bit 8";
  EXPECT_EQ(b.part_.write_cycles(), 1u);
  EXPECT_EQ(b.part_.byte_writes(), 1u);
  b.clock_.Advance(b.part_.write_cycle_ns());
  EXPECT_EQ(b.ReadBytes(0x1A5, 1), std::vector<uint8_t>{0x5A});

  // The select bytes by hand: 0xA2 then word 0xA5 is address 0x1A5.
  b.Start();
  EXPECT_TRUE(b.Send(0xA2));
  EXPECT_TRUE(b.Send(0xA5));
  b.Start();
  EXPECT_TRUE(b.Send(0xA3));
  EXPECT_EQ(b.Receive(false), 0x5A);
  b.Stop();
  // Current-address read: the counter moved on to 0x1A6.
  b.image_.Set(0x1A6, 0x66);
  b.Start();
  EXPECT_TRUE(b.Send(0xA3));
  EXPECT_EQ(b.Receive(false), 0x66);
  b.Stop();
}

TEST(TwiEeprom, SelectsAcknowledgedByDeviceTypeAndSize) {
  struct Case {
    size_t size;
    uint8_t select;
    bool acked;
  };
  for (const Case& c : {Case{512, 0xA0, true}, Case{512, 0xA3, true}, Case{512, 0xA4, false},
                        Case{512, 0xAE, false}, Case{512, 0xB0, false}, Case{512, 0x50, false},
                        Case{256, 0xA2, false}, Case{2048, 0xAE, true}, Case{2048, 0xAF, true}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, select " << std::hex << int{c.select});
    Bench b(c.size);
    b.Start();
    EXPECT_EQ(b.Send(c.select), c.acked);
    if (!c.acked) {
      // The part keeps off the bus for the rest of the transaction.
      for (int i = 0; i < 9; ++i) {
        b.Lines(true, true);
        EXPECT_TRUE(b.part_.Sda());
        b.Lines(false, true);
      }
    }
    b.Stop();
    EXPECT_TRUE(b.Poll(0xA0)) << "the next transaction is answered";
  }

  // An 11-bit address reaches the top block of a 2 KB part.
  Bench b(2048);
  EXPECT_TRUE(b.WriteBytes(0x7F3, {0x21}));
  EXPECT_EQ(b.image_.Get(0x7F3), 0x21);
}

TEST(TwiEeprom, PageWriteWrapsInsideThePage) {
  Bench b;
  std::vector<uint8_t> data;
  for (uint8_t i = 0; i < 18; ++i) data.push_back(static_cast<uint8_t>(0x40 + i));
  // Starts at offset 12 of page 0x10: offsets 12..15, then 0..13 of the same
  // page; the last two bytes land on offsets 12 and 13 again.
  EXPECT_TRUE(b.WriteBytes(0x1C, data));
  EXPECT_EQ(b.image_.Get(0x1C), 0x50);
  EXPECT_EQ(b.image_.Get(0x1D), 0x51);
  EXPECT_EQ(b.image_.Get(0x1E), 0x42);
  EXPECT_EQ(b.image_.Get(0x1F), 0x43);
  EXPECT_EQ(b.image_.Get(0x10), 0x44);
  EXPECT_EQ(b.image_.Get(0x1B), 0x4F);
  EXPECT_EQ(b.image_.Get(0x20), 0xFF);
  EXPECT_EQ(b.image_.Get(0x0F), 0xFF);
  EXPECT_EQ(b.part_.write_cycles(), 1u);
  EXPECT_EQ(b.part_.byte_writes(), 16u);

  // Bytes of the page that were not sent keep their content.
  b.clock_.Advance(b.part_.write_cycle_ns());
  EXPECT_TRUE(b.WriteBytes(0x14, {0x01, 0x02}));
  EXPECT_EQ(b.image_.Get(0x13), 0x47);
  EXPECT_EQ(b.image_.Get(0x14), 0x01);
  EXPECT_EQ(b.image_.Get(0x15), 0x02);
  EXPECT_EQ(b.image_.Get(0x16), 0x4A);
}

TEST(TwiEeprom, NoAcknowledgeDuringTheWriteCycle) {
  Bench b;
  ASSERT_TRUE(b.WriteBytes(0x30, {0x11, 0x22}));
  EXPECT_FALSE(b.Poll(0xA0));
  EXPECT_FALSE(b.Poll(0xA1));
  // A write attempted during the cycle takes nothing.
  EXPECT_FALSE(b.WriteBytes(0x32, {0x33}));
  EXPECT_EQ(b.image_.Get(0x32), 0xFF);
  b.clock_.Advance(b.part_.write_cycle_ns() - 1000);
  EXPECT_FALSE(b.Poll());
  b.clock_.Advance(1000);
  EXPECT_TRUE(b.Poll());
  EXPECT_EQ(b.ReadBytes(0x30, 3), (std::vector<uint8_t>{0x11, 0x22, 0xFF}));
}

TEST(TwiEeprom, SequentialReadCrossesPagesAndWraps) {
  Bench b;
  for (unsigned a = 0; a < 512; ++a) b.image_.Set(a, static_cast<uint8_t>(a * 7));
  EXPECT_EQ(b.ReadBytes(0x0E, 4), (std::vector<uint8_t>{0x0E * 7, 0x0F * 7, 0x10 * 7, 0x11 * 7}));
  EXPECT_EQ(b.ReadBytes(0x1FE, 4), (std::vector<uint8_t>{0x1FE * 7 & 0xFF, 0x1FF * 7 & 0xFF, 0, 7}));
  // The counter carries on after the last byte sent.
  b.Start();
  ASSERT_TRUE(b.Send(0xA1));
  EXPECT_EQ(b.Receive(false), 14);
  b.Stop();
  EXPECT_EQ(b.part_.write_cycles(), 0u);
}

TEST(TwiEeprom, PartHoldsTheBusWhileSendingAfterAnAcknowledge) {
  Bench b;
  b.image_.Set(0x40, 0x12);
  b.image_.Set(0x41, 0x3C);  // top bit 0: the part pulls SDA low at once
  ASSERT_TRUE(b.Address(0x40));
  b.Start();
  ASSERT_TRUE(b.Send(0xA1));
  EXPECT_EQ(b.Receive(true), 0x12);
  // The master acknowledged, so the part sends 0x3C: with SDA held low no
  // STOP can be made, and the transfer goes on.
  b.Stop();
  EXPECT_FALSE(b.part_.Sda());
  uint8_t rest = 0;
  for (int i = 0; i < 7; ++i) {
    b.Lines(false, true);
    b.Lines(true, true);
    rest = static_cast<uint8_t>((rest << 1) | (b.part_.Sda() ? 1 : 0));
  }
  EXPECT_EQ(rest, 0x3C & 0x7F);
  // A NACK releases the bus; a STOP then ends the read.
  b.Lines(false, true);
  b.Lines(true, true);
  b.Lines(false, true);
  b.Stop();
  EXPECT_TRUE(b.part_.Sda());
  EXPECT_TRUE(b.Poll());
}

TEST(TwiEeprom, WriteCycleOnlyAfterCompleteDataBytes) {
  Bench b;
  // Address only, then STOP: no cycle, but the counter is set.
  b.image_.Set(0x77, 0x99);
  EXPECT_TRUE(b.Address(0x77));
  b.Stop();
  EXPECT_EQ(b.part_.write_cycles(), 0u);
  EXPECT_TRUE(b.Poll(0xA0)) << "not busy";
  b.Start();
  ASSERT_TRUE(b.Send(0xA1));
  EXPECT_EQ(b.Receive(false), 0x99);
  b.Stop();

  // A repeated START abandons the data sent.
  EXPECT_TRUE(b.Address(0x60));
  EXPECT_TRUE(b.Send(0x01));
  b.Start();
  b.Stop();
  EXPECT_EQ(b.image_.Get(0x60), 0xFF);
  EXPECT_EQ(b.part_.write_cycles(), 0u);

  // A STOP inside a byte drops that byte but programs the complete ones.
  EXPECT_TRUE(b.Address(0x50));
  EXPECT_TRUE(b.Send(0x01));
  for (int i = 0; i < 4; ++i) {
    b.Lines(false, false);
    b.Lines(true, false);
    b.Lines(false, false);
  }
  b.Stop();
  EXPECT_EQ(b.image_.Get(0x50), 0x01);
  EXPECT_EQ(b.image_.Get(0x51), 0xFF);
  EXPECT_EQ(b.part_.byte_writes(), 1u);
}

TEST(TwiEeprom, ImageMarkedWrittenOnlyByAChange) {
  Bench b;
  ASSERT_TRUE(b.WriteBytes(0x10, {0xFF, 0xFF}));
  EXPECT_EQ(b.part_.write_cycles(), 1u);
  EXPECT_FALSE(b.image_.written());
  b.clock_.Advance(b.part_.write_cycle_ns());
  ASSERT_TRUE(b.WriteBytes(0x10, {0xFF, 0xFE}));
  EXPECT_TRUE(b.image_.written());
}

TEST(TwiEeprom, FailWordsKeepTheirValue) {
  TwiOptions options;
  options.fail_words = {0x101};
  Bench b(512, options);
  ASSERT_TRUE(b.WriteBytes(0x100, {0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(b.image_.Get(0x100), 0x0A);
  EXPECT_EQ(b.image_.Get(0x101), 0xFF);
  EXPECT_EQ(b.image_.Get(0x102), 0x0C);
  EXPECT_EQ(b.part_.byte_writes(), 3u);
  b.part_.PokeByte(0x101, 0x00);
  b.part_.PokeByte(0x103, 0x00);
  EXPECT_EQ(b.part_.PeekByte(0x101), 0xFF);
  EXPECT_EQ(b.part_.PeekByte(0x103), 0x00);
}

}  // namespace
}  // namespace sim
