// The flash configuration file (default "G7SPI.cfg", the adapter's
// FlashCfgFileName): keyword lines "KEYWORD = values" with the line rules of
// the EEPROM configuration file, read into the flash item table, and
// rewritten with the next node ID for serial production.
#pragma once

#include "core/adapter.h"

#define FLASH_CFG_DEFAULT_NAME "G7SPI.cfg"
#define FLASH_AESKEY_MAX 16  // characters of an AESKEY value that are used

// The file of this run: FlashCfgFileName, or the default name.
const char* FlashCfgName(PMP_ADAPTER Adapter);

// Reads the file into the item table (InitFlashTable first), noting where
// its NODEID values stand (CfgNodeIdLine). 0 when the whole file was read;
// 1 when the run is not in flash mode or the file cannot be opened for
// reading and updating (for reading only when the run's identity is given
// from outside: the file is then not advanced); FLASH_CFG_UNKNOWN_KEYWORD
// when a keyword is unknown; FLASH_CFG_REFUSED when a line is refused: one
// longer than a line may be, a NODEID line against the value rules, a
// NODEID past the file's ENDID (or empty), or a file that cannot be read to
// its end. The items read before an error stay; messages as they happen.
#define FLASH_CFG_REFUSED 2
#define FLASH_CFG_UNKNOWN_KEYWORD 3
int SetFlashConfigFromCfg(PMP_ADAPTER Adapter);

// Reads the file (for reading only) with the same rules and messages but
// stores the lines of one item only, as SetFlashConfigFromCfg would: a
// single setting taken from the file leaves every other item as it was.
// 0 when the whole file was read; 1 as SetFlashConfigFromCfg.
int SetFlashConfigItemFromCfg(PMP_ADAPTER Adapter, int item);

// The values getConfigFromCfg reads.
#define FLASH_CFG_QUERY_HOSTNAME 12  // the HOSTNAME value and the HN_SUFFIX switch
#define FLASH_CFG_QUERY_AESKEY 13    // the AESKEY value

// Reads the file with the same rules for one value:
//  type 12: the HOSTNAME value into str (16 bytes, zero-padded); a HN_SUFFIX
//           line sets item 12 and the result (1 = ON, 0 = OFF);
//  type 13: the AESKEY value into str (at most 16 characters and a zero, so
//           str holds 17 bytes): prints "key != NULL\n" and returns 1; an
//           AESKEY line without a value prints "key = NULL\n" and returns 0;
//           no AESKEY line returns 0.
// An unknown keyword, a line refused or a file that cannot be opened
// returns 1 with the reader's messages; for type 13 str is then empty, so a
// caller takes the key text as str[0] ? str : the default.
int getConfigFromCfg(PMP_ADAPTER Adapter, int type, char* str);

// 1 when the first HN_SUFFIX line of the file says ON, or when the file
// cannot be opened or read to its end (after the message); 0 otherwise.
int is_hostname_suffix(PMP_ADAPTER Adapter);

// Advances the node ID of item 0 by one on the NODEID line the reader took
// (the file's other bytes kept; the end-of-block guard of every
// configuration file) and replaces the file. 0, or 1 when the file cannot be
// read, advanced or replaced (after the message).
int UpdateOOBNodeID(PMP_ADAPTER Adapter);
