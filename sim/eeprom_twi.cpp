// Two-wire EEPROM chip model.
#include "sim/eeprom_twi.h"

#include <algorithm>
#include <cassert>

#include "sim/regs.h"

namespace sim {

namespace {

// Decodes bus conditions from the levels given to SetLines and answers by pulling SDA low through
// slave_low_. Clock edges drive Rising and Falling, which count bits_ up to 9 per byte;
// ByteReceived interprets a finished byte by field_: select, word address, then data. Data waits
// in page_ until Stop programs it and starts the busy period. Reads leave through LoadNextByte,
// which shares counter_ with the write path, so a write that sends only the address positions the
// next read.
constexpr uint8_t kDeviceTypeMask = 0xF0;

}  // namespace

TwiEeprom::TwiEeprom(const Clock& clock, PartImage& image, TwiOptions options)
    : clock_(clock),
      image_(image),
      options_(std::move(options)),
      size_(static_cast<unsigned>(image.size())),
      blocks_(size_ / 256) {
  assert(size_ >= 256 && size_ <= 2048 && (size_ & (size_ - 1)) == 0);
  if (blocks_ == 0) blocks_ = 1;
}

bool TwiEeprom::Busy() const { return clock_.NowNs() < busy_until_ns_; }

void TwiEeprom::SetLines(bool scl, bool sdaMaster) {
  const bool lineBefore = Sda();
  if (scl != scl_) {
    scl_ = scl;
    if (scl) {
      Rising(lineBefore);
    } else {
      Falling();
    }
  }
  const bool lineMid = Sda();
  sda_master_ = sdaMaster;
  const bool lineAfter = Sda();
  if (scl_ && lineMid && !lineAfter) Start();
  if (scl_ && !lineMid && lineAfter) Stop();
}

void TwiEeprom::Start() {
  // A START in the middle of a write abandons it; the word address stays.
  state_ = State::kReceive;
  field_ = Field::kSelect;
  bits_ = 0;
  shift_ = 0;
  slave_low_ = false;
  data_bytes_ = 0;
  page_loaded_.fill(false);
}

void TwiEeprom::Stop() {
  if (state_ == State::kReceive && field_ == Field::kData && data_bytes_ > 0) {
    // counter_ wraps within the page while data arrives, so it still names the page being written:
    // three bytes from 0x1E fill slots 14, 15 and 0, leave counter_ at 0x11 and give base 0x10.
    const unsigned base = counter_ & ~(kPageSize - 1);
    for (unsigned i = 0; i < kPageSize; ++i) {
      if (!page_loaded_[i]) continue;
      Program(base + i, page_[i]);
      ++byte_writes_;
    }
    ++write_cycles_;
    busy_until_ns_ = clock_.NowNs() + options_.write_cycle_ns;
  }
  state_ = State::kIdle;
  slave_low_ = false;
  data_bytes_ = 0;
  page_loaded_.fill(false);
}

void TwiEeprom::Rising(bool bit) {
  if (state_ == State::kIdle) return;
  if (bits_ < 8) {
    if (state_ == State::kReceive) {
      shift_ = static_cast<uint8_t>((shift_ << 1) | (bit ? 1 : 0));
      if (++bits_ == 8) ByteReceived();
    } else {
      ++bits_;  // the master samples the bit the part drives
    }
  } else if (bits_ == 8) {
    // A low SDA is the master's acknowledge; it is kept for the next falling edge, where the part
    // may change SDA.
    if (state_ == State::kTransmit) master_ack_ = !bit;
    bits_ = 9;
  }
}

void TwiEeprom::Falling() {
  if (state_ == State::kIdle) return;
  if (state_ == State::kReceive) {
    if (bits_ == 8) {
      slave_low_ = true;  // acknowledge the byte
    } else if (bits_ == 9) {
      slave_low_ = false;
      bits_ = 0;
      shift_ = 0;
      // A write select has already moved field_ on, so this holds only after a read select. The
      // first data bit must go out on this same edge.
      if (field_ == Field::kSelect && read_) {
        state_ = State::kTransmit;
        LoadNextByte();
      }
    }
    return;
  }
  // Sending.
  if (bits_ >= 1 && bits_ <= 7) {
    // After one rising edge bits_ is 1 and bit 6 goes out; LoadNextByte has already put out bit 7.
    slave_low_ = ((shift_ >> (7 - bits_)) & 1) == 0;
  } else if (bits_ == 8) {
    slave_low_ = false;  // the master's acknowledge
  } else if (bits_ == 9) {
    if (master_ack_) {
      LoadNextByte();
    } else {
      state_ = State::kIdle;  // wait for STOP or START
      slave_low_ = false;
    }
  }
}

void TwiEeprom::LoadNextByte() {
  shift_ = PeekByte(counter_);
  counter_ = (counter_ + 1) % size_;
  bits_ = 0;
  slave_low_ = (shift_ & 0x80) == 0;
}

void TwiEeprom::ByteReceived() {
  switch (field_) {
    case Field::kSelect: {
      const unsigned block = (shift_ >> 1) & 7;
      if ((shift_ & kDeviceTypeMask) != TWI_DEVICE_SELECT || block >= blocks_ || Busy()) {
        // Going idle makes the next Falling return early, so SDA stays released.
        state_ = State::kIdle;  // not for us, or busy: no acknowledge
        return;
      }
      read_ = (shift_ & 1) != 0;
      block_ = block;
      if (!read_) field_ = Field::kWordAddress;
      return;
    }
    case Field::kWordAddress:
      counter_ = ((block_ << 8) | shift_) % size_;
      field_ = Field::kData;
      return;
    case Field::kData: {
      const unsigned offset = counter_ & (kPageSize - 1);
      page_[offset] = shift_;
      page_loaded_[offset] = true;
      ++data_bytes_;
      counter_ = (counter_ & ~(kPageSize - 1)) | ((offset + 1) & (kPageSize - 1));
      return;
    }
  }
}

void TwiEeprom::Program(unsigned a, uint8_t v) {
  a %= size_;
  if (std::find(options_.fail_words.begin(), options_.fail_words.end(), a) != options_.fail_words.end()) return;
  image_.Set(a, v);
}

uint8_t TwiEeprom::PeekByte(unsigned a) const { return image_.Get(a % size_); }

// A call in the middle of a bus transfer leaves counter_ and the page buffer as they are.
void TwiEeprom::PokeByte(unsigned a, uint8_t v) {
  Program(a, v);
  ++byte_writes_;
}

}  // namespace sim
