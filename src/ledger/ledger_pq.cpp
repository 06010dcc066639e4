// The ledger on a PostgreSQL server, through libpq: connection, schema,
// pools, a station's identity and the operator commands.
#include <libpq-fe.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/hex_text.h"
#include "ledger/ledger.h"
#include "ledger/ledger_secret.h"
#include "platform/platform.h"

// Owns conn: LedgerClose finishes it and deletes the struct. The server session behind conn also
// carries the advisory locks of reservations, so the life of this object decides whether they
// count as stale.
struct LedgerConnection {
  PGconn* conn;
  std::string password;  // only to keep it out of messages
};

namespace {

// 1: pools and identities; 2: the reservations' leases.
const int kSchemaVersion = 2;

// Created and upgraded in one transaction under a lock, so that two
// operators running it at once do not trip over each other; every statement
// is safe to repeat, and an older ledger moves on to this version.
const char kSchemaSql[] =
    "SELECT pg_advisory_xact_lock(23230, 0);"
    "CREATE SCHEMA IF NOT EXISTS ethburn;"
    "CREATE TABLE IF NOT EXISTS ethburn.ledger_version (version integer NOT NULL);"
    "INSERT INTO ethburn.ledger_version (version) SELECT 1"
    "  WHERE NOT EXISTS (SELECT 1 FROM ethburn.ledger_version);"
    "CREATE TABLE IF NOT EXISTS ethburn.pools ("
    "  name text PRIMARY KEY,"
    "  source_file text NOT NULL,"
    "  size integer NOT NULL,"
    "  ends_at text NOT NULL CHECK (ends_at IN ('endid', 'range')),"
    "  created_at timestamptz NOT NULL DEFAULT now());"
    "CREATE TABLE IF NOT EXISTS ethburn.identities ("
    "  id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  pool text NOT NULL REFERENCES ethburn.pools (name),"
    "  seq integer NOT NULL,"
    "  mac macaddr NOT NULL UNIQUE,"
    "  sn text UNIQUE CHECK (sn ~ '^[0-9A-F]{16}$'),"
    "  state text NOT NULL DEFAULT 'free' CHECK (state IN ('free', 'reserved', 'used')),"
    "  station text CHECK (state = 'free' OR station IS NOT NULL),"
    "  pci_location text,"
    "  model text,"
    "  reserved_at timestamptz,"
    "  used_at timestamptz,"
    "  UNIQUE (pool, seq));"
    "CREATE INDEX IF NOT EXISTS identities_free ON ethburn.identities (pool, seq) WHERE state = 'free';"
    "ALTER TABLE ethburn.identities ADD COLUMN IF NOT EXISTS lease_until timestamptz,"
    "  ADD COLUMN IF NOT EXISTS lease_token text;"
    "UPDATE ethburn.ledger_version SET version = 2 WHERE version < 2;";

// A reservation made before the ledger had leases (version 1) was alive as
// long as its station held a session lock on it; such a station may still
// be running while the ledger is upgraded.
const char kLegacyHeldSql[] =
    "EXISTS (SELECT 1 FROM pg_locks l WHERE l.locktype = 'advisory' AND l.granted"
    " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
    " AND l.classid = 23230::oid AND l.objid = i.id::oid AND l.objsubid = 2)";

// A reserved identity whose station has not renewed its lease in time, or a
// pre-lease reservation whose station is gone.
std::string StaleSql() {
  return std::string("(i.lease_until < now() OR (i.lease_until IS NULL AND NOT ") + kLegacyHeldSql + "))";
}

// A time of the server as the operator reads it: "2026-12-22T07:10:00Z".
std::string UtcSql(const char* column) {
  return std::string("to_char(") + column + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";
}

// A station must not wait for ever on a lock or a dead peer; the server
// notices a station whose machine went away within about a minute.
const char kStationSessionSql[] =
    "SET lock_timeout = '30s'; SET tcp_keepalives_idle = 30; SET tcp_keepalives_interval = 10;"
    " SET tcp_keepalives_count = 3";

// The server's notices ("already exists, skipping") are not the operator's
// business; errors come back with the results.
void IgnoreNotice(void*, const char*) {}

// Cuts a libpq message, which may run over several lines and end in a newline, to one that fits
// into a printed sentence. Null gives an empty string.
std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  size_t end = s.find('\n');
  if (end != std::string::npos) s.resize(end);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// libpq returns null for a field the server did not send, such as a missing detail; that becomes
// an empty string here.
std::string Field(const PGresult* res, int field) {
  const char* v = PQresultErrorField(res, field);
  return v ? v : "";
}

// A result that holds rows, or a finished command; anything else printed.
bool ResultOk(LedgerConnection* ledger, PGresult* res) {
  // A null res counts as PGRES_FATAL_ERROR in libpq, so a failure to get a result at all also ends
  // in the message below. res stays the caller's to clear in both outcomes.
  ExecStatusType st = PQresultStatus(res);
  if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) return true;
  std::string why = FirstLine(res ? PQresultErrorMessage(res) : PQerrorMessage(ledger->conn));
  // A result can carry no text of its own, for instance when the status is merely not one of the
  // two accepted; the connection's last message then stands in.
  if (why.empty()) why = FirstLine(PQerrorMessage(ledger->conn));
  PlatPrintf("\n Error: the ledger query failed: %s\n", LedgerScrub(why, ledger->password).c_str());
  return false;
}

