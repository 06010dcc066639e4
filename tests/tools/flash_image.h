// Synthetic firmware images for the G7 boards' SPI flash, made here for the
// tests, the examples and the README: the revision's signature in sector 0,
// a settings sector with default values, a firmware version and build date,
// a key-and-certificate record under the default pass phrase in sector 15,
// and filler bytes where the firmware proper would be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flashimage {

struct Recipe {
  char revision = 'B';            // 'A', 'B', 'E' or 'F'
  unsigned sectors = 17;          // whole 4 KB sectors (at least 16 hold a key record)
  unsigned remainder = 0;         // bytes after the whole sectors
  uint32_t version[4] = {1, 2, 3, 16};  // major, minor, third, build
  uint32_t buildDate = 20261222;
  uint32_t seed = 1;              // filler bytes of the firmware
};

// Settings-sector defaults the image carries.
constexpr const char* kDefaultUser = "admin";
constexpr const char* kDefaultHost = "G7DASH";
constexpr uint8_t kDefaultNodeId[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

std::vector<uint8_t> Build(const Recipe& recipe);

// The Internet checksum the firmware expects over the credential block's
// first 34 bytes (little-endian words, one's complement).
uint16_t InetChecksum(const uint8_t* p, int len);

// The image signature of a revision.
std::vector<uint8_t> Signature(char revision);

// Writes Build(recipe) to path; false when it cannot be written.
bool WriteFile(const std::string& path, const Recipe& recipe);

}  // namespace flashimage
