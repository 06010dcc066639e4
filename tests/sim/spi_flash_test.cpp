// The SPI NOR flash model against the parts' own protocol, driven by
// hand-written pin sequences (mode 0: data set up while SCK is low, sampled
// on the rising edge, output valid after the falling edge).
#include "sim/spi_flash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sim/controller.h"
#include "sim/controller_parts.h"
#include "sim_test_util.h"

namespace sim {
namespace {

// Checks a serial flash model bit by bit, first with its pins driven directly and then through the
// controller's registers. Bench owns a clock, an array image and the flash built on them; its
// helpers stack up from single clock pulses to whole commands. A program or erase needs a write
// enable command first, starts when CS rises and stays busy until the simulated clock is moved on,
// so the tests alternate commands with clock steps. PinNic repeats the same sequences as writes to
// register 0x51, which reach the flash only while 0x50 holds 0xC0.
const std::array<uint8_t, 3> kWinbond = {0xEF, 0x30, 0x14};
const std::array<uint8_t, 3> kAtmel = {0x1F, 0x45, 0x01};

// The members are public so that tests can set array bytes directly, step the clock by exact
// amounts and read the model's counters. Each test builds its own Bench, so latch, protection and
// busy state never carry over.
class Bench {
 public:
  explicit Bench(std::array<uint8_t, 3> jedec = kWinbond, SpiFlashOptions options = {})
      : part_(SpiFlashPartFor(jedec)), image_(part_.bytes), flash_(part_, clock_, image_, options) {}

  // SetPins takes the levels of CS, SCK and MOSI in that order, and CS is active low. Selecting
  // with SCK low keeps the start of a command from looking like a clock edge.
  void Select() { flash_.SetPins(false, false, false); }
  void Deselect() { flash_.SetPins(true, false, false); }
  // MOSI is set while SCK is low and held through both edges, so the part samples a settled level.
  void Bit(bool b) {
    flash_.SetPins(false, false, b);
    flash_.SetPins(false, true, b);
    flash_.SetPins(false, false, b);
  }
  void Byte(uint8_t v) {
    for (int i = 7; i >= 0; --i) Bit(((v >> i) & 1) != 0);
  }
  void Address(uint32_t a) {
    Byte(static_cast<uint8_t>(a >> 16));
    Byte(static_cast<uint8_t>(a >> 8));
    Byte(static_cast<uint8_t>(a));
  }
  // The falling edge that ended the previous bit has already put the next one on MISO. It is
  // therefore sampled while SCK is high, before this loop's own falling edge shifts out its
  // successor.
  uint8_t In() {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) {
      flash_.SetPins(false, true, false);
      v = static_cast<uint8_t>((v << 1) | (flash_.Miso() ? 1 : 0));
      flash_.SetPins(false, false, false);
    }
    return v;
  }
  void Command(uint8_t op) {
    Select();
    Byte(op);
    Deselect();
  }
  void AddressCommand(uint8_t op, uint32_t a) {
    Select();
    Byte(op);
    Address(a);
    Deselect();
  }
  // Sends no write enable and does not wait: the caller sets the latch first and advances the
  // clock afterwards. Tests leave out either step to see the command refused or the part busy.
  void Program(uint32_t a, const std::vector<uint8_t>& data) {
    Select();
    Byte(0x02);
    Address(a);
    for (uint8_t b : data) Byte(b);
    Deselect();
  }
  // Only the start address is sent; the part moves on by itself after each byte. When it ignores
  // the command, MISO floats high and the result is all 0xFF, the same as erased flash.
  std::vector<uint8_t> Read(uint32_t a, size_t n) {
    Select();
    Byte(0x03);
    Address(a);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(In());
    Deselect();
    return out;
  }
  uint8_t Status() {
    Select();
    Byte(0x05);
    uint8_t s = In();
    Deselect();
    return s;
  }
  // Moves simulated time only and does not poll, so the operation before it has to take less than
  // 500 ms.
  void WaitReady() { clock_.AdvanceMs(500); }
  // A command that needs the write enable latch, run to its end.
  void Enabled(uint8_t op, uint32_t a) {
    // The latch is used up by each program or erase, so it has to be set again for every command.
    Command(0x06);
    AddressCommand(op, a);
    WaitReady();
  }
  void EnabledProgram(uint32_t a, const std::vector<uint8_t>& data) {
    Command(0x06);
    Program(a, data);
    WaitReady();
  }