// PQexec accepts several statements separated by semicolons, which kSchemaSql and
// kStationSessionSql rely on. PQexecParams takes a single statement.
PGresult* Exec(LedgerConnection* ledger, const char* sql) { return PQexec(ledger->conn, sql); }

// Values travel apart from the SQL text, so they need no quoting. The pointers refer into params,
// which outlives the call. An empty string arrives as empty text, not as NULL; the null type list
// leaves the types to the server, and results come back as text.
PGresult* ExecParams(LedgerConnection* ledger, const char* sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  return PQexecParams(ledger->conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                      nullptr, 0);
}

// The result of a station's word on its identity after the reservation. A
// connection that broke meanwhile (the server restarted, the network went)
// is opened again once: the statement itself checks that the identity is
// still this station's.
PGresult* ExecParamsReconnecting(LedgerConnection* ledger, const char* sql, const std::vector<std::string>& params) {
  PGresult* res = ExecParams(ledger, sql, params);
  if (PQresultStatus(res) == PGRES_COMMAND_OK || PQstatus(ledger->conn) != CONNECTION_BAD) return res;
  PQclear(res);
  PQreset(ledger->conn);
  if (PQstatus(ledger->conn) == CONNECTION_OK) PQclear(Exec(ledger, kStationSessionSql));
  return ExecParams(ledger, sql, params);
}

// A statement whose result only matters for success.
bool Run(LedgerConnection* ledger, const char* sql, const std::vector<std::string>& params = {}) {
  // Without params the statement goes through PQexec, the path that allows several statements in
  // one text.
  PGresult* res = params.empty() ? Exec(ledger, sql) : ExecParams(ledger, sql, params);
  bool ok = ResultOk(ledger, res);
  PQclear(res);
  return ok;
}

// The outcome is ignored: this runs on paths that already report a failure, and outside a
// transaction PostgreSQL answers ROLLBACK with a mere warning.
void Rollback(LedgerConnection* ledger) { PQclear(Exec(ledger, "ROLLBACK")); }

// SQL NULL and empty text both come back as an empty string. ParseIdentity uses this to recognise
// an identity without a serial number.
std::string Text(const PGresult* res, int row, int col) {
  return PQgetisnull(res, row, col) ? std::string() : std::string(PQgetvalue(res, row, col));
}

// The sn column's check accepts exactly sixteen digits from 0-9 and A-F, so this text has to keep
// that form: eight bytes, no separator, upper case.
std::string SnText(const LEDGER_IDENTITY& id) {
  return HexPairs(id.Sn, sizeof id.Sn, '\0');
}

// The row's identity as the ledger stores it: macaddr text, 16 hex digits.
bool ParseIdentity(const std::string& mac, const std::string& sn, LEDGER_IDENTITY* id) {
  *id = LEDGER_IDENTITY{};
  if (!LedgerParseMac(mac.c_str(), id->NodeId)) return false;
  // No serial number is a valid identity; HasSn stays zero from the reset above.
  if (sn.empty()) return true;
  if (sn.size() != 16) return false;
  for (int k = 0; k < 8; ++k) {
    char pair[3] = {sn[2 * k], sn[2 * k + 1], '\0'};
    char* end;
    unsigned long v = strtoul(pair, &end, 16);
    // strtoul stops at the first character it cannot use, so "1G" leaves end on the G and the row
    // is rejected instead of being read as 1.
    if (*end != '\0') return false;
    id->Sn[k] = static_cast<UCHAR>(v);
  }
  id->HasSn = 1;
  return true;
}

