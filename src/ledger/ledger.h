// The identity ledger: pools of MAC addresses and serial numbers kept on a
// PostgreSQL server, so that many stations (lines, sites) draw from one
// authority instead of each advancing its own configuration file.
//
// An identity is free, reserved by one station, or used by one board. A
// station reserves the next free identity of its pool before it touches the
// board, and afterwards marks it used (the board holds it) or frees it again
// (the write failed). A station that dies in between leaves the identity
// reserved: nothing hands it out again until an operator has checked the
// board and released it.
//
// A reservation carries a lease in the ledger's own table, which its station
// renews while it runs (at the reservation, right before its first write to
// the board, between long steps); it is stale only once the lease has lapsed,
// so a server restart or a lost connection does not make a live station's
// reservation look abandoned. Each reservation has a token of its own: a
// station checks with it, right before its first write, that the identity
// is still reserved for it.
#pragma once

#include <string>
#include <vector>

#include "core/adapter.h"

// Statuses of the ledger operations; every failure has printed its message.
enum LedgerStatus {
  LEDGER_OK = 0,
  LEDGER_NOT_BUILT,     // this program was built without libpq
  LEDGER_BAD_URL,       // the connection string or URI cannot be read
  LEDGER_UNREACHABLE,   // no server answered
  LEDGER_BAD_PASSWORD,  // the server wants a password that was not given, or refused it
  LEDGER_REFUSED,       // the server answered and refused the connection
  LEDGER_NO_SCHEMA,     // the database holds no ledger (run --ledger-init)
  LEDGER_NO_POOL,       // no pool of that name
  LEDGER_EXHAUSTED,     // the pool has no free identity left (it ended at its file's ENDID)
  LEDGER_RANGE_USED_UP, // the same for a pool that ended at the end of its node-ID range
  LEDGER_LOST,          // the reservation is no longer this station's (released, maybe reassigned)
  LEDGER_FAILED,        // a query failed, or the ledger does not say what it should
};

// How long a reservation stays alive after its station last renewed it
// (--ledger-lease): long enough for the longest step of a write between two
// renewals (a flash image on a slow part, a key generation), short enough
// that a dead station's identity can be released the same shift.
const int kLedgerLeaseDefault = 600;
const int kLedgerLeaseMin = 10;
const int kLedgerLeaseMax = 86400;

// The operator commands of the platform options.
enum LedgerCommand {
  LEDGER_CMD_NONE = 0,
  LEDGER_CMD_INIT,      // --ledger-init
  LEDGER_CMD_ADD_POOL,  // --ledger-add-pool NAME FILE
  LEDGER_CMD_STALE,     // --ledger-stale
  LEDGER_CMD_RELEASE,   // --ledger-release MAC
  LEDGER_CMD_STATUS,    // --ledger-status
};

struct LedgerOptions {
  bool given = false;     // any ledger option was given
  std::string conninfo;   // --ledger; empty: the libpq environment (PGHOST, ...)
  std::string pool;       // --pool: the write takes its identity from this pool
  LedgerCommand command = LEDGER_CMD_NONE;
  std::string poolName;   // --ledger-add-pool NAME FILE
  std::string poolFile;
  std::string mac;        // --ledger-release MAC
  int leaseSeconds = kLedgerLeaseDefault;  // --ledger-lease SECONDS
};

// One identity of a pool, as a board takes it.
typedef BOARD_IDENTITY LEDGER_IDENTITY;

// An identity this station holds reserved.
struct LedgerReservation {
  long long id = 0;  // the ledger's row
  std::string pool;
  LEDGER_IDENTITY identity = {};
  std::string token;  // this reservation's own mark in the row
  int leaseSeconds = kLedgerLeaseDefault;
};

struct LedgerConnection;

