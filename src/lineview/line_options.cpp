/*
 * Turns argv into a LineOptions, or refuses it with a short reason. The ledger's own parser goes
 * first and takes its options out of the argument list; a single pass then sorts what remains into
 * options and log paths. Checks that depend on several arguments come after that pass, because the
 * arguments may stand in any order.
 */
#include "lineview/line_options.h"

#include <sys/stat.h>

#include <cstring>

#include "ledger/ledger.h"

namespace {

const char kUsage[] =
    "Usage: ethburn-line [--listen ADDR:PORT] [--ledger URL] [--shift-start HH:MM] LOG...\n"
    "       ethburn-line --once FILE.html [--ledger URL] [--shift-start HH:MM] LOG...\n"
    "\n"
    "Shows the line's stations, boards, failures and identities left on a web page,\n"
    "from the logs the stations write with --log (read only, followed as they grow).\n"
    "\n"
    "  --listen ADDR:PORT   where to serve the page (default 127.0.0.1:8080; port 0: any free port)\n"
    "  --ledger URL         the identity ledger, for the free identities of its pools\n"
    "  --shift-start HH:MM  when the shift began, local time (default 00:00)\n"
    "  --once FILE.html     write the page once, with its data, and exit\n"
    "  --help               this text\n";

// The length test comes first, so no index runs past the end. With n = 0 the answer is true, which
// is why ParseListen tests for an empty port itself.
bool Digits(const std::string& text, size_t at, size_t n) {
  if (at + n > text.size()) return false;
  for (size_t k = at; k < at + n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return true;
}

bool ParseShiftStart(const std::string& text, int* minutes) {
  // The shape is settled before std::stoi runs, so it cannot throw: "7:30" is refused for its
  // length, "07:30" gives 7 * 60 + 30 = 450.
  if (text.size() != 5 || text[2] != ':' || !Digits(text, 0, 2) || !Digits(text, 3, 2)) return false;
  int h = std::stoi(text.substr(0, 2));
  int m = std::stoi(text.substr(3, 2));
  if (h > 23 || m > 59) return false;
  *minutes = h * 60 + m;
  return true;
}

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80".
bool ParseListen(const std::string& text, std::string* host, int* port) {
  // The last colon divides host from port, so "[::1]:8080" splits into "[::1]" and "8080". The
  // brackets come off below, and Serve puts them back for the address it prints.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string h = text.substr(0, colon);
  std::string p = text.substr(colon + 1);
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string::npos) {
    return false;  // an IPv6 address goes in brackets
  }
  // Five digits fit an int, so std::stoi cannot overflow; 99999 gets through here and is refused
  // by the range test.
  if (p.empty() || p.size() > 5 || !Digits(p, 0, p.size())) return false;
  int n = std::stoi(p);
  if (n > 65535) return false;
  *host = h;
  *port = n;
  return true;
}

}  // namespace

const char* LineUsageText(void) { return kUsage; }

bool LineParseOptions(int argc, char** argv, LineOptions* o, std::string* error) {
  LedgerOptions ledger;
  if (!LedgerTakeOptions(&argc, argv, &ledger)) {
    *error = "the ledger option is incomplete";
    return false;
  }
  if (!ledger.pool.empty() || ledger.command != LEDGER_CMD_NONE) {
    *error = "ethburn-line only reads the ledger: it takes --ledger URL and no other ledger option";
    return false;
  }
  o->ledgerGiven = ledger.given;
  o->conninfo = ledger.conninfo;
  bool listenGiven = false;
  bool shiftGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i onto the value, so the loop does not read it as an argument of its own. A value may
    // begin with a dash: "--once --help" names a file.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--listen") {
      if (listenGiven) {
        *error = "--listen given twice";
        return false;
      }
      listenGiven = true;
      if (!value(&v)) return false;
      if (!ParseListen(v, &o->listenHost, &o->listenPort)) {
        *error = "--listen " + v + ": give ADDR:PORT, e.g. 127.0.0.1:8080 or [::1]:8080";
        return false;
      }
    } else if (arg == "--shift-start") {
      if (shiftGiven) {
        *error = "--shift-start given twice";
        return false;
      }
      shiftGiven = true;
      if (!value(&v)) return false;
      if (!ParseShiftStart(v, &o->shiftStartMinutes)) {
        *error = "--shift-start " + v + ": give the local time as HH:MM, 00:00 to 23:59";
        return false;
      }
    } else if (arg == "--once") {
      // The name itself marks the option as given, which works because an empty name is refused
      // below.
      if (!o->once.empty()) {
        *error = "--once given twice";
        return false;
      }
      if (!value(&o->once)) return false;
      if (o->once.empty()) {
        *error = "--once needs a file name";
        return false;
      }
    } else if (arg == "--") {
      // Runs i to the end, so what follows "--" is taken as log paths even with a leading dash.
      for (++i; i < argc; ++i) o->logs.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else {
      // A lone "-" lands here too, as a path.
      o->logs.push_back(arg);
    }
  }
  if (!o->once.empty() && listenGiven) {
    *error = "--once writes a file and serves nothing: it takes no --listen";
    return false;
  }
  // --help lifts this one check; an error found earlier still wins over it.
  if (!o->help && o->logs.empty()) {
    *error = "no log given";
    return false;
  }
  // The snapshot replaces its file: never one of the logs it reads.
  struct stat page;
  if (!o->once.empty() && stat(o->once.c_str(), &page) == 0) {
    // Device and inode are compared, not names, so a link or another spelling of the same path is
    // caught. A log that stat cannot find is passed over.
    for (const std::string& log : o->logs) {
      struct stat st;
      if (stat(log.c_str(), &st) == 0 && st.st_dev == page.st_dev && st.st_ino == page.st_ino) {
        *error = "--once " + o->once + " is the log " + log + ": the page goes to a file of its own";
        return false;
      }
    }
  }
  return true;
}