// PQhost and PQport may give null or empty text, so both are tested before they become part of the
// message.
std::string ConnectionPlace(PGconn* conn) {
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  std::string place = host && *host ? host : "the default host";
  if (port && *port) place += std::string(" port ") + port;
  return place;
}

// Needs conn still open, since host, user and error text are read from it, and a status that
// ClassifyConnectFailure derived from the same conn. The server's text is scrubbed before it is
// printed.
void ReportConnectFailure(PGconn* conn, const std::string& password, LedgerStatus status) {
  std::string why = LedgerScrub(FirstLine(PQerrorMessage(conn)), password);
  const char* user = PQuser(conn);
  std::string who = user && *user ? user : "?";
  switch (status) {
    case LEDGER_BAD_PASSWORD:
      // True when the server asked for a password and libpq had none to send; otherwise one was
      // sent and turned down. The two cases need different advice.
      if (PQconnectionNeedsPassword(conn)) {
        PlatPrintf("\n Error: the ledger server at %s asks for the password of user %s, and none was given"
                   " (PGPASSWORD, ~/.pgpass or the connection string).\n",
                   ConnectionPlace(conn).c_str(), who.c_str());
      } else {
        PlatPrintf("\n Error: the ledger server at %s refused the password of user %s.\n",
                   ConnectionPlace(conn).c_str(), who.c_str());
      }
      return;
    case LEDGER_REFUSED:
      PlatPrintf("\n Error: the ledger server at %s refused the connection: %s\n", ConnectionPlace(conn).c_str(),
                 why.c_str());
      return;
    default:
      PlatPrintf("\n Error: the ledger server at %s cannot be reached: %s\n", ConnectionPlace(conn).c_str(),
                 why.c_str());
      return;
  }
}

// The order of the tests matters: a wrong password also arrives as a FATAL error from the server,
// so the password cases come before the general refusal. What carries no FATAL severity is taken
// as a server that was not reached.
LedgerStatus ClassifyConnectFailure(PGconn* conn) {
  std::string why = PQerrorMessage(conn);
  if (PQconnectionNeedsPassword(conn)) return LEDGER_BAD_PASSWORD;
  if (PQconnectionUsedPassword(conn) && why.find("password") != std::string::npos) return LEDGER_BAD_PASSWORD;
  // Errors the server itself sent come with their severity.
  if (why.find("FATAL:") != std::string::npos) return LEDGER_REFUSED;
  return LEDGER_UNREACHABLE;
}

LedgerStatus CheckSchema(LedgerConnection* ledger) {
  PGresult* res = Exec(ledger,
                       "SELECT to_regclass('ethburn.identities') IS NOT NULL"
                       " AND to_regclass('ethburn.ledger_version') IS NOT NULL, current_database()");
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  bool present = Text(res, 0, 0) == "t";
  std::string db = Text(res, 0, 1);
  PQclear(res);
  if (!present) {
    PlatPrintf("\n Error: the ledger database %s holds no identity ledger: create it with --ledger-init.\n",
               db.c_str());
    return LEDGER_NO_SCHEMA;
  }
  res = Exec(ledger, "SELECT max(version) FROM ethburn.ledger_version");
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  int version = atoi(Text(res, 0, 0).c_str());
  PQclear(res);
  if (version < kSchemaVersion) {
    PlatPrintf("\n Error: the ledger in database %s has schema version %d; this program needs version %d:"
               " upgrade it with --ledger-init.\n",
               db.c_str(), version, kSchemaVersion);
    return LEDGER_FAILED;
  }
  if (version != kSchemaVersion) {
    PlatPrintf("\n Error: the ledger in database %s has schema version %d; this program knows version %d.\n",
               db.c_str(), version, kSchemaVersion);
    return LEDGER_FAILED;
  }
  return LEDGER_OK;
}

