// The key generator's seed file "VDPG.cfg" in the working directory: the 20
// bytes of the random source's state, read before and rewritten after every
// draw.
#pragma once

#include "core/types.h"

#define SEED_FILE_NAME "VDPG.cfg"
#define SEED_LEN 20

// The stored state, or the default seed of the settings when there is no
// regular file of that name or it does not hold 20 bytes.
void get_seed(UCHAR seed[SEED_LEN]);
// Replaces the file as a whole, readable by its owner only (the state
// foretells the next keys); false when it cannot be written (the state
// is then not kept, and the next run starts again from the default seed).
bool put_seed(const UCHAR seed[SEED_LEN]);
