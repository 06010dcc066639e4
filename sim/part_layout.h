// Sizes of the non-volatile parts a controller can carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

enum class EepromType { k93C46, k93C56, k93C66, kTwoWire, kNone };

// Bytes of the part's image: 128, 256, 512 for the Microwire parts (64, 128,
// 256 words), 2048 for the two-wire part (11-bit byte addresses), 0 for none.
size_t EepromBytes(EepromType type);
// Units that eeprom.fail_words indexes: words on Microwire parts, bytes on
// the two-wire part.
size_t EepromUnits(EepromType type);

constexpr size_t kEfuseBytes = 256;

// Capacity in bytes from the JEDEC identification (manufacturer, type,
// capacity); 0 when the code is not one this board knows.
size_t FlashBytesFromJedec(const std::array<uint8_t, 3>& jedec);

}  // namespace sim