// Where a pool ends: "endid", "range", or empty when there is no such pool.
bool PoolEnd(LedgerConnection* ledger, const std::string& pool, std::string* end) {
  // The return value tells whether the query worked; a pool that does not exist is a success with
  // end left empty. Callers have to test both.
  PGresult* res = ExecParams(ledger, "SELECT ends_at FROM ethburn.pools WHERE name = $1", {pool});
  bool ok = ResultOk(ledger, res);
  *end = ok && PQntuples(res) > 0 ? Text(res, 0, 0) : "";
  PQclear(res);
  return ok;
}

// A reservation's own mark: 128 bits from the operating system, so that no
// other reservation (another station, or this one's host and process number
// again after a reboot) ever has the same.
bool NewToken(std::string* token) {
  UCHAR bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      PlatPrintf("\n Error: no random bytes for the ledger's reservation: %s\n", strerror(errno));
      return false;
    }
    got += static_cast<size_t>(n);
  }
  *token = HexPairs(bytes, sizeof bytes, '\0');
  return true;
}

// Where an identity this station reserved has gone, for the message that
// says it is no longer this station's.
std::string WhereItWent(LedgerConnection* ledger, long long id) {
  PGresult* res = ExecParams(ledger, "SELECT state, coalesce(station, '') FROM ethburn.identities WHERE id = $1",
                             {std::to_string(id)});
  std::string where = "the ledger does not say where it went";
  if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1) {
    std::string state = Text(res, 0, 0);
    if (state == "reserved") where = "it was released, and station " + Text(res, 0, 1) + " holds it now";
    if (state == "used") where = "it was released, and station " + Text(res, 0, 1) + " has put it on a board";
    if (state == "free") where = "it was released and is free";
  } else if (PQresultStatus(res) == PGRES_TUPLES_OK) {
    where = "it is no longer in the ledger";
  }
  PQclear(res);
  return where;
}

// Rows a statement changed, by its command tag.
long Changed(PGresult* res) { return atol(PQcmdTuples(res)); }

// Streams the identities in their given order, numbered from 1 in seq, which is the order
// LedgerReserve later hands them out. It runs inside LedgerAddPool's transaction, so a failure
// here lets the caller roll back the pool's row too.
bool CopyRows(LedgerConnection* ledger, const std::string& pool, const std::vector<LEDGER_IDENTITY>& identities) {
  PGresult* res = Exec(ledger, "COPY ethburn.identities (pool, seq, mac, sn) FROM STDIN");
  bool started = PQresultStatus(res) == PGRES_COPY_IN;
  if (!started) ResultOk(ledger, res);
  PQclear(res);
  if (!started) return false;
  std::string chunk;
  bool sent = true;
  for (size_t k = 0; k < identities.size() && sent; ++k) {
    const LEDGER_IDENTITY& id = identities[k];
    // Pool names hold no character that COPY's text format would escape.
    chunk += pool + "\t" + std::to_string(k + 1) + "\t" + LedgerMacText(id.NodeId) + "\t" +
             (id.HasSn ? SnText(id) : "\\N") + "\n";
    // Rows are gathered into chunks of about 60000 bytes to spare a call per row. The last index
    // also triggers a send, so no remainder is left in chunk after the loop.
    if (chunk.size() >= 60000 || k + 1 == identities.size()) {
      sent = PQputCopyData(ledger->conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
      chunk.clear();
    }
  }
  // PQputCopyEnd stands left of && so that it runs even after a failed send; its error text then
  // makes the server abandon the COPY. Without it the connection would stay in copy mode.
  sent = PQputCopyEnd(ledger->conn, sent ? nullptr : "the station stopped sending") == 1 && sent;
  bool ok = sent;
  // The outcome of the COPY arrives only here, including a duplicate MAC address or serial number.
  // Reading on until null is needed before the connection takes another command, such as the
  // caller's ROLLBACK.
  while ((res = PQgetResult(ledger->conn)) != nullptr) {
    if (PQresultStatus(res) != PGRES_COMMAND_OK) {
      std::string why = FirstLine(PQresultErrorMessage(res));
      // For a duplicate the detail names the key value in question, which the first message line
      // does not.
      std::string detail = Field(res, PG_DIAG_MESSAGE_DETAIL);
      PlatPrintf("\n Error: pool %s was not added: %s%s%s\n", pool.c_str(), why.c_str(), detail.empty() ? "" : " ",
                 detail.c_str());
      ok = false;
    }
    PQclear(res);
  }
  return ok;
}

}  // namespace

