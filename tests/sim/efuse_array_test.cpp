// The eFuse model against the behaviour of the part: command words are
// computed by hand from the access register layouts.
#include "sim/efuse_array.h"

#include <gtest/gtest.h>

#include <memory>

namespace sim {
namespace {

constexpr uint64_t kUs = 1000;

class EfuseArrayTest : public ::testing::Test {
 protected:
  void Make(EfuseProtocol protocol, EfuseArrayOptions options = {}) {
    options_ = options;
    array_ = std::make_unique<EfuseArray>(protocol, clock_, cells_, options);
    array_->WriteSwitch(sim::EFUSE_SWITCH_WRITE_ENABLE);
  }
  // Writes a command and lets the access finish; returns the register.
  uint32_t Access(uint32_t command) {
    array_->WriteAccess(command);
    clock_.Advance(options_.burnTimeNs + options_.readTimeNs);
    return array_->ReadAccess();
  }

  Clock clock_;
  PartImage cells_{256};
  EfuseArrayOptions options_;
  std::unique_ptr<EfuseArray> array_;
};

struct RoundTrip {
  const char* name;
  EfuseProtocol protocol;
  uint32_t burn;      // burn command
  unsigned pos;       // byte it lands in
  uint8_t value;      // value burned
  uint32_t read;      // read command for that byte (or its word)
  uint32_t readBack;  // the register once the read is done
};

// gtest prints a parameter through this instead of its raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Coded words: 0x5AFF at word 1 (dummy bit 1) -> 0x0B5FD; 0xFFA5 at word 1 ->
// 0x1FF49; 0xFF12 at word 0 (dummy bit 0) -> 0x1FE24; 0x3CFF and 0xFF77 at
// word 16 (dummy bit 16) -> unchanged; 0x81FF at word 17 (dummy bit 15) ->
// 0x101FF.
const RoundTrip kRoundTrips[] = {
    {"plain_odd", EfuseProtocol::Gen12Plain, 0x8000035A, 3, 0x5A, 0x00000300, 0x8000035A},
    {"plain_even", EfuseProtocol::Gen12Plain, 0x800040C3, 0x40, 0xC3, 0x00004000, 0x800040C3},
    {"plain_top", EfuseProtocol::Gen12Plain, 0x8000FF00, 0xFF, 0x00, 0x0000FF00, 0x8000FF00},
    {"g12_16p1_odd_p1", EfuseProtocol::Gen12SixteenPlusOne, 0x8002B5FD, 3, 0x5A, 0x00020000, 0x8002B5FD},
    {"g12_16p1_even_p1", EfuseProtocol::Gen12SixteenPlusOne, 0x8003FF49, 2, 0xA5, 0x00020000, 0x8003FF49},
    {"g12_16p1_even_p0", EfuseProtocol::Gen12SixteenPlusOne, 0x8001FE24, 0, 0x12, 0x00000000, 0x8001FE24},
    {"g12_16p1_odd_p16", EfuseProtocol::Gen12SixteenPlusOne, 0x80203CFF, 33, 0x3C, 0x00200000, 0x80203CFF},
    {"g3_odd_p1", EfuseProtocol::Gen3, 0x4001B5FD, 3, 0x5A, 0x80010000, 0x0001B5FD},
    {"g3_even_p0", EfuseProtocol::Gen3, 0x4080FE24, 0, 0x12, 0x80000000, 0x0080FE24},
    {"g3_even_p16", EfuseProtocol::Gen3, 0x4010FF77, 32, 0x77, 0x80100000, 0x0010FF77},
    {"g3_odd_p15", EfuseProtocol::Gen3, 0x409101FF, 35, 0x81, 0x80110000, 0x009101FF},
};

class EfuseRoundTripTest : public EfuseArrayTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(EfuseRoundTripTest, BurnLandsInItsByteAndReadsBack) {
  const RoundTrip& c = GetParam();
  Make(c.protocol);
  Access(c.burn);
  for (unsigned pos = 0; pos < 256; ++pos) {
    EXPECT_EQ(array_->Cell(pos), pos == c.pos ? c.value : 0xFF) << "byte " << pos;
  }
  EXPECT_EQ(Access(c.read), c.readBack);
  EXPECT_EQ(array_->burns(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, EfuseRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Independent coding for the sweep below; the literal cases above pin it.
uint32_t Code(uint16_t word, unsigned w) {
  unsigned a = w & 0x1F;
  unsigned p = a < 16 ? a : 32 - a;
  return (word & ((1u << p) - 1)) | (static_cast<uint32_t>(word >> p) << (p + 1));
}

TEST_F(EfuseArrayTest, EveryByteOfEveryWordRoundTripsThrough16Plus1Cells) {
  for (EfuseProtocol protocol : {EfuseProtocol::Gen12SixteenPlusOne, EfuseProtocol::Gen3}) {
    cells_ = PartImage(256);
    Make(protocol);
    const bool gen3 = protocol == EfuseProtocol::Gen3;
    for (unsigned pos = 0; pos < 256; ++pos) {
      uint8_t value = static_cast<uint8_t>(pos ^ 0xA5);
      unsigned w = pos / 2;
      uint32_t coded = Code(pos & 1 ? static_cast<uint16_t>(value << 8 | 0xFF) : 0xFF00 | value, w);
      uint32_t burn = gen3 ? 0x40000000 | w << 16 | (coded & 0xFFFF) | (coded & 0x10000) << 7
                           : 0x80000000 | w << 17 | coded;
      Access(burn);
    }
    for (unsigned w = 0; w < 128; ++w) {
      uint16_t word = static_cast<uint16_t>((2 * w ^ 0xA5) | ((2 * w + 1) ^ 0xA5) << 8);
      uint32_t coded = Code(word, w);
      uint32_t expected = gen3 ? w << 16 | (coded & 0xFFFF) | (coded & 0x10000) << 7 : 0x80000000 | w << 17 | coded;
      EXPECT_EQ(Access(gen3 ? 0x80000000 | w << 16 : w << 17), expected) << "word " << w;
    }
  }
}

TEST_F(EfuseArrayTest, BurnsOnlyClearBits) {
  Make(EfuseProtocol::Gen12Plain);
  cells_.Set(5, 0xF0);
  Access(0x8000050F);
  EXPECT_EQ(array_->Cell(5), 0x00);
  Access(0x800005FF);
  EXPECT_EQ(array_->Cell(5), 0x00);

  // A 16+1 burn writes a whole word: the 0xFF half leaves its byte alone and
  // the other half is ANDed in.
  Make(EfuseProtocol::Gen12SixteenPlusOne);
  cells_.Set(2, 0x12);
  cells_.Set(3, 0xF0);
  Access(0x8002B5FD);  // 0x5A into byte 3
  EXPECT_EQ(array_->Cell(2), 0x12);
  EXPECT_EQ(array_->Cell(3), 0x50);
  // 0x5012 at word 1: 0x5012 with a 0 at bit 1 = 0x0A024.
  EXPECT_EQ(Access(0x00020000), 0x8002A024u);
}

TEST_F(EfuseArrayTest, WordCodedWithoutTheDummyBitBurnsShiftedData) {
  Make(EfuseProtocol::Gen12SixteenPlusOne);
  // 0x5AFF sent as is to word 1: bit 1 is dropped as the dummy, so the word
  // burned is 0x2D7F and both bytes are wrong.
  Access(0x80025AFF);
  EXPECT_EQ(array_->Cell(2), 0x7F);
  EXPECT_EQ(array_->Cell(3), 0x2D);
}

TEST_F(EfuseArrayTest, BurnNeedsBothWriteEnableBits) {
  struct Case {
    bool hasLock;
    uint8_t switchValue;
    bool burns;
  };
  for (const Case& c : {Case{true, 0x00, false}, Case{true, 0x80, false}, Case{true, 0x40, false},
                        Case{true, 0xC0, true}, Case{true, 0xFF, true}, Case{false, 0x00, true}}) {
    cells_ = PartImage(256);
    EfuseArrayOptions options;
    options.hasWriteLock = c.hasLock;
    Make(EfuseProtocol::Gen3, options);
    array_->WriteSwitch(c.switchValue);
    array_->WriteAccess(0x4001B5FD);
    EXPECT_EQ(array_->ReadAccess() & 0x40000000, 0x40000000u) << "busy flag set";
    clock_.Advance(options.burnTimeNs);
    EXPECT_EQ(array_->ReadAccess() & 0x40000000, 0u) << "busy flag cleared";
    EXPECT_EQ(array_->Cell(3), c.burns ? 0x5A : 0xFF) << "lock " << c.hasLock << " switch " << int(c.switchValue);
    EXPECT_EQ(cells_.written(), c.burns);
    EXPECT_EQ(array_->burns(), c.burns ? 1u : 0u);
  }
}

TEST_F(EfuseArrayTest, SwitchRegisterBitsAreStorage) {
  Make(EfuseProtocol::Gen12Plain);
  array_->WriteSwitch(0x2B);
  EXPECT_EQ(array_->ReadSwitch(), 0x2B);
  EfuseArray fresh(EfuseProtocol::Gen12Plain, clock_, cells_);
  EXPECT_EQ(fresh.ReadSwitch(), 0x00) << "powers up write-disabled";
}

TEST_F(EfuseArrayTest, MaskConnectsTheInternalBlock) {
  EfuseArrayOptions options;
  options.hasMask = true;
  Make(EfuseProtocol::Gen3, options);
  cells_.Set(100, 0x00);
  cells_.Set(200, 0x00);
  // Mask off: bytes 192-255 read blank and do not burn; the rest is normal.
  // Word 100 (bytes 200-201, dummy bit 4): 0xFFFF -> 0x1FFEF, 0xFF00 -> 0x1FE00.
  // Word 50 (bytes 100-101, dummy bit 14): 0xFF00 -> 0x1BF00.
  EXPECT_EQ(Access(0x80640000), 0x00E4FFEFu);
  EXPECT_EQ(Access(0x80320000), 0x00B2BF00u);
  Access(0x40E5FE00);  // 0x00 into byte 202 (word 101, dummy bit 5: 0xFF00 -> 0x1FE00)
  EXPECT_EQ(array_->Cell(202), 0xFF);
  // Mask on.
  array_->WriteSwitch(sim::EFUSE_SWITCH_WRITE_ENABLE | sim::EFUSE_SWITCH_MASK);
  EXPECT_EQ(Access(0x80640000), 0x00E4FE00u);
  Access(0x40E5FE00);
  EXPECT_EQ(array_->Cell(202), 0x00);
  EXPECT_EQ(array_->Cell(203), 0xFF);

  // Without a mask bit, bit 2 is plain storage and the block is always there.
  Make(EfuseProtocol::Gen3);
  EXPECT_EQ(Access(0x80640000), 0x00E4FE00u);
}

TEST_F(EfuseArrayTest, AccessesTakeTimeOnTheVirtualClock) {
  Make(EfuseProtocol::Gen12Plain);
  cells_.Set(3, 0x5A);
  array_->WriteAccess(0x00000300);
  EXPECT_EQ(array_->ReadAccess(), 0x00000300u) << "read not done yet";
  clock_.Advance(options_.readTimeNs - 1);
  EXPECT_EQ(array_->ReadAccess() & 0x80000000, 0u);
  clock_.Advance(1);
  EXPECT_EQ(array_->ReadAccess(), 0x8000035Au);

  array_->WriteAccess(0x80000400);
  EXPECT_EQ(array_->ReadAccess(), 0x80000400u);
  clock_.Advance(100 * kUs);
  array_->WriteAccess(0x80000500);  // ignored: the burn is under way
  clock_.Advance(options_.burnTimeNs - 100 * kUs - 1);
  EXPECT_EQ(array_->ReadAccess(), 0x80000400u) << "still burning";
  clock_.Advance(1);
  EXPECT_EQ(array_->ReadAccess(), 0x00000400u);
  EXPECT_EQ(array_->Cell(4), 0x00);
  EXPECT_EQ(array_->Cell(5), 0xFF);
  EXPECT_EQ(array_->burns(), 1u);

  Make(EfuseProtocol::Gen3);
  array_->WriteAccess(0x80010000);
  EXPECT_EQ(array_->ReadAccess() & 0x80000000, 0x80000000u);
  clock_.Advance(options_.readTimeNs);
  EXPECT_EQ(array_->ReadAccess() & 0x80000000, 0u);
}

TEST_F(EfuseArrayTest, RaisedVoltagePattern) {
  struct Case {
    bool needs;
    uint32_t voltageBits;
    bool burns;
  };
  for (const Case& c : {Case{false, 0, true}, Case{false, 0x08000000, true}, Case{true, 0, false},
                        Case{true, 0x08000000, true}, Case{true, 0x18000000, false}, Case{true, 0x10000000, false}}) {
    cells_ = PartImage(256);
    EfuseArrayOptions options;
    options.needsRaisedVoltage = c.needs;
    Make(EfuseProtocol::Gen12SixteenPlusOne, options);
    Access(0x8002B5FD | c.voltageBits);
    EXPECT_EQ(array_->Cell(3), c.burns ? 0x5A : 0xFF) << "needs " << c.needs << " bits " << std::hex << c.voltageBits;
  }
}

TEST_F(EfuseArrayTest, FailingBurnsLeaveTheLowestBitToClear) {
  EfuseArrayOptions options;
  options.faults.failBurns = {{0x12, 1}};
  Make(EfuseProtocol::Gen12Plain, options);
  Access(0x800012FF);  // nothing to clear: not a failing burn
  Access(0x80001200);
  EXPECT_EQ(array_->Cell(0x12), 0x01);
  Access(0x80001200);
  EXPECT_EQ(array_->Cell(0x12), 0x00);

  // 16+1: burning the neighbour byte of the word does not use up the fault.
  cells_ = PartImage(256);
  options.faults.failBurns = {{3, 2}};
  Make(EfuseProtocol::Gen12SixteenPlusOne, options);
  Access(0x8003FF49);  // 0xA5 into byte 2
  EXPECT_EQ(array_->Cell(2), 0xA5);
  EXPECT_EQ(array_->Cell(3), 0xFF);
  Access(0x8002B5FD);  // 0x5A into byte 3: bits 0, 2, 5, 7 to clear
  EXPECT_EQ(array_->Cell(3), 0x5B);
  Access(0x8002B5FD);  // bit 0 alone to clear: it stays
  EXPECT_EQ(array_->Cell(3), 0x5B);
  Access(0x8002B5FD);
  EXPECT_EQ(array_->Cell(3), 0x5A);
}

TEST_F(EfuseArrayTest, FailingBurnsKeepAndBlowTheGivenBits) {
  EfuseArrayOptions options;
  // First burn: bit 7 stays although it is to clear; second: bit 2 blows
  // although the data keeps it; third works.
  EfuseFailBurn keep{0x20, 1, 0x80};
  EfuseFailBurn blow{0x20, 1, 0x00, 0x04};
  options.faults.failBurns = {keep, blow};
  Make(EfuseProtocol::Gen12Plain, options);
  Access(0x8000200F);
  EXPECT_EQ(array_->Cell(0x20), 0x8F);
  Access(0x8000208C);  // bits 0, 1 to clear; bit 2 blows with them
  EXPECT_EQ(array_->Cell(0x20), 0x88);
  Access(0x80002000);
  EXPECT_EQ(array_->Cell(0x20), 0x00);

  // A burn still never sets a bit: blowing a bit that is already 0 is no change.
  cells_ = PartImage(256);
  options.faults.failBurns = {{0x21, 1, 0x00, 0x01}};
  Make(EfuseProtocol::Gen12Plain, options);
  cells_.Set(0x21, 0xF0);
  Access(0x80002170);
  EXPECT_EQ(array_->Cell(0x21), 0x70);
}

TEST_F(EfuseArrayTest, WeakBitsReadInvertedAtChangedVoltage) {
  bool changed = false;
  EfuseArrayOptions options;
  options.faults.weakBits = {{0x40, 0x01}, {0x41, 0x80}};

  Make(EfuseProtocol::Gen12Plain, options);
  array_->SetVoltageProbe([&] { return changed; });
  cells_.Set(0x40, 0x5A);
  EXPECT_EQ(Access(0x00004000), 0x8000405Au);
  changed = true;
  EXPECT_EQ(Access(0x00004000), 0x8000405Bu);
  EXPECT_EQ(array_->Cell(0x40), 0x5A);

  // Gen 3, word 0x20 (bytes 0x40-0x41, dummy bit 0): 0x5A5A reads 0xDA5B.
  Make(EfuseProtocol::Gen3, options);
  cells_.Set(0x41, 0x5A);
  array_->SetVoltageProbe([&] { return changed; });
  changed = false;
  EXPECT_EQ(Access(0x80200000), 0x0020B4B4u);  // 0x5A5A << 1
  changed = true;
  EXPECT_EQ(Access(0x80200000), 0x00A0B4B6u);  // 0xDA5B << 1 = 0x1B4B6
}

TEST_F(EfuseArrayTest, StuckFlagNeverCompletes) {
  EfuseArrayOptions options;
  options.faults.flagStuck = true;
  for (EfuseProtocol protocol : {EfuseProtocol::Gen12Plain, EfuseProtocol::Gen3}) {
    Make(protocol, options);
    const bool gen3 = protocol == EfuseProtocol::Gen3;
    uint32_t read = gen3 ? 0x80010000 : 0x00000300;
    uint32_t burn = gen3 ? 0x4001B5FD : 0x8000035A;
    array_->WriteAccess(read);
    clock_.AdvanceMs(50);
    EXPECT_EQ(array_->ReadAccess(), read);
    array_->WriteAccess(burn);
    clock_.AdvanceMs(50);
    EXPECT_EQ(array_->ReadAccess(), burn);
    EXPECT_EQ(array_->Cell(3), 0xFF);
    EXPECT_EQ(array_->burns(), 0u);
  }
  EXPECT_FALSE(cells_.written());
}

TEST_F(EfuseArrayTest, OnlyChangedCellsMarkThePartWritten) {
  Make(EfuseProtocol::Gen12Plain);
  Access(0x00000300);
  EXPECT_FALSE(cells_.written()) << "read";
  Access(0x800003FF);
  EXPECT_FALSE(cells_.written()) << "burn with nothing to clear";
  EXPECT_EQ(array_->burns(), 1u);
  Access(0x8000037F);
  EXPECT_TRUE(cells_.written());
}

}  // namespace
}  // namespace sim
