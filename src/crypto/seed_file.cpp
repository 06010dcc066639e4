#include "crypto/seed_file.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "platform/file_replace.h"

static_assert(SEED_LEN == SETTINGS_SEED_LEN, "the default seed is one seed");

void get_seed(UCHAR seed[SEED_LEN]) {
  memcpy(seed, EthburnSettings()->KeySeed, SEED_LEN);
  FILE* file = OpenRegularFileForReading(SEED_FILE_NAME);
  if (!file) return;
  // Exactly 20 bytes: a file of another length is not a stored state.
  UCHAR stored[SEED_LEN + 1];
  if (fread(stored, 1, sizeof stored, file) == SEED_LEN) memcpy(seed, stored, SEED_LEN);
  fclose(file);
}

bool put_seed(const UCHAR seed[SEED_LEN]) { return ReplacePrivateFileContent(SEED_FILE_NAME, seed, SEED_LEN); }