bool LedgerBuilt(void) { return true; }

bool LedgerConninfoHasPassword(const char* conninfo) {
  char* error = nullptr;
  // PQconninfoParse fills in only what the text itself states, so PGPASSWORD does not count here.
  // Text it cannot parse gives false, as does an empty password.
  PQconninfoOption* options = PQconninfoParse(conninfo, &error);
  PQfreemem(error);
  if (!options) return false;
  bool has = false;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (strcmp(o->keyword, "password") == 0 && o->val && *o->val) has = true;
  }
  PQconninfoFree(options);
  return has;
}

std::string LedgerScrub(const std::string& text, const std::string& secret) {
  // An empty secret would be found at every position, and the loop would go on inserting
  // asterisks.
  if (secret.empty()) return text;
  std::string out = text;
  // The search resumes behind the four asterisks, so a secret that itself contains '*' cannot
  // match the replacement again. With "pw=abc" and "abc" the match is at 3, the text becomes
  // "pw=****" and the next search starts at 7.
  for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 4)) {
    out.replace(at, secret.size(), "****");
  }
  return out;
}

// Parses conninfo, connects, and optionally checks the schema. out is set only on LEDGER_OK; the
// caller then owns the connection and ends it with LedgerClose. Each failure has printed its
// message and released the connection before returning.
LedgerStatus LedgerConnect(const std::string& conninfo, bool checkSchema, LedgerConnection** out) {
  *out = nullptr;
  // libpq's own message would quote the text it could not read, which may
  // hold the password.
  char* error = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), &error);
  PQfreemem(error);
  if (!parsed) {
    PlatPrintf("\n Error: the ledger connection (--ledger) is neither a libpq connection string nor a URI.\n");
    return LEDGER_BAD_URL;
  }
  std::string password;
  for (PQconninfoOption* o = parsed; o->keyword; ++o) {
    if (strcmp(o->keyword, "password") == 0 && o->val) password = o->val;
  }
  PQconninfoFree(parsed);
  // The password is kept here just for scrubbing messages; libpq reads PGPASSWORD by itself when
  // it connects.
  if (password.empty() && getenv("PGPASSWORD")) password = getenv("PGPASSWORD");

  // Later keywords win: the connection string may set its own time-out.
  std::vector<const char*> keys;
  // keys and values run in parallel, and both need the closing null. They hold bare pointers, so
  // conninfo must stay unchanged until the connect call is done.
  std::vector<const char*> values;
  // A keyword passed here takes precedence over its environment variable, so the default of 10
  // seconds is added only when PGCONNECT_TIMEOUT is not set.
  if (!getenv("PGCONNECT_TIMEOUT")) {
    keys.push_back("connect_timeout");
    values.push_back("10");
  }
  keys.push_back("fallback_application_name");
  values.push_back("ethburn");
  keys.push_back("dbname");
  values.push_back(conninfo.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // The final 1 makes libpq expand dbname as a whole connection string or URI instead of taking it
  // for a plain database name.
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
  if (!conn) {
    PlatPrintf("\n Error: out of memory for the ledger connection.\n");
    return LEDGER_FAILED;
  }
  // A failed attempt still returns a PGconn. It holds the error text, so it is classified and
  // reported first, and PQfinish comes last.
  if (PQstatus(conn) != CONNECTION_OK) {
    LedgerStatus status = ClassifyConnectFailure(conn);
    ReportConnectFailure(conn, password, status);
    PQfinish(conn);
    return status;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  LedgerConnection* ledger = new LedgerConnection{conn, password};
  // With checkSchema false a database without the tables can be opened, which LedgerInitSchema
  // needs in order to create them.
  if (checkSchema) {
    LedgerStatus status = CheckSchema(ledger);
    if (status != LEDGER_OK) {
      LedgerClose(ledger);
      return status;
    }
  }
  *out = ledger;
  return LEDGER_OK;
}

// Ending the session also drops its advisory locks. An identity still marked 'reserved' is not
// freed by that: its row stays as it is and from then on counts as stale.
void LedgerClose(LedgerConnection* ledger) {
  if (!ledger) return;
  PQfinish(ledger->conn);
  delete ledger;
}

LedgerStatus LedgerInitSchema(LedgerConnection* ledger) {
  if (!Run(ledger, "BEGIN")) return LEDGER_FAILED;
  if (!Run(ledger, kSchemaSql)) {
    Rollback(ledger);
    return LEDGER_FAILED;
  }
  if (!Run(ledger, "COMMIT")) return LEDGER_FAILED;
  // The IF NOT EXISTS statements leave an existing ledger untouched, whatever its version, so the
  // check at the end is what reports a version this program does not know.
  return CheckSchema(ledger);
}

// The pool's row goes in first because identities.pool refers to it. Both steps share one
// transaction: if a single identity is rejected, no part of the pool remains and the same name can
// be used again.
LedgerStatus LedgerAddPool(LedgerConnection* ledger, const std::string& name, const std::string& source,
                           const std::vector<LEDGER_IDENTITY>& identities, bool rangeEnd) {
  if (!Run(ledger, "BEGIN")) return LEDGER_FAILED;
  PGresult* res =
      ExecParams(ledger, "INSERT INTO ethburn.pools (name, source_file, size, ends_at) VALUES ($1, $2, $3, $4)",
                 {name, source, std::to_string(identities.size()), rangeEnd ? "range" : "endid"});
  if (PQresultStatus(res) != PGRES_COMMAND_OK) {
    // 23505 is PostgreSQL's code for a unique violation; here it is the primary key on the pool's
    // name.
    if (Field(res, PG_DIAG_SQLSTATE) == "23505") {
      PlatPrintf("\n Error: the ledger has a pool named %s already.\n", name.c_str());
    } else {
      ResultOk(ledger, res);
    }
    PQclear(res);
    Rollback(ledger);
    return LEDGER_FAILED;
  }
  PQclear(res);
  if (!CopyRows(ledger, name, identities)) {
    Rollback(ledger);
    return LEDGER_FAILED;
  }
  return Run(ledger, "COMMIT") ? LEDGER_OK : LEDGER_FAILED;
}

LedgerStatus LedgerReserve(LedgerConnection* ledger, const std::string& pool, const std::string& station,
                           LedgerReservation* out, int leaseSeconds) {
  LedgerReservation r;
  r.pool = pool;
  r.leaseSeconds = leaseSeconds;
  if (!NewToken(&r.token)) return LEDGER_FAILED;
  if (!Run(ledger, kStationSessionSql)) return LEDGER_FAILED;
  if (!Run(ledger, "BEGIN")) return LEDGER_FAILED;
  // The lowest free identity that no other station is taking right now.
  PGresult* res = ExecParams(ledger,
                             "SELECT id, mac::text, sn FROM ethburn.identities"
                             " WHERE pool = $1 AND state = 'free' ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED",
                             {pool});
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    Rollback(ledger);
    return LEDGER_FAILED;
  }
  if (PQntuples(res) == 0) {
    PQclear(res);
    Rollback(ledger);
    std::string end;
    if (!PoolEnd(ledger, pool, &end)) return LEDGER_FAILED;
    if (end.empty()) {
      PlatPrintf("\n Error: the ledger has no pool named %s.\n", pool.c_str());
      return LEDGER_NO_POOL;
    }
    return end == "range" ? LEDGER_RANGE_USED_UP : LEDGER_EXHAUSTED;
  }
  r.id = atoll(Text(res, 0, 0).c_str());
  bool parsed = ParseIdentity(Text(res, 0, 1), Text(res, 0, 2), &r.identity);
  PQclear(res);
  if (!parsed) {
    PlatPrintf("\n Error: the ledger holds an identity this program cannot read (row %lld).\n", r.id);
    Rollback(ledger);
    return LEDGER_FAILED;
  }
  // The lease runs on the server's clock, which every station shares.
  bool ok = Run(ledger,
                "UPDATE ethburn.identities SET state = 'reserved', station = $2, reserved_at = now(),"
                " lease_until = now() + $3::integer * interval '1 second', lease_token = $4 WHERE id = $1",
                {std::to_string(r.id), station, std::to_string(leaseSeconds), r.token});
  if (ok) ok = Run(ledger, "COMMIT");
  if (!ok) {
    Rollback(ledger);
    return LEDGER_FAILED;
  }
  *out = r;
  return LEDGER_OK;
}