  // Members are constructed in this order: image_ takes its size from part_, and flash_ is built
  // from part_, clock_ and image_, so it must stay last.
  Clock clock_;
  SpiFlashPart part_;
  PartImage image_;
  SpiFlash flash_;
};

TEST(SpiFlash, JedecIdAndReadAcrossTheEndOfTheArray) {
  Bench b;
  b.Select();
  b.Byte(0x9F);
  EXPECT_EQ(b.In(), 0xEF);
  EXPECT_EQ(b.In(), 0x30);
  EXPECT_EQ(b.In(), 0x14);
  b.Deselect();
  EXPECT_TRUE(b.flash_.Miso()) << "released: MISO floats high";

  size_t end = b.part_.bytes;
  ASSERT_EQ(end, 1024u * 1024);
  // Set writes the array directly, with no latch or busy time involved. The two-byte read starts
  // at 0xFFFFF and has to continue at address 0.
  b.image_.Set(end - 1, 0x12);
  b.image_.Set(0, 0x34);
  EXPECT_EQ(b.Read(static_cast<uint32_t>(end - 1), 2), (std::vector<uint8_t>{0x12, 0x34}));
}

TEST(SpiFlash, ProgramNeedsTheWriteEnableLatchAndClearsIt) {
  Bench b;
  b.Program(0x1000, {0x00, 0x11});
  EXPECT_EQ(b.Read(0x1000, 2), (std::vector<uint8_t>{0xFF, 0xFF})) << "no WREN: nothing changes";
  EXPECT_EQ(b.flash_.page_programs(), 0u);

  b.Command(0x06);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWel, SpiFlash::kStatusWel);
  b.Command(0x04);
  b.Program(0x1000, {0x00});
  EXPECT_EQ(b.Read(0x1000, 1)[0], 0xFF) << "WRDI cleared the latch";

  b.Command(0x06);
  b.Program(0x1000, {0x00, 0x11});
  b.WaitReady();
  EXPECT_EQ(b.Read(0x1000, 2), (std::vector<uint8_t>{0x00, 0x11}));
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWel, 0) << "cleared after the program";
  // The program before this one used up the latch, so this one, sent without a new write enable,
  // must leave 0x1002 erased.
  b.Program(0x1002, {0x22});
  EXPECT_EQ(b.Read(0x1002, 1)[0], 0xFF);
}

TEST(SpiFlash, ProgramCannotSetBitsAndEraseDoes) {
  Bench b;
  b.Command(0x06);
  b.Program(0x2000, {0x0F});
  b.WaitReady();
  b.Command(0x06);
  // 0x0F AND 0xF3 is 0x03: bits 2 and 3 are cleared, while the high bits set in 0xF3 cannot bring
  // back zeros.
  b.Program(0x2000, {0xF3});
  b.WaitReady();
  EXPECT_EQ(b.Read(0x2000, 1)[0], 0x03) << "programs AND into the array";

  b.Command(0x06);
  // 0x2000 and 0x2FFF are the two ends of one 4 KB sector, so finding both erased shows that the
  // address 0x2ABC was rounded down to the sector start.
  b.Program(0x2FFF, {0x00});
  b.WaitReady();
  b.Command(0x06);
  b.AddressCommand(0x20, 0x2ABC);  // any address inside the sector
  b.WaitReady();
  EXPECT_EQ(b.Read(0x2000, 1)[0], 0xFF);
  EXPECT_EQ(b.Read(0x2FFF, 1)[0], 0xFF);
  EXPECT_EQ(b.flash_.sector_erases(), 1u);
}

