// The flash configuration file (default "G7SPI.cfg", the adapter's
// FlashCfgFileName): keyword lines "KEYWORD = values" with the line rules of
// the EEPROM configuration file, read into the flash item table, and
// rewritten with the next node ID for serial production.
#pragma once

#include "core/adapter.h"
#include "platform/file_replace.h"

#define FLASH_CFG_DEFAULT_NAME "G7SPI.cfg"
#define FLASH_AESKEY_MAX 16  // characters of an AESKEY value that are used

// The file of this run: FlashCfgFileName, or the default name.
const char* FlashCfgName(PMP_ADAPTER Adapter);

// Reads the file into the item table (InitFlashTable first). 0 when the whole
// file was read; 1 when the run is not in flash mode, the file cannot be
// opened for reading and updating (for reading only when the run's identity
// is given from outside: the file is then not advanced), or a keyword is
// unknown (the items read before it stay). Messages as they happen.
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
// An unknown keyword or a file that cannot be opened returns 1 with the
// reader's messages; for type 13 str is then empty, so a caller takes the
// key text as str[0] ? str : the default.
int getConfigFromCfg(PMP_ADAPTER Adapter, int type, char* str);

// 1 when the first HN_SUFFIX line of the file says ON, or when the file
// cannot be opened (after the message); 0 otherwise.
int is_hostname_suffix(PMP_ADAPTER Adapter);

// Advances the node ID of item 0 by one for every NODEID line of the file
// and writes it into that line (two upper-case hexadecimal digits per value);
// the file is replaced as a whole, and left as it is without a NODEID line.
// 0, or 1 when the file cannot be read or replaced (after the message).
int UpdateOOBNodeID(PMP_ADAPTER Adapter);

// The node-ID advance in two steps, so that a write makes the advanced file
// before it touches the board and puts it in place before the board holds
// the identity: a cut in between skips an identity, never reuses one.
typedef struct _FLASH_CFG_ADVANCE {
  PreparedFile file;  // the advanced file under a temporary name
  BOOLEAN pending;    // prepared and not yet renamed into place
} FLASH_CFG_ADVANCE, *PFLASH_CFG_ADVANCE;

// Writes the advanced file under a temporary name beside the configuration
// file (nothing without a NODEID line); item 0 then holds the next node ID.
// 0, or 1 when the file cannot be read or the new one cannot be written
// (after the message; nothing is left behind).
int PrepareOOBNodeIDAdvance(PMP_ADAPTER Adapter, PFLASH_CFG_ADVANCE advance);
// Renames the prepared file into place. 0, or 1 when it cannot be (after the
// message; the old file stays).
int CommitOOBNodeIDAdvance(PMP_ADAPTER Adapter, PFLASH_CFG_ADVANCE advance);
// Removes a prepared file that is not to be committed.
void AbandonOOBNodeIDAdvance(PFLASH_CFG_ADVANCE advance);