// ---- Options ---------------------------------------------------------------
// Takes the ledger options off the argument list (argv[0] stays). False, with
// a message, when one of them is incomplete or given twice.
bool LedgerTakeOptions(int* argc, char** argv, LedgerOptions* options);
// The lines of the platform help page for the ledger options.
const char* LedgerHelpText(void);
// Whether this program was built with the ledger (libpq).
bool LedgerBuilt(void);
// This station in the ledger: the host name and the process, "line3-pc/4711".
std::string LedgerStationName(void);

// ---- Text forms --------------------------------------------------------------
// "02:C0:DE:10:00:01"
std::string LedgerMacText(const UCHAR* mac);
// Six hexadecimal pairs separated by ':' or '-', or twelve digits in a row.
bool LedgerParseMac(const char* text, UCHAR* mac);
// Pool names are short words: letters, digits, '.', '_' and '-'.
bool LedgerPoolNameValid(const std::string& name);

// ---- Connection and schema ---------------------------------------------------
// Connects and checks that the ledger's tables are there (unless checkSchema
// is false, for --ledger-init). The password is never printed.
LedgerStatus LedgerConnect(const std::string& conninfo, bool checkSchema, LedgerConnection** out);
void LedgerClose(LedgerConnection* ledger);
// Creates the schema; harmless when it is there already.
LedgerStatus LedgerInitSchema(LedgerConnection* ledger);

// ---- Pools --------------------------------------------------------------------
// Adds a pool with its identities in handing-out order, all or nothing;
// rangeEnd: it ends at the end of its node-ID range rather than at an ENDID.
LedgerStatus LedgerAddPool(LedgerConnection* ledger, const std::string& name, const std::string& source,
                           const std::vector<LEDGER_IDENTITY>& identities, bool rangeEnd);

// ---- A station's identity ------------------------------------------------------
// Reserves the next free identity of the pool for this station, in one
// transaction that skips rows other stations are taking at the same moment,
// with a lease of leaseSeconds on the server's clock. An exhausted pool
// prints nothing: the caller says it as its flow would.
LedgerStatus LedgerReserve(LedgerConnection* ledger, const std::string& pool, const std::string& station,
                           LedgerReservation* out, int leaseSeconds = kLedgerLeaseDefault);
// Renews the lease, and so checks that the identity is still reserved for
// this reservation: the check right before the first write to the board,
// and the renewal between long steps. A connection that broke (a server
// restart) is opened again once. LEDGER_LOST, with a message saying where
// the identity went, when it is no longer this station's: the board must
// then not be written. Any other failure (message printed) leaves the
// question open, and the board must not be written either.
LedgerStatus LedgerRenewLease(LedgerConnection* ledger, const LedgerReservation& r);
// The board holds the identity now: it is used, with the board's details.
LedgerStatus LedgerMarkUsed(LedgerConnection* ledger, const LedgerReservation& r, const std::string& station,
                            const std::string& pciLocation, const std::string& model);
// The board does not hold it: it is free again, and the next board gets it.
LedgerStatus LedgerReleaseOwn(LedgerConnection* ledger, const LedgerReservation& r, const std::string& station);

// Whether the ledger records the MAC address as used by a board (any pool).
LedgerStatus LedgerMacUsed(LedgerConnection* ledger, const UCHAR* mac, bool* used);

// ---- Operator commands ---------------------------------------------------------
// The reservations whose lease has lapsed, one line each, the MAC address
// first.
LedgerStatus LedgerListStale(LedgerConnection* ledger, std::vector<std::string>* lines);
// Frees a stale reservation; refuses one whose lease is alive, and any
// identity that is not reserved.
LedgerStatus LedgerReleaseStale(LedgerConnection* ledger, const UCHAR* mac, std::string* pool);

// ---- Figures -----------------------------------------------------------------
// One pool and how many of its identities are in each state.
struct LedgerPoolCount {
  std::string name;
  long long size = 0;
  long long free = 0;
  long long reserved = 0;
  long long used = 0;
  std::string first;  // its range: the first and the last MAC address it hands out
  std::string last;
};
// Every pool, by name; reads only.
LedgerStatus LedgerPoolCounts(LedgerConnection* ledger, std::vector<LedgerPoolCount>* pools);
