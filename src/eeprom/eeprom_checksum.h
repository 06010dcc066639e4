// The checksum of an EEPROM image, the same rule wherever the words come
// from: the image, a three-wire EEPROM or a two-wire EEPROM.
#pragma once

#include <functional>

#include "core/adapter.h"

// With UseOtpEeprom every word but the checksum word counts; otherwise the
// words before it. The result is the two's complement of their sum.
USHORT EepromChecksum(PMP_ADAPTER Adapter, USHORT checksumWord, const std::function<USHORT(USHORT)>& word);

inline USHORT SwapBytes(USHORT w) { return static_cast<USHORT>((w << 8) | (w >> 8)); }
