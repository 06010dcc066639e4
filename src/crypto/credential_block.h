// The credential block: the first 64 bytes of the settings sector (user
// name, password, role, checksum), in the form the management firmware of
// each G7 revision reads it.
#pragma once

#include <cstddef>

#include "core/adapter.h"

#define CREDENTIAL_BLOCK_BYTES 64
#define CREDENTIAL_ROLE_OFFSET 32
#define CREDENTIAL_ROLE 0x7F
#define CREDENTIAL_CHECKSUM_OFFSET 34  // inet_chksum of bytes 0..33, little-endian
#define CREDENTIAL_KEY_BYTES 16

// The key and IV that protect a credential block (or the key record).
typedef struct _CREDENTIAL_CIPHER {
  BOOLEAN Plain;  // revision A: the block is stored as it is, with no checksum
  UCHAR Key[CREDENTIAL_KEY_BYTES];
  UCHAR Iv[CREDENTIAL_KEY_BYTES];
} CREDENTIAL_CIPHER, *PCREDENTIAL_CIPHER;

// The key from a pass phrase or key text: bytes 4..19 of its SHA-1 digest
// over `length` bytes.
void CredentialKeyFromText(const char* text, size_t length, UCHAR key[CREDENTIAL_KEY_BYTES]);

// The scheme of revision F, also used for the key record and by the key
// change on every revision: the key from the text (nullptr: the default pass
// phrase of the settings) and the revision-F IV.
void CredentialCipherFromText(const char* text, size_t length, PCREDENTIAL_CIPHER cipher);

// The forms in which management firmwares read their credential block.
typedef enum _CREDENTIAL_FORM {
  CredentialFormPlain,       // stored as it is, with no checksum
  CredentialFormSettingsKey, // the key and IV of the settings
  CredentialFormPassPhrase,  // the key from a key text or the default pass phrase, the revision-F IV
} CREDENTIAL_FORM;

// The cipher of a form. aesKeyText is the AESKEY text of the flash
// configuration file, used by the pass-phrase form only (nullptr: the
// default pass phrase).
void CredentialCipherForForm(CREDENTIAL_FORM form, const char* aesKeyText, PCREDENTIAL_CIPHER cipher);

// Clears key material that is no longer needed.
void CredentialCipherWipe(PCREDENTIAL_CIPHER cipher);

// Encrypts the credential block at the start of the settings sector in
// place: role 0x7F, checksum at 34..35, then 64 bytes of AES-128-CBC. A plain
// cipher leaves the block untouched.
void CredentialBlockEncrypt(UCHAR* sector, const CREDENTIAL_CIPHER* cipher);

// Decrypts the credential block in place; TRUE when its checksum matches
// (always TRUE for a plain cipher, whose block has no checksum).
BOOLEAN CredentialBlockDecrypt(UCHAR* sector, const CREDENTIAL_CIPHER* cipher);

// Whether the block at the start of the sector decrypts and checks with the
// cipher; the sector is not changed.
BOOLEAN CredentialBlockChecks(const UCHAR* sector, const CREDENTIAL_CIPHER* cipher);
