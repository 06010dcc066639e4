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

// The optional settings file, read from the working folder by flash runs.
// Lines "KEYWORD = value"; blank lines and lines starting with ';' are
// skipped. Keywords (any case): CREDENTIAL_KEY, CREDENTIAL_IV, REVF_IV (16
// characters each), PASS_PHRASE (1 to 64 characters), KEY_SEED (20
// two-digit hexadecimal bytes). The value is the rest of the line without
// the blanks around it, so a key may hold ';' and inner blanks.
#define SETTINGS_FILE_NAME "ETHBURN.KEY"

// Reads the settings file at path. 0 when there is no such file (the
// settings stay as they are) or it was read; 1 when it cannot be read or has
// an error: the message names the line and the keyword, never a value, and
// no setting changes.
SHORT LoadEthburnSettings(const char* path);

// Back to the built-in defaults.
void ResetEthburnSettings();
