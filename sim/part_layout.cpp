#include "sim/part_layout.h"

namespace sim {

size_t EepromBytes(EepromType type) {
  switch (type) {
    case EepromType::k93C46: return 128;
    case EepromType::k93C56: return 256;
    case EepromType::k93C66: return 512;
    case EepromType::kTwoWire: return 512;
    case EepromType::kNone: return 0;
  }
  return 0;
}

size_t EepromUnits(EepromType type) {
  return type == EepromType::kTwoWire ? EepromBytes(type) : EepromBytes(type) / 2;
}

size_t FlashBytesFromJedec(const std::array<uint8_t, 3>& jedec) {
  constexpr uint8_t kAtmel = 0x1F;
  if (jedec[0] == kAtmel) {
    // Atmel: device byte 1 carries a density code in bits 0-4 (4 = 4 Mbit).
    unsigned density = jedec[1] & 0x1F;
    if (density < 2 || density > 9) return 0;
    return size_t{1} << (density + 15);
  }
  // The usual JEDEC rule: the capacity byte is log2 of the size in bytes.
  unsigned code = jedec[2];
  if (code < 0x10 || code > 0x18) return 0;  // 64 KB to 16 MB
  return size_t{1} << code;
}

}  // namespace sim