LedgerStatus LedgerRenewLease(LedgerConnection* ledger, const LedgerReservation& r) {
  PGresult* res = ExecParamsReconnecting(ledger,
                                         "UPDATE ethburn.identities SET lease_until = now() + $3::integer * interval"
                                         " '1 second' WHERE id = $1 AND state = 'reserved' AND lease_token = $2",
                                         {std::to_string(r.id), r.token, std::to_string(r.leaseSeconds)});
  bool ok = ResultOk(ledger, res);
  long changed = ok ? Changed(res) : 0;
  PQclear(res);
  if (!ok) return LEDGER_FAILED;
  if (changed == 1) return LEDGER_OK;
  PlatPrintf("\n Error: the ledger no longer holds %s reserved for this station: %s.\n",
             LedgerMacText(r.identity.NodeId).c_str(), WhereItWent(ledger, r.id).c_str());
  return LEDGER_LOST;
}

LedgerStatus LedgerMarkUsed(LedgerConnection* ledger, const LedgerReservation& r, const std::string& station,
                            const std::string& pciLocation, const std::string& model) {
  PGresult* res = ExecParamsReconnecting(ledger,
                             "UPDATE ethburn.identities SET state = 'used', used_at = now(), pci_location = $3,"
                             " model = $4, lease_until = NULL"
                             " WHERE id = $1 AND state = 'reserved' AND station = $2 AND lease_token = $5",
                             {std::to_string(r.id), station, pciLocation, model, r.token});
  bool ok = ResultOk(ledger, res);
  long changed = ok ? Changed(res) : 0;
  PQclear(res);
  if (ok && changed != 1) {
    PlatPrintf("\n Error: the ledger no longer holds %s reserved for this station.\n",
               LedgerMacText(r.identity.NodeId).c_str());
  }
  return ok && changed == 1 ? LEDGER_OK : LEDGER_FAILED;
}