TEST(SpiFlash, AProgramOfMoreThanAPageWrapsInsideThePage) {
  Bench b;
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  b.Command(0x06);
  b.Program(0x3000, data);
  b.WaitReady();
  std::vector<uint8_t> page = b.Read(0x3000, 256);
  for (size_t i = 0; i < 256; ++i) {
    uint8_t want = i < 44 ? data[256 + i] : data[i];  // the last 44 bytes overwrote the first
    ASSERT_EQ(page[i], want) << "offset " << i;
  }
  // Had the write run on into the next page, this byte would hold data[256], which is 256 * 7 + 1
  // = 1793, or 0x01 in eight bits.
  EXPECT_EQ(b.Read(0x3100, 1)[0], 0xFF) << "the next page is untouched";
}

TEST(SpiFlash, ACommandCutShortDoesNothing) {
  Bench b;
  b.Command(0x06);
  // A complete data byte arrives before the three extra clocks, yet the broken byte after it voids
  // the whole command, including the byte already received.
  b.Select();
  b.Byte(0x02);
  b.Address(0x4000);
  b.Byte(0x00);
  for (int i = 0; i < 3; ++i) b.Bit(false);  // CS rises inside a byte
  b.Deselect();
  EXPECT_EQ(b.Read(0x4000, 1)[0], 0xFF);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWel, SpiFlash::kStatusWel) << "nothing ran, the latch stays";
}

TEST(SpiFlash, WriteInProgressForTheProgramAndEraseTimes) {
  Bench b;
  uint64_t start = b.clock_.NowNs();
  b.Command(0x06);
  b.Program(0x5000, {0x00});
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, SpiFlash::kStatusWip);
  // Busy: everything but RDSR is ignored, and counted.
  EXPECT_EQ(b.Read(0x5000, 1)[0], 0xFF) << "the read is ignored while busy (MISO floats)";
  EXPECT_EQ(b.flash_.commands_while_busy(), 1u) << "the status polls do not count";
  // The step is worked out from start, less any time already passed, and lands one nanosecond
  // before the end. The part must still be busy there and ready one nanosecond later.
  b.clock_.Advance(start + b.part_.page_program_ns - 1 - b.clock_.NowNs());
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, SpiFlash::kStatusWip);
  b.clock_.Advance(1);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, 0);
  EXPECT_EQ(b.Read(0x5000, 1)[0], 0x00);

  b.Command(0x06);
  start = b.clock_.NowNs();
  b.AddressCommand(0x20, 0x5000);
  b.clock_.Advance(b.part_.sector_erase_ns - 1);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, SpiFlash::kStatusWip);
  b.clock_.Advance(start + b.part_.sector_erase_ns - b.clock_.NowNs());
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, 0);
  EXPECT_EQ(b.flash_.commands_while_busy(), 1u);
}

TEST(SpiFlash, BlockEraseClearsTheWhole64KbBlockForItsOwnTime) {
  Bench b;
  // These are the last byte before the block, its first and last bytes, and the first byte after
  // it, so an erase that is too wide or too narrow shows up.
  for (uint32_t a : {0x0FFFFu, 0x10000u, 0x1FFFFu, 0x20000u}) b.EnabledProgram(a, {0x00});
  b.AddressCommand(0xD8, 0x1ABCD);  // without WREN
  EXPECT_EQ(b.Read(0x10000, 1)[0], 0x00);

  b.Command(0x06);
  uint64_t start = b.clock_.NowNs();
  b.AddressCommand(0xD8, 0x1ABCD);  // any address inside the block
  b.clock_.Advance(start + b.part_.block_erase_ns - 1 - b.clock_.NowNs());
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, SpiFlash::kStatusWip);
  b.clock_.Advance(1);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, 0);
  EXPECT_EQ(b.Read(0x0FFFF, 1)[0], 0x00) << "the block before";
  EXPECT_EQ(b.Read(0x10000, 1)[0], 0xFF);
  EXPECT_EQ(b.Read(0x1FFFF, 1)[0], 0xFF);
  EXPECT_EQ(b.Read(0x20000, 1)[0], 0x00) << "the block after";
  EXPECT_EQ(b.flash_.block_erases(), 1u);
  EXPECT_EQ(b.flash_.sector_erases(), 0u);
}

