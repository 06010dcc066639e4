// The two-wire EEPROM driver against the simulated two-wire part.
#include "eeprom/two_wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "eeprom/eeprom_image.h"
#include "support/board_adapter.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardAdapter;

const char kTwiBoard[] = R"("eeprom": {"type": "twi"})";

// One transfer on the bus as the master drives it: from a START to the next
// START or STOP, each byte with the level of its ninth clock (the master
// releases SDA there after a byte it sent and after a byte it does not
// acknowledge; it pulls SDA low to acknowledge).
struct Transfer {
  std::vector<uint8_t> bytes;
  std::vector<bool> ninth;
  bool stopped = false;
};

std::vector<Transfer> Transfers(const std::vector<uint8_t>& writes) {
  std::vector<Transfer> transfers;
  bool scl = true, sda = true;
  unsigned bits = 0;
  uint8_t byte = 0;
  for (uint8_t w : writes) {
    bool program = (w & 0x08) && !(w & 0x01);
    bool nscl = !program || (w & 0x80);
    bool nsda = !program || !((w & 0x20) && !(w & 0x40));
    if (scl && nscl && sda && !nsda) {
      transfers.emplace_back();  // START
      bits = 0;
    } else if (scl && nscl && !sda && nsda && !transfers.empty()) {
      transfers.back().stopped = true;  // STOP
    } else if (!scl && nscl && !transfers.empty() && !transfers.back().stopped) {
      if (bits < 8) {
        byte = static_cast<uint8_t>((byte << 1) | (nsda ? 1 : 0));
        if (++bits == 8) transfers.back().bytes.push_back(byte);
      } else {
        transfers.back().ninth.push_back(nsda);
        bits = 0;
      }
    }
    scl = nscl;
    sda = nsda;
  }
  return transfers;
}

class TwoWireDriver : public testing::Test {
 protected:
  void SetUp() override {
    b_ = std::make_unique<BoardAdapter>(testsupport::OneControllerBoard("VXG9revA", kTwiBoard));
    ASSERT_TRUE(b_->ok());
    a_ = b_->adapter();
    ASSERT_EQ(b_->DetectEeprom(), 0);
    ASSERT_EQ(a_->EEPROMType, EepromTypeTwi);
    ASSERT_EQ(a_->EepromCmdAddr, a_->ioaddr + 0xD2);
    ASSERT_EQ(a_->EepromTableSize, 0x200);
    part_ = b_->parts().twi();
    ASSERT_NE(part_, nullptr);
  }
  void Fill(unsigned seed) {
    std::vector<uint8_t> bytes;
    for (unsigned i = 0; i < part_->Size(); ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + seed));
    b_->SetEepromBytes(bytes);
  }
  std::unique_ptr<BoardAdapter> b_;
  PMP_ADAPTER a_ = nullptr;
  sim::TwiEeprom* part_ = nullptr;
};

TEST_F(TwoWireDriver, WholeImageRoundTripThroughTheWordAccessors) {
  for (unsigned k = 0; k < 0x100; ++k) {
    WriteEEpromUshort(a_, static_cast<USHORT>(k), static_cast<USHORT>(k * 0x0F1D + 0x3C5A));
  }
  std::vector<uint8_t> part = b_->EepromBytes();
  for (unsigned k = 0; k < 0x100; ++k) {
    USHORT w = static_cast<USHORT>(k * 0x0F1D + 0x3C5A);
    ASSERT_EQ(part[2 * k], w & 0xFF) << "word " << k;  // low byte first
    ASSERT_EQ(part[2 * k + 1], w >> 8) << "word " << k;
  }
  EXPECT_EQ(part_->write_cycles(), 0x100u);

  memset(a_->EepromTable, 0, sizeof a_->EepromTable);
  EXPECT_EQ(SetEepromTableFromNic(a_), 0);
  EXPECT_EQ(std::vector<uint8_t>(a_->EepromTable, a_->EepromTable + 0x200), part);
  EXPECT_EQ(ReadEEpromUshort(a_, 0xFF), static_cast<USHORT>(0xFF * 0x0F1D + 0x3C5A));
  EXPECT_EQ(b_->controller().PeekIo(0xD2, 1) & 0x08, 0u) << "programming mode left on";
}

