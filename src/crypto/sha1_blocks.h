// The block functions behind SHA_1: each runs the SHA-1 compression over
// whole 64-byte blocks. SHA_1 takes the processor's SHA instructions when it
// has them, else the portable one; tests run both.
#pragma once

#include <cstddef>

#include "core/types.h"

typedef void (*SHA1_BLOCKS)(ULONG state[5], const UCHAR* blocks, size_t count);

void Sha1BlocksPortable(ULONG state[5], const UCHAR* blocks, size_t count);
// The SHA extensions of x86-64 processors; nullptr when this processor (or
// this build's target) has none.
SHA1_BLOCKS Sha1BlocksShaExtensions();
