// SHA-1 digest (FIPS 180-1) of a byte string.
//
// Temporary: this header and sha1_stub.cpp stand in for the program's own
// SHA-1 until it is in the tree; both files go then, and the callers include
// the real header instead.
#pragma once

#include "core/types.h"

// Writes the 20-byte digest of the `length` bytes at `string` to hashValue.
void SHA_1(UCHAR* string, ULONG length, UCHAR* hashValue);