LedgerStatus LedgerReleaseOwn(LedgerConnection* ledger, const LedgerReservation& r, const std::string& station) {
  PGresult* res = ExecParamsReconnecting(ledger,
                             "UPDATE ethburn.identities SET state = 'free', station = NULL, reserved_at = NULL,"
                             " lease_until = NULL, lease_token = NULL"
                             " WHERE id = $1 AND state = 'reserved' AND station = $2 AND lease_token = $3",
                             {std::to_string(r.id), station, r.token});
  bool ok = ResultOk(ledger, res) && Changed(res) == 1;
  PQclear(res);
  return ok ? LEDGER_OK : LEDGER_FAILED;
}

LedgerStatus LedgerListStale(LedgerConnection* ledger, std::vector<std::string>* lines) {
  std::string sql = "SELECT i.mac::text, i.pool, i.seq, coalesce(i.sn, '-'), i.station, " +
                    UtcSql("i.reserved_at") + ", coalesce(" + UtcSql("i.lease_until") +
                    ", '-') FROM ethburn.identities i WHERE i.state = 'reserved' AND " + StaleSql() +
                    " ORDER BY i.pool, i.seq";
  PGresult* res = Exec(ledger, sql.c_str());
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  for (int row = 0; row < PQntuples(res); ++row) {
    UCHAR mac[6] = {};
    LedgerParseMac(Text(res, row, 0).c_str(), mac);
    lines->push_back(LedgerMacText(mac) + " pool=" + Text(res, row, 1) + " seq=" + Text(res, row, 2) +
                     " sn=" + Text(res, row, 3) + " station=" + Text(res, row, 4) + " reserved=" + Text(res, row, 5) +
                     " lapsed=" + Text(res, row, 6));
  }
  PQclear(res);
  return LEDGER_OK;
}

