// The command line of ethburn-line.
#pragma once

#include <string>
#include <vector>

struct LineOptions {
  std::string listenHost = "127.0.0.1";  // another address only when given
  int listenPort = 8080;                 // 0: any free port
  bool ledgerGiven = false;
  std::string conninfo;       // --ledger; empty: the libpq environment
  int shiftStartMinutes = 0;  // --shift-start HH:MM, local time; midnight by default
  std::string once;           // --once FILE.html
  std::vector<std::string> logs;
  bool help = false;
};

// Takes the options (a password in --ledger is blanked from argv). False,
// with the reason in *error, for anything it cannot take.
bool LineParseOptions(int argc, char** argv, LineOptions* options, std::string* error);
const char* LineUsageText(void);
