// The ledger's platform options, and the text forms of its identities.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/hex_text.h"
#include "ledger/ledger.h"
#include "ledger/ledger_secret.h"
#include "platform/option_args.h"

namespace {

const char kHelpText[] =
    "  --ledger URL            the identity ledger: a PostgreSQL connection string or URI\n"
    "                          (without it the PGHOST, PGDATABASE, PGUSER, ... environment)\n"
    "  --pool NAME             a write takes its MAC address and serial number from this pool\n"
    "                          of the ledger instead of the configuration file's NODEID and SN\n"
    "  --ledger-init           create the ledger's tables (safe to run again)\n"
    "  --ledger-add-pool NAME FILE\n"
    "                          add the pool NAME: the identities of the configuration file\n"
    "                          FILE from its NODEID and SN up to its ENDID\n"
    "  --ledger-lease SECONDS  a write's reservation stays alive this long after the station\n"
    "                          last renewed it (10 to 86400, default 600)\n"
    "  --ledger-status         list every pool: its range and its free, reserved and used counts\n"
    "  --ledger-stale          list the reservations whose lease has lapsed\n"
    "  --ledger-release MAC    free such an identity once its board has been checked\n";

// The longest pool name kept (a PostgreSQL identifier's length).
const size_t kPoolNameMax = 63;

// operands is the number of separate arguments that follow the name. LEDGER_CMD_NONE marks a
// setting that does not itself select a ledger command.
struct OptionRow {
  const char* name;
  int operands;
  LedgerCommand command;
};

const OptionRow kOptions[] = {
    {"--ledger", 1, LEDGER_CMD_NONE},
    {"--pool", 1, LEDGER_CMD_NONE},
    {"--ledger-init", 0, LEDGER_CMD_INIT},
    {"--ledger-add-pool", 2, LEDGER_CMD_ADD_POOL},
    {"--ledger-lease", 1, LEDGER_CMD_NONE},
    {"--ledger-status", 0, LEDGER_CMD_STATUS},
    {"--ledger-stale", 0, LEDGER_CMD_STALE},
    {"--ledger-release", 1, LEDGER_CMD_RELEASE},
};

// The option an argument names, with "--name=value" for the one-operand
// options; value is then that text.
const OptionRow* FindOption(const char* arg, const char** value) {
  return FindOptionRow(arg, kOptions, [](const OptionRow& o) { return o.operands == 1; }, value);
}

// Two hexadecimal digits; -1 for anything else.
int HexPair(const char* p) {
  // strtoul alone would accept a blank or a sign, so both characters are tested first. A
  // terminator at p[0] also ends the test before p[1] is read.
  if (!isxdigit(static_cast<unsigned char>(p[0])) || !isxdigit(static_cast<unsigned char>(p[1]))) return -1;
  char pair[3] = {p[0], p[1], '\0'};
  return static_cast<int>(strtoul(pair, nullptr, 16));
}

// Decimal seconds within the lease's bounds, nothing else.
bool ParseLease(const char* text, int* seconds) {
  if (!isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || v < kLedgerLeaseMin || v > kLedgerLeaseMax) return false;
  *seconds = static_cast<int>(v);
  return true;
}

}  // namespace

const char* LedgerHelpText(void) { return kHelpText; }

