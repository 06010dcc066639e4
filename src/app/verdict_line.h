// The verdict of one adapter's action, the last line on standard error:
//
//   PASS 01:00.0 VXF3 eeprom-write MAC 02:C0:DE:30:00:05 SN F3-00005 0.58 s; 65,530 identities left
//   FAIL 01:00.0 VXF3 eeprom-write status 11 (configuration file not read): <cause>; <what to do>;
//        MAC 02:C0:DE:30:00:06 returned
//
// with "; REWORK: the board held 02:C0:DE:80:00:01" on a board that already
// carried an identity of this line.
#pragma once

#include <string>
#include <vector>

#include "core/adapter.h"

// Notes the verdict of adapter index's action that ended with status, as
// the adapter context says it went.
void NoteVerdict(PMP_ADAPTER Adapter, int index, SHORT status, bool flashStep);
// At the end of the run, once what the run did is kept (or not): the noted
// verdicts on standard error (unless --quiet), after all of standard output.
// A run that failed after its last action passed (the stop signal, a board
// that could not be saved) fails that action's verdict with its status.
void PrintVerdicts(SHORT runStatus, UCHAR cause);
// The verdicts noted so far, each without colour or line feed, and forgets
// them (for tests and PrintVerdicts).
std::vector<std::string> TakeVerdictTexts(SHORT runStatus, UCHAR cause);
// "02:C0:DE:30:00:05"; a serial number as its text where every byte is
// printable ASCII, else as 16 hexadecimal digits.
std::string MacText(const UCHAR* mac);
std::string SerialNumberText(const UCHAR* sn);