TEST(SpiFlash, BlockEraseIsIgnoredWithoutTheCommandOrWithAProtectedSector) {
  Bench small({0x1F, 0x00, 0x60});  // AT25F512A: no 64 KB erase
  // The sector is unprotected first, so protection cannot be the reason the erase does nothing.
  small.Enabled(0x39, 0x0000);
  small.EnabledProgram(0x0000, {0x00});
  small.Enabled(0xD8, 0x0000);
  EXPECT_EQ(small.Read(0x0000, 1)[0], 0x00);
  EXPECT_EQ(small.flash_.block_erases(), 0u);

  Bench atmel(kAtmel);
  atmel.Enabled(0x39, 0x10000);
  atmel.EnabledProgram(0x10000, {0x00});
  atmel.Enabled(0xD8, 0x00000);
  EXPECT_EQ(atmel.flash_.block_erases(), 0u) << "the first block is protected";
  atmel.Enabled(0xD8, 0x10000);
  EXPECT_EQ(atmel.Read(0x10000, 1)[0], 0xFF);
  EXPECT_EQ(atmel.flash_.block_erases(), 1u);
}

TEST(SpiFlash, DataThatChangesWithTheRisingEdgeIsTakenAsItWasBefore) {
  Bench b;
  // WREN (0000 0110) with each bit put on the data line in the same step as
  // the clock's rise: the part samples the level set up before, 0000 0011.
  b.Select();
  // Select left MOSI low, so that is the level the first rising edge samples.
  bool before = false;
  for (int i = 7; i >= 0; --i) {
    bool bit = ((0x06 >> i) & 1) != 0;
    // Clock and data change in one call, so the part takes the previous bit. Sent 0,0,0,0,0,1,1,0
    // it sees 0,0,0,0,0,0,1,1, and only the sixth and eighth bits differ from the one before,
    // which gives two unstable edges.
    b.flash_.SetPins(false, true, bit);
    b.flash_.SetPins(false, false, bit);
    if (bit != before) {
      EXPECT_GT(b.flash_.unstable_data_edges(), 0u);
    }
    before = bit;
  }
  b.Deselect();
  EXPECT_EQ(b.flash_.unstable_data_edges(), 2u) << "the two bits that changed";
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWel, 0) << "0x03 is not a write enable";
  b.Command(0x06);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWel, SpiFlash::kStatusWel);
  EXPECT_EQ(b.flash_.unstable_data_edges(), 2u) << "set up before the edge";
}

TEST(SpiFlash, AStuckPartStaysBusy) {
  SpiFlashOptions options;
  options.busy_stuck = true;
  Bench b(kWinbond, options);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, 0) << "ready until the first program";
  b.Command(0x06);
  b.Program(0x0000, {0x00});
  b.clock_.AdvanceMs(60'000);
  EXPECT_EQ(b.Status() & SpiFlash::kStatusWip, SpiFlash::kStatusWip);
}