bool LedgerTakeOptions(int* argc, char** argv, LedgerOptions* options) {
  bool ledgerGiven = false;
  bool leaseGiven = false;
  int i = 1;
  while (i < *argc) {
    const char* value = nullptr;
    const OptionRow* o = FindOption(argv[i], &value);
    if (!o) {
      ++i;
      continue;
    }
    int taken = value ? 1 : 1 + o->operands;
    if (!value && !OptionOperandsGiven(*argc, argv, i, o->operands)) {
      fprintf(stderr, "%s needs %s\n", o->name, o->operands == 2 ? "a pool name and a file" : "a value");
      return false;
    }
    const char* first = value ? value : (o->operands > 0 ? argv[i + 1] : nullptr);
    options->given = true;
    if (strcmp(o->name, "--ledger") == 0) {
      if (ledgerGiven) {
        fprintf(stderr, "--ledger given twice\n");
        return false;
      }
      ledgerGiven = true;
      options->conninfo = first;
      // The connection string may carry a password: keep it out of the
      // process list from here on.
      if (LedgerConninfoHasPassword(first)) memset(const_cast<char*>(first), '*', strlen(first));
    } else if (strcmp(o->name, "--pool") == 0) {
      if (!options->pool.empty()) {
        fprintf(stderr, "--pool given twice\n");
        return false;
      }
      options->pool = first;
      if (!LedgerPoolNameValid(options->pool)) {
        fprintf(stderr, "--pool %s: a pool name is 1 to 63 letters, digits, '.', '_' or '-'\n", first);
        return false;
      }
    } else if (strcmp(o->name, "--ledger-lease") == 0) {
      if (leaseGiven) {
        fprintf(stderr, "--ledger-lease given twice\n");
        return false;
      }
      leaseGiven = true;
      if (!ParseLease(first, &options->leaseSeconds)) {
        fprintf(stderr, "--ledger-lease %s: a number of seconds from %d to %d\n", first, kLedgerLeaseMin,
                kLedgerLeaseMax);
        return false;
      }
    } else {
      if (options->command != LEDGER_CMD_NONE) {
        fprintf(stderr, "%s: only one ledger command at a time\n", o->name);
        return false;
      }
      options->command = o->command;
      if (o->command == LEDGER_CMD_ADD_POOL) {
        options->poolName = argv[i + 1];
        options->poolFile = argv[i + 2];
      } else if (o->command == LEDGER_CMD_RELEASE) {
        options->mac = first;
      }
    }
    OptionArgsRemove(argc, argv, i, taken);
  }
  if (options->command != LEDGER_CMD_NONE && !options->pool.empty()) {
    fprintf(stderr, "--pool is for a write; the ledger commands take no pool\n");
    return false;
  }
  if (options->command != LEDGER_CMD_NONE && leaseGiven) {
    fprintf(stderr, "--ledger-lease is for a write with --pool; the ledger commands take no lease\n");
    return false;
  }
  return true;
}

// The process number after the host name tells apart two runs on one machine.
std::string LedgerStationName(void) {
  char host[256] = "";
  // gethostname need not terminate a name it had to cut short, hence the last byte kept back here
  // and set to zero below.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') snprintf(host, sizeof host, "unknown-host");
  host[sizeof host - 1] = '\0';
  return std::string(host) + "/" + std::to_string(static_cast<long>(getpid()));
}

std::string LedgerMacText(const UCHAR* mac) {
  return HexPairs(mac, 6, ':');
}

// Accepts "020000000001", "02:00:00:00:00:01" or the latter with dashes. Pair k starts at 2k or
// 3k, so the last pair of the long form is at 15. Bytes are stored as they are read: mac may be
// partly written when the result is false.
bool LedgerParseMac(const char* text, UCHAR* mac) {
  size_t len = strlen(text);
  // Twelve digits, or six pairs with one separator between them.
  bool plain = len == 12;
  if (!plain && len != 17) return false;
  char separator = plain ? '\0' : text[2];
  if (!plain && separator != ':' && separator != '-') return false;
  for (int k = 0; k < 6; ++k) {
    const char* p = text + (plain ? 2 * k : 3 * k);
    int value = HexPair(p);
    if (value < 0) return false;
    // The separator must be the same one throughout. After the sixth pair comes the terminator, so
    // nothing is compared there.
    if (!plain && k < 5 && p[2] != separator) return false;
    mac[k] = static_cast<UCHAR>(value);
  }
  return true;
}

// CopyRows writes the name unescaped into COPY's text format, so a tab, a newline or a backslash
// must stay outside this set.
bool LedgerPoolNameValid(const std::string& name) {
  if (name.empty() || name.size() > kPoolNameMax) return false;
  for (char c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}
