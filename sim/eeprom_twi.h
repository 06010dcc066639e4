// A two-wire (I2C) serial EEPROM of 256 bytes to 2 KB in the style of the
// 24C02..24C16 parts, driven at line level: SCL and SDA (open drain).
//
// Behaviour of the parts:
// - START is SDA falling while SCL is high, STOP is SDA rising while SCL is
//   high, both seen on the wired-AND line: while the part holds SDA low the
//   master cannot make either. Bits are sampled on the rising SCL edge; the
//   part changes SDA only on the falling edge. When SCL and SDA change in one
//   call, the SCL edge comes first (on the old SDA level): SDA must be set up
//   while SCL is low.
// - Device select 1010 b2 b1 b0 R/W: the block bits b2..b0 above the size are
//   the chip-address pins, tied low, so a 512-byte part answers 0xA0 and 0xA2
//   only; the used block bits are address bits 8 and up. A select of another
//   device type or another chip address, or any select during a write cycle,
//   is not acknowledged (acknowledge polling).
// - Write: select, word address, data bytes into a 16-byte page buffer that
//   wraps within the page. A STOP after at least one complete data byte
//   programs the bytes received (a partial byte is dropped) and starts the
//   write cycle; a START in between abandons the write, but the word address
//   stays set (random read).
// - Read: from the address counter (last address accessed + 1), sequentially
//   across the whole array, wrapping at the end. After each byte the master
//   acknowledges (the part sends the next byte) or not (the part releases SDA
//   and waits for a STOP or START). The block bits of a read select do not
//   move the counter.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/clock.h"
#include "sim/part_image.h"

namespace sim {

// Write cycle time (the data sheets' maximum).
inline constexpr uint64_t kTwiWriteCycleNs = 5'000'000;

struct TwiOptions {
  uint64_t write_cycle_ns = kTwiWriteCycleNs;
  // Byte addresses whose programming does not take: the byte keeps its old
  // value, the cycle still runs and the byte is counted.
  std::vector<unsigned> fail_words;
};

class TwiEeprom {
 public:
  static constexpr unsigned kPageSize = 16;

  // The image holds the bytes in address order; its size (a power of two
  // from 256 to 2048) is the size of the part.
  TwiEeprom(const Clock& clock, PartImage& image, TwiOptions options = {});

  // The master's SCL level and its SDA output (true = released, false =
  // pulled low); call on every change.
  void SetLines(bool scl, bool sdaMaster);
  // The SDA line now: low when the master or the part pulls it low.
  bool Sda() const { return sda_master_ && !slave_low_; }

  // Direct access; the address is taken modulo the size. PokeByte programs
  // the byte as a write would (fail_words apply; counted), without the bus
  // protocol and without a busy period.
  uint8_t PeekByte(unsigned a) const;
  void PokeByte(unsigned a, uint8_t v);
  unsigned Size() const { return size_; }
  uint64_t write_cycle_ns() const { return options_.write_cycle_ns; }

  // True while a write cycle runs.
  bool Busy() const;
  // Bytes programmed (page writes count each byte received, PokeByte one),
  // including those that failed to take.
  uint64_t byte_writes() const { return byte_writes_; }
  // Write cycles started by a STOP.
  uint64_t write_cycles() const { return write_cycles_; }

 private:
  enum class State { kIdle, kReceive, kTransmit };
  enum class Field { kSelect, kWordAddress, kData };

  void Start();
  void Stop();
  void Rising(bool bit);
  void Falling();
  void ByteReceived();
  void LoadNextByte();
  void Program(unsigned a, uint8_t v);

  const Clock& clock_;
  PartImage& image_;
  TwiOptions options_;
  unsigned size_;
  unsigned blocks_;  // 256-byte blocks, addressed by the select's block bits

  bool scl_ = true;
  bool sda_master_ = true;
  bool slave_low_ = false;

  State state_ = State::kIdle;
  Field field_ = Field::kSelect;
  unsigned bits_ = 0;  // rising edges in the current byte; 9 = acknowledge clock
  uint8_t shift_ = 0;
  bool read_ = false;        // the select asked for a read
  bool master_ack_ = false;  // after a byte sent
  unsigned block_ = 0;
  unsigned counter_ = 0;  // address counter

  std::array<uint8_t, kPageSize> page_{};
  std::array<bool, kPageSize> page_loaded_{};
  unsigned data_bytes_ = 0;

  uint64_t busy_until_ns_ = 0;
  uint64_t byte_writes_ = 0;
  uint64_t write_cycles_ = 0;
};

}  // namespace sim
