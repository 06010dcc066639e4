// The Internet checksum (one's complement sum of 16-bit words) that the
// management firmware expects over the credential block.
#pragma once

#include "core/types.h"

// Sum of the little-endian 16-bit words of data (an odd last byte counts as
// a value 0..255), in 32 bits. A negative or zero length sums nothing.
ULONG chksum(const void* data, int len);

// One's complement of the folded sum: "abc" gives 0x9D3B.
USHORT inet_chksum(const void* data, int len);
