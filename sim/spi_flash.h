// An SPI NOR flash of the kinds that sit beside the controllers with a
// management processor, driven at pin level: chip select (active low),
// serial clock, data in (MOSI) and data out (MISO); SPI mode 0.
//
// Behaviour of the parts:
// - CS falling starts a command; input is sampled on rising SCK edges, most
//   significant bit first, and must be set up before the edge: data that
//   changes together with the rising edge is missed (the part takes the
//   level it had before, and the edge is counted); the part drives MISO after each falling edge of
//   an output phase (so the first output bit is valid after the falling
//   edge that follows the last input bit). With CS high MISO floats (reads 1).
// - Opcodes: 0x9F JEDEC ID (three bytes, then 0x00), 0x05 RDSR (the status
//   byte, repeated while clocking goes on), 0x03 READ (24-bit address, then
//   data across the array, wrapping at its end; address bits above the size
//   are ignored), 0x06 WREN / 0x04 WRDI (the write enable latch, WEL),
//   0x02 PAGE PROGRAM (24-bit address, then data into a 256-byte page buffer
//   that wraps inside the page), 0x20 SECTOR ERASE (4 KB), 0xD8 BLOCK ERASE
//   (64 KB, on the parts that have it), and on the parts with per-sector
//   protection 0x36 PROTECT / 0x39 UNPROTECT SECTOR (24-bit address). Other
//   opcodes are ignored.
// - WREN, WRDI, program, erase, protect and unprotect execute when CS rises
//   on a byte boundary after a complete command (a program needs at least
//   one whole data byte); a command cut short does nothing. Program, erase,
//   protect and unprotect need WEL and clear it whether or not they changed
//   anything; without it they change nothing.
// - PAGE PROGRAM ANDs the page buffer into the array (bits only go from 1
//   to 0); bytes not sent leave the array as it was. SECTOR ERASE sets the
//   4 KB sector to 0xFF, BLOCK ERASE the 64 KB block; a block erase on a
//   part with per-sector protection needs every sector of the block
//   unprotected.
// - Program and erase are self-timed: the status register's WIP bit (bit 0)
//   reads 1 for the part's program or erase time on the virtual clock; WEL
//   is bit 1. While WIP is set every opcode other than RDSR is ignored (and
//   counted: a driver that talks to a busy part has a fault).
// - Parts with per-sector protection (the Atmel ones) power up with every
//   protection sector protected; a protected sector ignores program and
//   erase. Status bits 2-3 report it: 11 all protected, 01 some, 00 none.
//
// Every part gets this one command set, with its own size, timings and
// protection. Where a data sheet differs (the AT25F512A erases 32 KB
// sectors only; the SST25VF080B programs byte by byte and powers up with
// its block-protection bits set), the board keeps the common set: those
// differences are left out of the model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/clock.h"
#include "sim/part_image.h"

namespace sim {

struct SpiFlashPart {
  const char* name;
  std::array<uint8_t, 3> jedec;  // what 0x9F answers
  size_t bytes;                  // 0: not a size this board can hold
  uint64_t page_program_ns;      // typical times of the data sheets
  uint64_t sector_erase_ns;
  size_t protect_unit;           // bytes per protection sector; 0: no per-sector protection
  uint64_t block_erase_ns;       // 64 KB block erase 0xD8, typical; 0: the part has none
};

// The part that answers with these identification bytes: a part of the
// table, or for other codes a generic part whose size follows from the
// code (bytes 0 when it does not).
SpiFlashPart SpiFlashPartFor(const std::array<uint8_t, 3>& jedec);

struct SpiFlashOptions {
  // The part stays busy after its first program or erase.
  bool busy_stuck = false;
};

class SpiFlash {
 public:
  static constexpr size_t kPageBytes = 256;
  static constexpr size_t kSectorBytes = 4096;
  static constexpr uint8_t kStatusWip = 0x01;
  static constexpr uint8_t kStatusWel = 0x02;
  static constexpr uint8_t kStatusSomeProtected = 0x04;  // bits 2-3: 01
  static constexpr uint8_t kStatusAllProtected = 0x0C;   // bits 2-3: 11

  // The image holds the array in address order; its size is the part's.
  SpiFlash(const SpiFlashPart& part, const Clock& clock, PartImage& image, SpiFlashOptions options = {});

  // The levels driven now (cs true = deselected); call on every change.
  void SetPins(bool csHigh, bool sck, bool mosi);
  bool Miso() const;

  // Test access.
  const SpiFlashPart& part() const { return part_; }
  bool Busy() const;
  bool write_enabled() const { return wel_; }
  uint8_t Status() const;
  bool SectorProtected(uint32_t address) const;
  uint8_t Peek(uint32_t address) const { return image_.Get(address % image_.size()); }
  uint64_t page_programs() const { return page_programs_; }
  uint64_t sector_erases() const { return sector_erases_; }
  uint64_t block_erases() const { return block_erases_; }
  // Opcodes other than RDSR sent while the part was busy (and ignored).
  uint64_t commands_while_busy() const { return commands_while_busy_; }
  // Rising clock edges at which the data line changed with the clock.
  uint64_t unstable_data_edges() const { return unstable_data_edges_; }

 private:
  enum class State { kOpcode, kAddress, kProgramData, kOutput, kCommandDone, kIgnore };
  enum class Output { kJedec, kStatus, kArray };

  void RisingEdge(bool mosi);
  void FallingEdge();
  void ByteIn(uint8_t byte);
  uint8_t NextOutputByte();
  void Execute();
  void StartBusy(uint64_t ns);

  SpiFlashPart part_;
  const Clock& clock_;
  PartImage& image_;
  SpiFlashOptions options_;

  bool cs_high_ = true;
  bool sck_ = false;
  bool mosi_ = false;  // the level driven before the current change

  State state_ = State::kIgnore;
  uint8_t opcode_ = 0;
  unsigned bits_ = 0;  // bits of the current input byte
  uint8_t shift_ = 0;
  unsigned address_bytes_ = 0;
  uint32_t address_ = 0;
  bool byte_boundary_ = true;

  Output output_ = Output::kStatus;
  unsigned out_index_ = 0;  // byte of the output phase
  int out_bit_ = -1;        // -1: no bit driven yet
  uint8_t out_byte_ = 0;
  bool miso_ = true;

  std::array<uint8_t, kPageBytes> page_{};
  unsigned data_bytes_ = 0;

  bool wel_ = false;
  uint64_t busy_until_ns_ = 0;
  bool stuck_ = false;
  std::vector<bool> protected_;  // per protection sector
  uint64_t page_programs_ = 0;
  uint64_t sector_erases_ = 0;
  uint64_t block_erases_ = 0;
  uint64_t commands_while_busy_ = 0;
  uint64_t unstable_data_edges_ = 0;
};

}  // namespace sim
