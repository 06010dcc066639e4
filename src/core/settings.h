// Settings that a maker may change without rebuilding the program: the
// firmware's credential keys, the default pass phrase and the key
// generator's default seed. The values here are the defaults; an optional
// keyword file of settings overrides them.
#pragma once

#include "core/types.h"

#define SETTINGS_KEY_TEXT_LEN 16
#define SETTINGS_PASS_PHRASE_MAX 64
#define SETTINGS_SEED_LEN 20

typedef struct _ETHBURN_SETTINGS {
  char CredentialKey[SETTINGS_KEY_TEXT_LEN + 1];     // AES key text of revisions B and E
  char CredentialIv[SETTINGS_KEY_TEXT_LEN + 1];      // IV text of revisions B and E
  char CredentialIvRevF[SETTINGS_KEY_TEXT_LEN + 1];  // IV text of revision F and the key record
  char PassPhrase[SETTINGS_PASS_PHRASE_MAX + 1];     // default pass phrase
  UCHAR KeySeed[SETTINGS_SEED_LEN];                  // key generator seed without a seed file
} ETHBURN_SETTINGS, *PETHBURN_SETTINGS;

// The settings in force for this run (the defaults until a file is read).
const ETHBURN_SETTINGS* EthburnSettings();