LedgerStatus LedgerReleaseStale(LedgerConnection* ledger, const UCHAR* mac, std::string* pool) {
  std::string text = LedgerMacText(mac);
  std::string sql =
      "UPDATE ethburn.identities i SET state = 'free', station = NULL, reserved_at = NULL, lease_until = NULL,"
      " lease_token = NULL WHERE i.mac = $1::macaddr AND i.state = 'reserved' AND " +
      StaleSql() + " RETURNING i.pool";
  PGresult* res = ExecParams(ledger, sql.c_str(), {text});
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  if (PQntuples(res) == 1) {
    *pool = Text(res, 0, 0);
    PQclear(res);
    return LEDGER_OK;
  }
  PQclear(res);
  // Nothing released: say why.
  res = ExecParams(ledger,
                   ("SELECT i.state, i.pool, coalesce(i.station, ''), coalesce(" + UtcSql("i.lease_until") +
                    ", '') FROM ethburn.identities i WHERE i.mac = $1::macaddr")
                       .c_str(),
                   {text});
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  if (PQntuples(res) == 0) {
    PlatPrintf("\n Error: %s is not in the ledger.\n", text.c_str());
  } else {
    std::string state = Text(res, 0, 0);
    *pool = Text(res, 0, 1);
    if (state == "free") {
      PlatPrintf("\n Error: %s (pool %s) is free already.\n", text.c_str(), pool->c_str());
    } else if (state == "used") {
      PlatPrintf("\n Error: %s (pool %s) is used by a board; a used identity is never handed out again.\n",
                 text.c_str(), pool->c_str());
    } else if (Text(res, 0, 3).empty()) {
      PlatPrintf("\n Error: %s (pool %s) is reserved by station %s, which is still connected: it is not stale.\n",
                 text.c_str(), pool->c_str(), Text(res, 0, 2).c_str());
    } else {
      PlatPrintf("\n Error: %s (pool %s) is reserved by station %s, whose lease runs until %s: it is not stale.\n",
                 text.c_str(), pool->c_str(), Text(res, 0, 2).c_str(), Text(res, 0, 3).c_str());
    }
  }
  PQclear(res);
  return LEDGER_FAILED;
}

LedgerStatus LedgerMacUsed(LedgerConnection* ledger, const UCHAR* mac, bool* used) {
  PGresult* res = ExecParams(
      ledger, "SELECT count(*) FROM ethburn.identities WHERE mac = $1::macaddr AND state = 'used'", {LedgerMacText(mac)});
  if (!ResultOk(ledger, res) || PQntuples(res) != 1) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  *used = strtoull(PQgetvalue(res, 0, 0), nullptr, 10) > 0;
  PQclear(res);
  return LEDGER_OK;
}

LedgerStatus LedgerPoolCounts(LedgerConnection* ledger, std::vector<LedgerPoolCount>* pools) {
  PGresult* res = Exec(ledger,
                       "SELECT p.name, p.size,"
                       " count(i.id) FILTER (WHERE i.state = 'free'),"
                       " count(i.id) FILTER (WHERE i.state = 'reserved'),"
                       " count(i.id) FILTER (WHERE i.state = 'used'),"
                       " (SELECT f.mac::text FROM ethburn.identities f WHERE f.pool = p.name ORDER BY f.seq LIMIT 1),"
                       " (SELECT l.mac::text FROM ethburn.identities l WHERE l.pool = p.name"
                       "  ORDER BY l.seq DESC LIMIT 1)"
                       " FROM ethburn.pools p LEFT JOIN ethburn.identities i ON i.pool = p.name"
                       " GROUP BY p.name, p.size ORDER BY p.name");
  if (!ResultOk(ledger, res)) {
    PQclear(res);
    return LEDGER_FAILED;
  }
  pools->clear();
  for (int row = 0; row < PQntuples(res); ++row) {
    LedgerPoolCount c;
    c.name = Text(res, row, 0);
    c.size = atoll(Text(res, row, 1).c_str());
    c.free = atoll(Text(res, row, 2).c_str());
    c.reserved = atoll(Text(res, row, 3).c_str());
    c.used = atoll(Text(res, row, 4).c_str());
    UCHAR mac[6];
    if (LedgerParseMac(Text(res, row, 5).c_str(), mac)) c.first = LedgerMacText(mac);
    if (LedgerParseMac(Text(res, row, 6).c_str(), mac)) c.last = LedgerMacText(mac);
    pools->push_back(c);
  }
  PQclear(res);
  return LEDGER_OK;
}
