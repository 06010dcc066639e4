// The statuses in words, for the verdict line and the log: a short name, the
// cause in a few words and what the operator does about it. One status may
// have several causes (11: no EEPROM, or the configuration file); a flow
// that knows which notes it in the adapter (FailureCause).
#pragma once

#include "core/types.h"

enum FailureCause : UCHAR {
  CAUSE_NONE = 0,          // the status's usual cause
  CAUSE_NO_EEPROM,         // the EEPROM kind could not be established
  CAUSE_CFG_NOT_READ,      // the configuration file is missing or has a bad line
  CAUSE_CFG_HELD,          // another station held the configuration file past the wait
  CAUSE_RANGE_USED_UP,     // the identity range (ENDID, block, serial digits) is used up
  CAUSE_CFG_NOT_ADVANCED,  // the configuration file cannot be moved on
  CAUSE_VERIFY,            // the part did not read back as written
  CAUSE_STOPPED,           // a stop signal left a write step undone
  CAUSE_NOT_SAVED,         // the simulated board's parts could not be saved
};

typedef struct _STATUS_TEXT {
  SHORT status;
  UCHAR cause;        // a FailureCause: its row, whatever the status; CAUSE_NONE: the status's row
  const char* name;   // "configuration file not read"
  const char* what;   // the cause in a few words
  const char* todo;   // what to do
} STATUS_TEXT;

// The row of a failure's cause when a flow noted one, else the status's row;
// a row for statuses without one ("status N").
const STATUS_TEXT& FindStatusText(SHORT status, UCHAR cause);

// The status's name as the verdict and the log give it ("flash verify
// failed"); nullptr for a number the program does not use.
const char* StatusName(SHORT status);
