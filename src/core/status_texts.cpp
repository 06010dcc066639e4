// The statuses in words, one row per status and cause.
#include "core/status_texts.h"

#include "core/status.h"

namespace {

const char kSeeAbove[] = "see the messages above, mend the cause and run the same command again";
const char kReseat[] = "reseat the board and run again; if it fails again, set the board aside";

const STATUS_TEXT kRows[] = {
    {STATUS_OK, CAUSE_NONE, "passed", "", ""},
    {STATUS_FAILED, CAUSE_NONE, "failed", "a check, verification or comparison failed", kSeeAbove},
    {STATUS_REFUSED, CAUSE_NONE, "refused", "a switch was refused for this mode or model", "check the command line"},
    {STATUS_BAD_OPERAND, CAUSE_NONE, "bad operand", "a missing or malformed operand or line",
     "check the command line and the configuration file"},
    {STATUS_UNKNOWN_OPTION, CAUSE_NONE, "unknown option", "an option the program does not know",
     "check the command line (/h lists the options)"},
    {STATUS_FILE_NOT_OPENED, CAUSE_NONE, "file not opened", "a file could not be opened",
     "check that the configuration file and the image are in the line's folder"},
    {STATUS_NO_MEMORY, CAUSE_NONE, "out of memory", "the station ran out of memory", "close other programs and run again"},
    {STATUS_OPERATOR_LEFT, CAUSE_NONE, "operator left", "the adapter choice was left", "run again and choose an adapter"},
    {STATUS_NO_SUCH_ADAPTER, CAUSE_NONE, "no such adapter", "the adapter number is above the number found",
     "choose an adapter that /v lists"},
    {STATUS_NOT_SUPPORTED, CAUSE_NONE, "adapter not supported", "the controller is unknown or not of this edition",
     "use the edition of the board's family"},
    {STATUS_MODE_NOT_POSSIBLE, CAUSE_NONE, "mode not possible", "the model lacks this programming mode",
     "check the board's model and the mode"},
    {STATUS_NO_EEPROM, CAUSE_NONE, "no EEPROM or configuration file",
     "no EEPROM was found, or the configuration file could not be read",
     "check the board's EEPROM and the configuration file in the line's folder"},
    {STATUS_CHECKSUM, CAUSE_NONE, "checksum wrong", "the EEPROM's checksum word does not match",
     "write the EEPROM again"},
    {STATUS_NO_COMPARE_FILE, CAUSE_NONE, "comparison file not read", "the comparison file is missing or wrong",
     "check the file named by /cpcfg"},
    {STATUS_FLASH_EMPTY, CAUSE_NONE, "flash empty", "the flash holds no image or no settings",
     "write the flash with /wr"},
    {STATUS_EFUSE_VERSION_UNKNOWN, CAUSE_NONE, "eFuse version unknown", "the flash holds no eFuse version",
     "program the eFuse with /efuse /w"},
    {STATUS_FLASH_READ, CAUSE_NONE, "flash not read", "the flash could not be read", kReseat},
    {STATUS_FLASH_SETTINGS, CAUSE_NONE, "management settings failed",
     "the settings could not be set, a credential check failed or the key change was refused", kSeeAbove},
    {STATUS_FLASH_VERIFY, CAUSE_NONE, "flash verify failed", "the flash differs from the image",
     "write the flash again with /wr"},
    {STATUS_FLASH_UPDATE, CAUSE_NONE, "firmware update failed", "the firmware could not be written", kReseat},
    {STATUS_FLASH_PROGRAM, CAUSE_NONE, "flash program failed",
     "a flash program or erase failed, or the flash was not identified", kReseat},
    {STATUS_HOSTNAME_LENGTH, CAUSE_NONE, "host name too long", "the host name does not fit",
     "give a shorter host name"},
    {STATUS_BIOS_VENDOR, CAUSE_NONE, "bad BIOS vendor", "the /biosvendor word is malformed", "check the command line"},
    {STATUS_BIOS_TYPE, CAUSE_NONE, "bad BIOS type", "the /biostype word is malformed", "check the command line"},
    {STATUS_MB_VENDOR, CAUSE_NONE, "bad board vendor", "the /mbvendor word is malformed", "check the command line"},
    {STATUS_EFUSE_FAILED, CAUSE_NONE, "eFuse write failed",
     "the record stream, the configuration or a record write failed",
     "see the messages above; a board whose eFuse write failed twice goes to an engineer"},
    {STATUS_EPHY_REGISTER, CAUSE_NONE, "EPHY register out of range", "a configured EPHY register is out of range",
     "correct the configuration file"},
    {STATUS_UNKNOWN_KEYWORD, CAUSE_NONE, "unknown keyword", "the eFuse configuration has an unknown keyword",
     "correct the configuration file"},
    {STATUS_RECORD_WRITE, CAUSE_NONE, "record write failed", "an eFuse record did not take",
     "a board whose eFuse write failed twice goes to an engineer"},
    {STATUS_EFUSE_FULL, CAUSE_NONE, "eFuse full", "the eFuse has no room for the records",
     "set the board aside: its eFuse takes no further write"},
    {STATUS_PATCH_NOT_BLANK, CAUSE_NONE, "patch bytes not blank", "the CRC patch's bytes are not blank",
     "set the board aside for an engineer"},
    {STATUS_UNSUPPORTED_ACTION, CAUSE_NONE, "unsupported action", "not an action of this mode or model",
     "check the command line"},
    {STATUS_CLOSING_CHECK, CAUSE_NONE, "closing checks failed",
     "the eFuse closing checks failed, or the flash configuration marks no setting", kSeeAbove},
    {STATUS_MAC_WRITE, CAUSE_NONE, "MAC write failed", "the MAC address could not be written", kReseat},
    {STATUS_VID_DID_WRITE, CAUSE_NONE, "VID/DID write failed", "the IDs could not be written", kReseat},
    {STATUS_SVID_SMID_WRITE, CAUSE_NONE, "SVID/SMID write failed", "the subsystem IDs could not be written", kReseat},
    {STATUS_EFUSE_VERSION_OLD, CAUSE_NONE, "eFuse version old", "the eFuse version is older than the program",
     "update the eFuse with /efuse /w"},
    {STATUS_CLEAR_PARA, CAUSE_NONE, "parameters not cleared", "the eFuse parameters could not be cleared", kSeeAbove},
    {STATUS_CFG_VERSION, CAUSE_NONE, "configuration version wrong",
     "the configuration file's version is not this program's", "use a configuration file made for this program"},
    {STATUS_SCD_FILE, CAUSE_NONE, "report file not written", "the settings report file could not be written",
     "make the line's folder writable and run again"},
    {STATUS_BOARD_HAS_IDENTITY, CAUSE_NONE, "board already carries an identity",
     "the board carries an identity of this line and --fresh-only refuses it",
     "send the board to rework, or run it without --fresh-only"},
};

// The causes a flow notes, whatever status they end with.
const STATUS_TEXT kCauseRows[] = {
    {0, CAUSE_NO_EEPROM, "no EEPROM", "the EEPROM did not answer", kReseat},
    {0, CAUSE_CFG_NOT_READ, "configuration file not read", "the configuration file is missing or a line of it is wrong",
     "check the configuration file in the line's folder"},
    {0, CAUSE_CFG_HELD, "configuration file held", "another station held the configuration file too long",
     "check the line's other stations, then run again"},
    {0, CAUSE_RANGE_USED_UP, "identities used up", "the configuration file's range is used up",
     "give the line a configuration file with a new range"},
    {0, CAUSE_CFG_NOT_ADVANCED, "configuration file not advanced",
     "the configuration file cannot be moved on to the next identity", "make the line's folder writable and run again"},
    {0, CAUSE_VERIFY, "verification failed", "the part did not read back as written", kReseat},
    {0, CAUSE_STOPPED, "stopped", "a stop signal left a write step undone", "run the same command again on the same board"},
    {0, CAUSE_NOT_SAVED, "board not saved", "the simulated board's parts could not be saved",
     "see the message above and run again"},
};

const STATUS_TEXT kUnknown = {-1, CAUSE_NONE, "status", "see the messages above", kSeeAbove};

}  // namespace

const STATUS_TEXT& FindStatusText(SHORT status, UCHAR cause) {
  if (status != STATUS_OK) {
    for (const STATUS_TEXT& row : kCauseRows) {
      if (row.cause == cause) return row;
    }
  }
  for (const STATUS_TEXT& row : kRows) {
    if (row.status == status) return row;
  }
  return kUnknown;
}

const char* StatusName(SHORT status) {
  for (const STATUS_TEXT& row : kRows) {
    if (row.status == status) return row.name;
  }
  return nullptr;
}
