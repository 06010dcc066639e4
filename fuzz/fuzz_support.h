// What the fuzz targets share: their input as a file, quiet consoles, and a
// model picked from the first input byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/adapter.h"

namespace fuzz {

// Writes the input to a file of that name in the target's own temporary
// folder and returns its path.
std::string InputFile(const uint8_t* data, size_t size, const char* name = "input");

// Sends the program's console output to /dev/null (libFuzzer reports on
// standard error).
void QuietConsole();

// One of the models, chosen by byte: spread over the families and the three
// eFuse generations.
GNIC_CHIP_TYPE ModelOf(uint8_t byte);
// One of the models that carry an eFuse.
GNIC_CHIP_TYPE EfuseModelOf(uint8_t byte);

}  // namespace fuzz
