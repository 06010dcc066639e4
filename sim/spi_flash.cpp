// SPI NOR flash chip model.
#include "sim/spi_flash.h"

#include <algorithm>
#include <cassert>

namespace sim {

namespace {

constexpr uint8_t kOpRead = 0x03;
constexpr uint8_t kOpPageProgram = 0x02;
constexpr uint8_t kOpSectorErase = 0x20;
constexpr uint8_t kOpBlockErase = 0xD8;
constexpr uint8_t kOpReadStatus = 0x05;
constexpr uint8_t kOpWriteEnable = 0x06;
constexpr uint8_t kOpWriteDisable = 0x04;
constexpr uint8_t kOpJedecId = 0x9F;
constexpr uint8_t kOpProtectSector = 0x36;
constexpr uint8_t kOpUnprotectSector = 0x39;

constexpr uint8_t kAtmel = 0x1F;
constexpr size_t kKb = 1024;
constexpr size_t kMb = 1024 * 1024;
// Model times are in nanoseconds, the unit of the clock's NowNs(), so 2500 * kUs is 2.5 ms.
constexpr uint64_t kUs = 1000;
constexpr uint64_t kMs = 1000 * 1000;

struct PartRow {
  SpiFlashPart part;
  // A zero mask byte leaves that position out of the comparison, so the row accepts any value
  // there.
  std::array<uint8_t, 3> mask;  // identification bits that must match
};

constexpr std::array<uint8_t, 3> kAll = {0xFF, 0xFF, 0xFF};

// The parts the controllers' boards carry, with their data-sheet timings
// (page program, 4 KB erase and 64 KB block erase, typical). The AT25F512A
// has no 64 KB erase.
const PartRow kParts[] = {
    {{"AT25F512A", {0x1F, 0x00, 0x60}, 64 * kKb, 2500 * kUs, 60 * kMs, 32 * kKb, 0}, kAll},
    {{"AT26DF081A", {0x1F, 0x45, 0x01}, 1 * kMb, 1000 * kUs, 50 * kMs, 64 * kKb, 400 * kMs}, kAll},
    {{"MX25L805D", {0xC2, 0x20, 0x14}, 1 * kMb, 1400 * kUs, 60 * kMs, 0, 700 * kMs}, kAll},
    {{"MX25L1605D", {0xC2, 0x20, 0x15}, 2 * kMb, 1400 * kUs, 60 * kMs, 0, 700 * kMs}, kAll},
    {{"MX25L3205D", {0xC2, 0x20, 0x16}, 4 * kMb, 1400 * kUs, 60 * kMs, 0, 700 * kMs}, kAll},
    {{"MX25L6405D", {0xC2, 0x20, 0x17}, 8 * kMb, 1400 * kUs, 60 * kMs, 0, 700 * kMs}, kAll},
    {{"W25X16", {0xEF, 0x30, 0x15}, 2 * kMb, 1500 * kUs, 30 * kMs, 0, 150 * kMs}, kAll},
    {{"W25X80A", {0xEF, 0x30, 0x14}, 1 * kMb, 1500 * kUs, 30 * kMs, 0, 150 * kMs}, kAll},
    {{"M25PX80", {0x20, 0x71, 0x14}, 1 * kMb, 800 * kUs, 70 * kMs, 0, 700 * kMs}, kAll},
    {{"SST25VF080B", {0xBF, 0x25, 0x8E}, 1 * kMb, 1000 * kUs, 18 * kMs, 0, 18 * kMs}, kAll},
    // The same part as identified by its device byte 0x8E alone.
    {{"SST25VF080B", {0xBF, 0x8E, 0x00}, 1 * kMb, 1000 * kUs, 18 * kMs, 0, 18 * kMs}, {0xFF, 0xFF, 0x00}},
};

constexpr uint64_t kGenericProgramNs = 1500 * kUs;
constexpr uint64_t kGenericEraseNs = 50 * kMs;
constexpr uint64_t kGenericBlockEraseNs = 500 * kMs;
constexpr size_t kBlockBytes = 64 * kKb;

bool Matches(const PartRow& row, const std::array<uint8_t, 3>& jedec) {
  for (size_t i = 0; i < 3; ++i) {
    if ((jedec[i] & row.mask[i]) != (row.part.jedec[i] & row.mask[i])) return false;
  }
  return true;
}

}  // namespace

SpiFlashPart SpiFlashPartFor(const std::array<uint8_t, 3>& jedec) {
  for (const PartRow& row : kParts) {
    if (Matches(row, jedec)) {
      SpiFlashPart part = row.part;
      part.jedec = jedec;
      return part;
    }
  }
  SpiFlashPart part{"generic", jedec, 0, kGenericProgramNs, kGenericEraseNs, 0, kGenericBlockEraseNs};
  if (jedec[0] == kAtmel) {
    // Atmel: device byte 1 carries a density code in bits 0-4 (4 = 4 Mbit).
    unsigned density = jedec[1] & 0x1F;
    if (density >= 2 && density <= 9) part.bytes = size_t{1} << (density + 15);
    part.protect_unit = 64 * kKb;
    return part;
  }
  // The usual JEDEC rule: the capacity byte is log2 of the size in bytes.
  unsigned code = jedec[2];
  if (code >= 0x10 && code <= 0x18) part.bytes = size_t{1} << code;  // 64 KB to 16 MB
  return part;
}

SpiFlash::SpiFlash(const SpiFlashPart& part, const Clock& clock, PartImage& image, SpiFlashOptions options)
    : part_(part), clock_(clock), image_(image), options_(options) {
  // A zero size would break the address wrapping, which divides by part_.bytes.
  assert(image_.size() == part_.bytes && part_.bytes > 0);
  // Rounding up gives a partial last sector its own flag: 64 KB in 32 KB units makes two. The
  // vector stays empty on parts without protection, and the other methods test for that.
  if (part_.protect_unit) protected_.assign((part_.bytes + part_.protect_unit - 1) / part_.protect_unit, true);
}

// Nothing has to end an operation: the part turns ready once the clock reaches the stored time,
// unless stuck_ holds it busy.
bool SpiFlash::Busy() const { return stuck_ || clock_.NowNs() < busy_until_ns_; }

uint8_t SpiFlash::Status() const {
  uint8_t s = static_cast<uint8_t>((Busy() ? kStatusWip : 0) | (wel_ ? kStatusWel : 0));
  if (!protected_.empty()) {
    size_t n = static_cast<size_t>(std::count(protected_.begin(), protected_.end(), true));
    if (n == protected_.size()) {
      s |= kStatusAllProtected;
    } else if (n > 0) {
      s |= kStatusSomeProtected;
    }
  }
  return s;
}

bool SpiFlash::SectorProtected(uint32_t address) const {
  if (protected_.empty()) return false;
  return protected_[(address % part_.bytes) / part_.protect_unit];
}

void SpiFlash::SetPins(bool csHigh, bool sck, bool mosi) {
  bool setUp = mosi_;  // what the part sees at an edge of this change
  mosi_ = mosi;
  if (csHigh != cs_high_) {
    cs_high_ = csHigh;
    sck_ = sck;  // an edge together with the select misses the set-up time
    if (csHigh) {
      Execute();
      state_ = State::kIgnore;
      return;
    }
    state_ = State::kOpcode;
    bits_ = 0;
    shift_ = 0;
    byte_boundary_ = true;
    out_bit_ = -1;
    return;
  }
  if (csHigh) {
    sck_ = sck;
    return;
  }
  bool rising = sck && !sck_;
  bool falling = !sck && sck_;
  sck_ = sck;
  if (rising) {
    if (mosi != setUp && state_ != State::kOutput) ++unstable_data_edges_;
    RisingEdge(setUp);
  }
  if (falling) FallingEdge();
}

void SpiFlash::RisingEdge(bool mosi) {
  switch (state_) {
    case State::kOutput:
      return;  // the master samples MISO; MOSI is not looked at
    case State::kIgnore:
      byte_boundary_ = false;
      return;
    case State::kCommandDone:
      state_ = State::kIgnore;  // clocks past a complete command cancel it
      byte_boundary_ = false;
      return;
    case State::kOpcode:
    case State::kAddress:
    case State::kProgramData:
      break;
  }
  shift_ = static_cast<uint8_t>((shift_ << 1) | (mosi ? 1 : 0));
  // A partly received byte clears the boundary, which makes Execute() drop a program that ends in
  // mid-byte.
  byte_boundary_ = false;
  if (++bits_ < 8) return;
  bits_ = 0;
  byte_boundary_ = true;
  ByteIn(shift_);
}

void SpiFlash::ByteIn(uint8_t byte) {
  switch (state_) {
    case State::kOpcode:
      opcode_ = byte;
      if (Busy() && byte != kOpReadStatus) {
        ++commands_while_busy_;
        state_ = State::kIgnore;
        return;
      }
      address_ = 0;
      address_bytes_ = 0;
      switch (byte) {
        case kOpJedecId:
          output_ = Output::kJedec;
          out_index_ = 0;
          state_ = State::kOutput;
          return;
        case kOpReadStatus:
          output_ = Output::kStatus;
          state_ = State::kOutput;
          return;
        case kOpWriteEnable:
        case kOpWriteDisable:
          state_ = State::kCommandDone;
          return;
        case kOpRead:
        case kOpPageProgram:
        case kOpSectorErase:
          state_ = State::kAddress;
          return;
        case kOpBlockErase:
          state_ = part_.block_erase_ns ? State::kAddress : State::kIgnore;
          return;
        case kOpProtectSector:
        case kOpUnprotectSector:
          state_ = part_.protect_unit ? State::kAddress : State::kIgnore;
          return;
        default:
          state_ = State::kIgnore;
          return;
      }
    case State::kAddress:
      address_ = (address_ << 8) | byte;
      if (++address_bytes_ < 3) return;
      address_ %= static_cast<uint32_t>(part_.bytes);  // the part ignores the address bits above its size
      if (opcode_ == kOpRead) {
        output_ = Output::kArray;
        state_ = State::kOutput;
      } else if (opcode_ == kOpPageProgram) {
        page_.fill(0xFF);
        data_bytes_ = 0;
        state_ = State::kProgramData;
      } else {
        state_ = State::kCommandDone;
      }
      return;
    case State::kProgramData:
      page_[((address_ & 0xFF) + data_bytes_) % kPageBytes] = byte;  // wraps inside the page
      ++data_bytes_;
      return;
    case State::kOutput:
    case State::kCommandDone:
    case State::kIgnore:
      return;
  }
}

void SpiFlash::FallingEdge() {
  if (state_ != State::kOutput) return;
  // Both -1 (nothing driven yet) and 0 (last bit out) call for a new byte, which then goes out
  // from bit 7 down.
  if (out_bit_ <= 0) {
    out_byte_ = NextOutputByte();
    out_bit_ = 7;
  } else {
    --out_bit_;
  }
  miso_ = ((out_byte_ >> out_bit_) & 1) != 0;
}

uint8_t SpiFlash::NextOutputByte() {
  switch (output_) {
    case Output::kJedec: {
      uint8_t b = out_index_ < 3 ? part_.jedec[out_index_] : 0x00;
      ++out_index_;
      return b;
    }
    case Output::kStatus:
      // The status is computed afresh for each byte, so a master that keeps clocking sees WIP drop
      // within one command.
      return Status();
    case Output::kArray: {
      uint8_t b = image_.Get(address_);
      address_ = static_cast<uint32_t>((address_ + 1) % part_.bytes);
      return b;
    }
  }
  return 0xFF;
}

bool SpiFlash::Miso() const {
  if (cs_high_ || state_ != State::kOutput || out_bit_ < 0) return true;  // not driven: pulled up
  return miso_;
}

void SpiFlash::StartBusy(uint64_t ns) {
  busy_until_ns_ = clock_.NowNs() + ns;
  // Set only here, so a part with this option works normally until its first program or erase.
  if (options_.busy_stuck) stuck_ = true;
}

void SpiFlash::Execute() {
  bool complete = state_ == State::kCommandDone ||
                  (state_ == State::kProgramData && byte_boundary_ && data_bytes_ > 0);
  if (!complete) return;
  switch (opcode_) {
    case kOpWriteEnable:
      wel_ = true;
      return;
    case kOpWriteDisable:
      wel_ = false;
      return;
    case kOpPageProgram: {
      if (!wel_) return;
      wel_ = false;
      if (SectorProtected(address_)) return;
      uint32_t base = address_ & ~static_cast<uint32_t>(kPageBytes - 1);
      for (size_t i = 0; i < kPageBytes; ++i) image_.Set(base + i, image_.Get(base + i) & page_[i]);
      ++page_programs_;
      StartBusy(part_.page_program_ns);
      return;
    }
    case kOpSectorErase: {
      if (!wel_) return;
      wel_ = false;
      if (SectorProtected(address_)) return;
      uint32_t base = address_ & ~static_cast<uint32_t>(kSectorBytes - 1);
      for (size_t i = 0; i < kSectorBytes && base + i < part_.bytes; ++i) image_.Set(base + i, 0xFF);
      ++sector_erases_;
      StartBusy(part_.sector_erase_ns);
      return;
    }
    case kOpBlockErase: {
      if (!wel_) return;
      wel_ = false;
      uint32_t base = address_ & ~static_cast<uint32_t>(kBlockBytes - 1);
      for (size_t i = 0; i < kBlockBytes && base + i < part_.bytes; i += kSectorBytes) {
        if (SectorProtected(static_cast<uint32_t>(base + i))) return;
      }
      for (size_t i = 0; i < kBlockBytes && base + i < part_.bytes; ++i) image_.Set(base + i, 0xFF);
      ++block_erases_;
      StartBusy(part_.block_erase_ns);
      return;
    }
    case kOpProtectSector:
    case kOpUnprotectSector:
      if (!wel_) return;
      wel_ = false;
      protected_[address_ / part_.protect_unit] = opcode_ == kOpProtectSector;
      return;
    default:
      return;
  }
}

}  // namespace sim
