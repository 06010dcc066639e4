// Every status of the program, named once with its number. The flows pass
// them up unchanged and the main driver returns them as the exit code.
#pragma once

#include "core/types.h"

constexpr SHORT STATUS_OK = 0;

// ---- Main driver and command line ----
// A failed check, verification or comparison; no supported adapter found;
// an action already chosen on the command line.
constexpr SHORT STATUS_FAILED = 1;
// A switch refused for the chosen mode or model (closing checks of the
// command line, /wroobnid).
constexpr SHORT STATUS_REFUSED = 2;
// A missing or malformed operand; a malformed line or node-ID file; a
// configuration file whose NODEID block is used up.
constexpr SHORT STATUS_BAD_OPERAND = 3;
constexpr SHORT STATUS_UNKNOWN_OPTION = 4;
constexpr SHORT STATUS_FILE_NOT_OPENED = 5;
constexpr SHORT STATUS_NO_MEMORY = 6;
constexpr SHORT STATUS_OPERATOR_LEFT = 7;  // Esc, q or Q at the adapter choice
constexpr SHORT STATUS_NO_SUCH_ADAPTER = 8;  // /# or /d above the number found
constexpr SHORT STATUS_NOT_SUPPORTED = 9;  // unknown model, or not of this edition
constexpr SHORT STATUS_MODE_NOT_POSSIBLE = 10;  // the model lacks the programming mode

// ---- EEPROM ----
// The EEPROM kind could not be established, or the configuration file could
// not be read or advanced for a write.
constexpr SHORT STATUS_NO_EEPROM = 11;
constexpr SHORT STATUS_CHECKSUM = 12;  // the EEPROM's checksum word does not match
constexpr SHORT STATUS_NO_COMPARE_FILE = 14;  // the comparison file could not be read

// ---- SPI flash and management settings ----
constexpr SHORT STATUS_FLASH_EMPTY = 17;  // no image signature in sector 0
constexpr SHORT STATUS_EFUSE_VERSION_UNKNOWN = 18;  // settings report: no eFuse version in the flash
constexpr SHORT STATUS_FLASH_READ = 19;
// Settings could not be set; credential checksum mismatch; key change refused.
constexpr SHORT STATUS_FLASH_SETTINGS = 20;
constexpr SHORT STATUS_FLASH_VERIFY = 21;
constexpr SHORT STATUS_FLASH_UPDATE = 22;
constexpr SHORT STATUS_FLASH_PROGRAM = 23;  // also: the flash was not identified
constexpr SHORT STATUS_HOSTNAME_LENGTH = 24;
constexpr SHORT STATUS_BIOS_VENDOR = 25;
constexpr SHORT STATUS_BIOS_TYPE = 26;
constexpr SHORT STATUS_MB_VENDOR = 27;

// ---- eFuse ----
// Record stream not recognised, configuration not readable in eFuse mode, a
// record writer failed, or the patch pass failed.
constexpr SHORT STATUS_EFUSE_FAILED = 48;
constexpr SHORT STATUS_EPHY_REGISTER = 49;  // a configured EPHY register out of range
constexpr SHORT STATUS_UNKNOWN_KEYWORD = 50;
// A single record write failed; too many failure events; card-reader,
// version or MACDBG record failed.
constexpr SHORT STATUS_RECORD_WRITE = 51;
constexpr SHORT STATUS_EFUSE_FULL = 52;
constexpr SHORT STATUS_PATCH_NOT_BLANK = 53;  // CRC patch: leading bytes not blank, patch not present
constexpr SHORT STATUS_UNSUPPORTED_ACTION = 54;  // not an eFuse action, or not for this model
// eFuse closing checks failed (end of autoload, read-back, voltages); a
// flash write without a settings item to apply.
constexpr SHORT STATUS_CLOSING_CHECK = 55;
constexpr SHORT STATUS_MAC_WRITE = 56;
constexpr SHORT STATUS_VID_DID_WRITE = 57;
constexpr SHORT STATUS_SVID_SMID_WRITE = 58;
constexpr SHORT STATUS_EFUSE_VERSION_OLD = 59;  // settings report: the eFuse version is older than the tool
constexpr SHORT STATUS_CLEAR_PARA = 60;
constexpr SHORT STATUS_CFG_VERSION = 64;  // the configuration file's version is not this program's
constexpr SHORT STATUS_SCD_FILE = 65;  // the settings report file could not be written
// --fresh-only: the board already carries an identity of this line; nothing
// was written to it. Apart from the statuses above, so that a line's script
// can tell it from every failure.
constexpr SHORT STATUS_BOARD_HAS_IDENTITY = 70;

// ---- 32-bit status words of the flash and key services ----
constexpr ULONG STATUS_WORD_SUCCESS = 0;
constexpr ULONG STATUS_WORD_FAILURE = 1;
constexpr ULONG STATUS_WORD_BUFFER_TOO_SMALL = 0x80000002;  // the length argument says what is needed
constexpr ULONG STATUS_WORD_BAD_PADDING = 0x90000053;
constexpr ULONG STATUS_WORD_CERT_BUFFER = 0x95000002;
constexpr ULONG STATUS_WORD_CERT_FILE = 0x95000003;