TEST(SpiFlash, AtmelSectorsPowerUpProtected) {
  Bench b(kAtmel);
  EXPECT_EQ(b.Status() & 0x0C, 0x0C) << "all sectors protected";
  b.Command(0x06);
  b.Program(0x10000, {0x00});
  b.WaitReady();
  EXPECT_EQ(b.Read(0x10000, 1)[0], 0xFF) << "protected: program ignored";
  // A refused program still uses up the latch, so the unprotect command below needs its own write
  // enable.
  EXPECT_FALSE(b.flash_.write_enabled());

  b.Command(0x06);
  b.AddressCommand(0x39, 0x10000);  // unprotect the 64 KB sector at 0x10000
  EXPECT_EQ(b.Status() & 0x0C, 0x04) << "some protected";
  EXPECT_FALSE(b.flash_.SectorProtected(0x1FFFF));
  EXPECT_TRUE(b.flash_.SectorProtected(0x20000));
  b.Command(0x06);
  b.Program(0x10000, {0x00});
  b.WaitReady();
  EXPECT_EQ(b.Read(0x10000, 1)[0], 0x00);

  b.Command(0x06);
  b.AddressCommand(0x36, 0x10000);
  b.Command(0x06);
  b.AddressCommand(0x20, 0x10000);
  b.WaitReady();
  EXPECT_EQ(b.Read(0x10000, 1)[0], 0x00) << "protected again: the erase is ignored";
  EXPECT_EQ(b.flash_.sector_erases(), 0u);

  // The sector stays protected only because the refused erase above also dropped the latch.
  b.AddressCommand(0x39, 0x10000);  // without WREN
  EXPECT_TRUE(b.flash_.SectorProtected(0x10000));
}

TEST(SpiFlash, PartsOfTheTableHaveTheirRealSizes) {
  struct Case {
    std::array<uint8_t, 3> id;
    size_t bytes;
    bool protects;
    bool blockErase = true;
  };
  // Where the third ID byte is 0x13 to 0x17, the expected size is two to that power: 0x13 gives
  // 2^19, or 512 KB. The 0x1F and 0xBF entries do not follow this, and 0x77 expects size zero.
  const Case kCases[] = {
      {{0x1F, 0x00, 0x60}, 64 * 1024, true, false}, {{0x1F, 0x45, 0x01}, 1 << 20, true},
      {{0xC2, 0x20, 0x14}, 1 << 20, false},         {{0xC2, 0x20, 0x15}, 2 << 20, false},
      {{0xC2, 0x20, 0x16}, 4 << 20, false},         {{0xC2, 0x20, 0x17}, 8 << 20, false},
      {{0xEF, 0x30, 0x15}, 2 << 20, false},         {{0xEF, 0x30, 0x14}, 1 << 20, false},
      {{0x20, 0x71, 0x14}, 1 << 20, false},         {{0xBF, 0x25, 0x8E}, 1 << 20, false},
      {{0xBF, 0x8E, 0x00}, 1 << 20, false},         {{0x12, 0x34, 0x13}, 512 * 1024, false},
      {{0xEF, 0x30, 0x77}, 0, false},
  };
  for (const Case& c : kCases) {
    SpiFlashPart part = SpiFlashPartFor(c.id);
    EXPECT_EQ(part.bytes, c.bytes) << part.name;
    EXPECT_EQ(part.protect_unit != 0, c.protects) << part.name;
    EXPECT_EQ(part.block_erase_ns != 0, c.blockErase) << part.name;
    EXPECT_EQ(part.jedec, c.id);
  }
}

// ---- Through the controller: the SPI bit register 0x51, the host's while 0x50 holds 0xC0.

struct PinNic {
  PinNic() : nic(simtest::MakeNic("VXG7revB", R"("flash": {"jedec": "C2 20 15"})")) {}
  // Takes ownership of a board that is already loaded and must not be null, since it is
  // dereferenced at once.
  explicit PinNic(std::unique_ptr<Board> board) {
    nic.board = std::move(board);
    nic.c = nic.board->ControllerAt(0);
    nic.io = static_cast<uint16_t>(nic.c->io_base());
  }
  simtest::Nic nic;

