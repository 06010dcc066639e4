// Shared pieces of the flash scenarios: a G7 board with its SPI flash saved
// to flash.bin, synthetic images, and the flash content as the run left it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "tools/flash_image.h"

namespace flashtest {

constexpr size_t kSector = 4096;
constexpr const char* kW25X80 = "EF 30 14";    // 1 MB, no per-sector protection
constexpr const char* kAT26DF081 = "1F 45 01"; // 1 MB, every sector protected at power-up
constexpr const char* kAT25F512 = "1F 00 60";  // 64 KB

// One G7 controller of the model with its flash (and extra "flash" and
// device keys) and a stats file.
std::string Board(const std::string& model, const std::string& jedec = kW25X80, const std::string& flashKeys = "",
                  const std::string& deviceKeys = "");

// The G7 model of a revision letter.
std::string Model(char revision);

// A whole part's content: the bytes given, then erased bytes.
std::vector<uint8_t> PartContent(const std::vector<uint8_t>& bytes, size_t partBytes = 1 << 20);

// Sector i of a content (empty when it is not there).
std::vector<uint8_t> SectorOf(const std::vector<uint8_t>& content, size_t i);

// The flash after the runs (flash.bin).
std::vector<uint8_t> Flash(const testsupport::Scenario& s);

// A synthetic image of the revision with that many whole sectors and bytes
// after them; seed changes the firmware's filler bytes.
flashimage::Recipe ImageRecipe(char revision, unsigned sectors, unsigned remainder, uint32_t seed = 1);

// The default image file of a revision.
std::string ImageName(char revision);

// The Internet checksum the firmware expects over the credential block.
uint16_t InetChecksum(const uint8_t* p, int len);

// The credential block (the settings sector's first 64 bytes) decrypted
// with an AES-128 key and IV text, as the firmware does it.
std::vector<uint8_t> DecryptCredentials(const std::vector<uint8_t>& settings, const uint8_t* key, const char* iv);

// The revision-F key of a key text: bytes 4..19 of its SHA-1 digest.
std::vector<uint8_t> KeyFromText(const char* text);

// A run of ethburn in flash mode: /flash, then the arguments.
testsupport::RunResult RunFlash(testsupport::Scenario& s, const std::vector<std::string>& args);

}  // namespace flashtest
