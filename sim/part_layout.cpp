/*
 * Maps EEPROM types to image sizes and addressable units, and takes the flash capacity from the
 * part that the SPI flash code selects for the JEDEC bytes.
 */
#include "sim/part_layout.h"

#include "sim/spi_flash.h"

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
  // A Microwire word is two bytes, so the 128 bytes of a k93C46 make 64 units.
  return type == EepromType::kTwoWire ? EepromBytes(type) : EepromBytes(type) / 2;
}

size_t FlashBytesFromJedec(const std::array<uint8_t, 3>& jedec) { return SpiFlashPartFor(jedec).bytes; }

}  // namespace sim
