// One line of the traceability log as the line view reads it. Stations of
// different ages write different fields: the reader takes what a line has
// and leaves the rest empty, and refuses only what is no log line at all.
#pragma once

#include <string>
#include <string_view>

// The longest text kept of any one field: a log names hosts, models and
// identities, and a line that carries more is cut rather than held whole.
constexpr size_t LOG_FIELD_MAX = 96;
// The longest line the reader takes; anything longer is not a log line.
constexpr size_t LOG_LINE_MAX = 64 * 1024;

struct LogRecord {
  long long timeMs = 0;  // "time", milliseconds since 1970 (UTC)
  std::string host;
  std::string pci;
  std::string model;
  std::string mode;        // "eeprom", "efuse", "flash"
  std::string action;      // "WriteEEPROM" or "eeprom-write"
  bool boardRun = false;   // the action programs the board (a read or a view does not)
  int status = 0;          // the exit status; 0 = pass
  std::string statusName;  // the line's own name of it, when it gives one
  std::string beforeMac;   // what the board answered with when the action began
  std::string mac;         // the board's identity after the run, else the one it was given or had
  std::string sn;          // its serial number: as text where the line gives it, else hex pairs
  std::string identityState;  // "used", "returned", "skipped", or empty
  std::string identityMac;
  std::string source;      // where the identity came from: "F3.cfg" or "ledger:POOL"
  long long left = -1;     // identities left at the source; -1 when the line does not say
  long long durationUs = -1;  // "wall_us"
  std::string rework;      // the MAC the board held before, when it already carried one
};

// False when the line is not a log line (not JSON, no time, host or status).
bool LogRecordParse(std::string_view line, LogRecord* out);

// "2026-12-22T07:41:07.573Z" to milliseconds since 1970; false for any
// other form.
bool LogTimeParse(std::string_view text, long long* ms);
// Milliseconds since 1970 as "2026-12-22T07:41:07Z".
std::string LogTimeText(long long ms);
