// Bytes as text, as the console and the files show them: two upper-case
// hexadecimal digits a byte, "02:C0:DE:30:00:01" or "46 33 2D 30".
#pragma once

#include <cstddef>
#include <string>

#include "core/types.h"

// The n bytes, with the separator between each two (none for '\0').
std::string HexPairs(const UCHAR* bytes, size_t n, char separator);