TEST_F(TwoWireDriver, BytesAndPagesAtTheEnds) {
  Fill(1);
  std::vector<uint8_t> expected = b_->EepromBytes();
  EXPECT_EQ(TwiReadByte(a_, 0), expected[0]);
  EXPECT_EQ(TwiReadByte(a_, 0x1FF), expected[0x1FF]);
  TwiWriteByte(a_, 0, 0xA0);
  TwiWriteByte(a_, 0x1FF, 0x5F);
  const UCHAR page[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  TwiWritePage(a_, 0x1F0, page, 15);  // the last byte of the page keeps 0x5F
  expected[0] = 0xA0;
  for (unsigned i = 0; i < 15; ++i) expected[0x1F0 + i] = page[i];
  expected[0x1FF] = 0x5F;
  EXPECT_EQ(b_->EepromBytes(), expected);
  EXPECT_EQ(TwiReadByte(a_, 0), 0xA0);

  // A run across a page boundary reads sequentially.
  UCHAR run[4];
  TwiReadPage(a_, 0x1FD, run, 3);
  EXPECT_EQ(run[0], 13);
  EXPECT_EQ(run[1], 14);
  EXPECT_EQ(run[2], 0x5F);
}

TEST_F(TwoWireDriver, AddressGoesIntoTheSelectAndWordAddressBytes) {
  TwiReadByte(a_, 0x3A5);
  std::vector<Transfer> t = Transfers(b_->WritesTo(0xD2));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].bytes, (std::vector<uint8_t>{0xA6, 0xA5}));
  EXPECT_FALSE(t[0].stopped) << "repeated START";
  ASSERT_FALSE(t[1].bytes.empty());
  EXPECT_EQ(t[1].bytes[0], 0xA7);
  EXPECT_TRUE(t[1].stopped);

  b_->ClearLog();
  const UCHAR data[2] = {0x11, 0x22};
  TwiWritePage(a_, 0x0F2, data, 2);
  t = Transfers(b_->WritesTo(0xD2));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].bytes, (std::vector<uint8_t>{0xA0, 0xF2, 0x11, 0x22}));
  EXPECT_TRUE(t[0].stopped);
  EXPECT_EQ(part_->PeekByte(0xF2), 0x11);
  EXPECT_EQ(part_->PeekByte(0xF3), 0x22);
}

TEST_F(TwoWireDriver, PageReadAcknowledgesEveryByteButTheLast) {
  Fill(0);
  // The byte after the run starts with a 0 bit: a part asked for it would
  // hold SDA low and swallow the STOP.
  part_->PokeByte(0x43, 0x00);
  UCHAR run[3];
  TwiReadPage(a_, 0x40, run, 3);
  EXPECT_EQ(run[0], static_cast<uint8_t>(0x40 * 7));
  EXPECT_EQ(run[2], static_cast<uint8_t>(0x42 * 7));
  std::vector<Transfer> t = Transfers(b_->WritesTo(0xD2));
  ASSERT_EQ(t.size(), 2u);
  ASSERT_EQ(t[1].ninth.size(), 4u);  // the select and three data bytes
  EXPECT_EQ(t[1].ninth, (std::vector<bool>{true, false, false, true}));
  EXPECT_TRUE(t[1].stopped);
  EXPECT_TRUE(part_->Sda()) << "bus released";

  // The next transfers are answered.
  EXPECT_EQ(TwiReadByte(a_, 0x123), static_cast<uint8_t>(0x123 * 7));
  EXPECT_EQ(ReadEEpromUshort(a_, 0x21), static_cast<uint8_t>(0x42 * 7)) << "high byte 0x00";
}

TEST_F(TwoWireDriver, PageReadOfNothingTouchesNothing) {
  UCHAR never = 0x5A;
  TwiReadPage(a_, 0x10, &never, 0);
  EXPECT_TRUE(b_->writes().empty());
  EXPECT_EQ(never, 0x5A);
}

}  // namespace