  // In these values 0x40 raises CS, 0x20 is SCK and 0x10 is MOSI; MISO reads back in bit 3.
  void Pins(uint8_t v) { nic.Out(0x51, v, 1); }
  void OutByte(uint8_t v) {
    for (int i = 7; i >= 0; --i) {
      uint8_t d = static_cast<uint8_t>(((v >> i) & 1) << 4);
      Pins(0x80 | d);
      Pins(0xA0 | d);
      Pins(0x80 | d);
    }
  }
  uint8_t InByte() {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) {
      Pins(0x80);
      Pins(0xA0);
      v = static_cast<uint8_t>((v << 1) | ((nic.In(0x51, 1) >> 3) & 1));
      Pins(0x80);
    }
    return v;
  }
  // One command: the bytes sent with the flash selected, then CS released.
  void Send(std::initializer_list<uint8_t> bytes) {
    Pins(0x80);
    for (uint8_t b : bytes) OutByte(b);
    Pins(0xC0);
  }
  std::vector<uint8_t> Jedec() {
    Pins(0x80);
    OutByte(0x9F);
    // A braced list is evaluated left to right, so the three reads keep the order of the ID bytes.
    std::vector<uint8_t> id = {InByte(), InByte(), InByte()};
    Pins(0xC0);
    return id;
  }
};

TEST(SpiFlashPins, TheHostReachesTheFlashOnlyWhileHoldingIt) {
  PinNic p;
  ASSERT_NE(p.nic.c, nullptr);
  EXPECT_EQ(p.Jedec(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF})) << "the management side holds the pins";
  p.nic.Out(0x50, 0xC0, 1);
  EXPECT_EQ(p.Jedec(), (std::vector<uint8_t>{0xC2, 0x20, 0x15}));
  p.nic.Out(0x50, 0x00, 1);
  EXPECT_EQ(p.Jedec(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

TEST(SpiFlashPins, ProgramsAndErasesAreCountedInTheStats) {
  PinNic p;
  p.nic.Out(0x50, 0xC0, 1);
  p.Send({0x06});
  p.Send({0x20, 0x00, 0x00, 0x00});
  p.Send({0x06});  // busy: ignored
  // All five bytes go out under one CS, so they count as one ignored command, bringing the total
  // to two.
  p.Send({0x06, 0xD8, 0x01, 0x00, 0x00});
  const Stats& stats = p.nic.board->stats();
  EXPECT_EQ(stats.flash_sector_erases, 1u);
  EXPECT_EQ(stats.flash_page_programs, 0u);
  EXPECT_EQ(stats.flash_commands_while_busy, 2u);
  p.nic.board->DelayMs(100);
  p.Send({0x06});
  p.Send({0xD8, 0x01, 0x00, 0x00});
  EXPECT_EQ(stats.flash_block_erases, 1u);
  EXPECT_EQ(stats.flash_unstable_data_edges, 0u);
}

TEST(SpiFlashPins, TheImageFileIsLoadedAndSavedBackAfterAWrite) {
  testsupport::TempDir dir;
  std::string image(64 * 1024, '\xFF');
  image[0x1000] = 0x5A;
  dir.Write("flash.bin", image);
  std::string error;
  dir.Write("board.json", testsupport::OneControllerBoard("VXG7revE", R"("flash": {"jedec": "1F 00 60", "file": "flash.bin"})"));
  auto board = Board::Load(dir.Path("board.json"), &error);
  ASSERT_NE(board, nullptr) << error;
  EXPECT_EQ(board->PartsAt(0)->flash()->Peek(0x1000), 0x5A);
  EXPECT_TRUE(board->PartsAt(0)->flash()->SectorProtected(0)) << "an Atmel part";

  // The board has moved into p, so from here it is reached through p.nic.board.
  PinNic p(std::move(board));
  p.nic.Out(0x50, 0xC0, 1);
  p.Send({0x06});
  p.Send({0x39, 0x00, 0x00, 0x00});  // unprotect the first 32 KB
  p.Send({0x06});
  p.Send({0x02, 0x00, 0x10, 0x00, 0x42});
  ASSERT_TRUE(p.nic.board->Save(&error)) << error;
  std::string saved = dir.Read("flash.bin");
  ASSERT_EQ(saved.size(), image.size());
  // The file held 0x5A and the program sent 0x42; programming can only clear bits, which leaves
  // 0x42.
  EXPECT_EQ(static_cast<uint8_t>(saved[0x1000]), 0x5A & 0x42);
  EXPECT_EQ(p.nic.board->stats().flash_page_programs, 1u);
}

}  // namespace
}  // namespace sim
