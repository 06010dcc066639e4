/*
 * Gives ledger tests a PostgreSQL server and a fresh database per test, driving the server script
 * and libpq. The first request for the server settles it for the whole process: a shared one whose
 * folder the environment names, or one started here and stopped at exit. The fixture's setup takes
 * that connection string, creates a database through it and derives the test's own string from it;
 * teardown drops the database through the same administration connection. An empty connection
 * string means there is no server, and the reason travels beside it until the test is skipped.
 */
#include "ledger/ledger_server.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ledgertest {

namespace {

struct ServerInfo {
  std::string conninfo;
  std::string why;
};

// What the server script wrote into dir: the connection string, or why
// there is none.
ServerInfo ReadServerInfo(const std::string& dir) {
  ServerInfo info;
  std::string line = testsupport::ReadFile(dir + "/conninfo");
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.empty()) {
    info.why = "no server was started in " + dir;
  } else if (line.rfind("skip: ", 0) == 0) {
    // The prefix is six characters long, so "skip: no binaries" gives "no binaries".
    info.why = line.substr(6);
  } else {
    info.conninfo = line;
  }
  return info;
}

const ServerInfo& Server() {
  // Static, so the server outlives every test and its destructor stops it at exit. A failed start
  // is remembered too, and later tests skip without trying again.
  static ThrowawayServer own;
  static ServerInfo info;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* shared = getenv("ETHBURN_TEST_PG_DIR");
    if (shared && *shared) {
      info = ReadServerInfo(shared);
    } else {
      info.conninfo = own.Start(&info.why);
    }
  });
  return info;
}

// The server's connection string (plain "key=value" words) with another
// database, or only the words of the given keys.
std::string Rewritten(const std::string& conninfo, const std::string& db, bool hostOnly) {
  // With db "t7_1", "host=/tmp/x port=5433 dbname=postgres user=u" becomes "host=/tmp/x port=5433
  // user=u dbname=t7_1"; with hostOnly and no db it becomes "host=/tmp/x port=5433". Words are
  // split at spaces, so a quoted value holding a space must not come in.
  std::string out;
  size_t at = 0;
  while (at < conninfo.size()) {
    size_t end = conninfo.find(' ', at);
    if (end == std::string::npos) end = conninfo.size();
    std::string word = conninfo.substr(at, end - at);
    at = end + 1;
    bool keep = hostOnly ? word.rfind("host=", 0) == 0 || word.rfind("port=", 0) == 0 : word.rfind("dbname=", 0) != 0;
    if (word.empty() || !keep) continue;
    out += (out.empty() ? "" : " ") + word;
  }
  if (!db.empty()) out += " dbname=" + db;
  return out;
}

}  // namespace

ThrowawayServer::~ThrowawayServer() {
  if (dir_.empty()) return;
  // The server has to stop before its folder is removed from under it.
  testsupport::RunTool(ETHBURN_PG_SERVER_SCRIPT, {"stop", dir_}, "");
  // With an error code remove_all reports a failure instead of throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string ThrowawayServer::Start(std::string* why) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ethburn-ledger-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) {
    *why = "no temporary folder for the server";
    return "";
  }
  // Set before the script runs, so that the destructor also cleans up after a failed start.
  dir_ = pattern;
  testsupport::RunResult r = testsupport::RunTool(
      ETHBURN_PG_SERVER_SCRIPT, {"start", dir_, std::to_string(static_cast<long>(getpid()))}, "", "", 120);
  if (r.exitCode != 0) {
    *why = "the server script failed: " + r.out + r.err;
    return "";
  }
  // Exit code 0 does not yet mean a server: the script may have written a skip reason, which
  // leaves conninfo empty.
  ServerInfo info = ReadServerInfo(dir_);
  *why = info.why;
  return info.conninfo;
}

bool ThrowawayServer::Restart() {
  return !dir_.empty() && testsupport::RunTool(ETHBURN_PG_SERVER_SCRIPT, {"restart", dir_}, "", "", 120).exitCode == 0;
}

std::string ServerConninfo(std::string* why) {
  const ServerInfo& info = Server();
  if (why) *why = info.why;
  return info.conninfo;
}

// Opens a connection of its own for each call, so session settings and temporary tables do not
// last from one call to the next.
std::vector<std::string> Query(const std::string& conninfo, const std::string& sql) {
  std::vector<std::string> rows;
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to the test server: " << PQerrorMessage(conn);
    // libpq wants PQfinish even after a failed connection, and the error text must be read before
    // it.
    PQfinish(conn);
    return rows;
  }
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  PGresult* res = PQexec(conn, sql.c_str());
  ExecStatusType st = PQresultStatus(res);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(res);
  } else {
    // A NULL comes back as an empty string, just like an empty value. A command without rows adds
    // nothing.
    for (int r = 0; r < PQntuples(res); ++r) rows.push_back(PQgetisnull(res, r, 0) ? "" : PQgetvalue(res, r, 0));
  }
  PQclear(res);
  PQfinish(conn);
  return rows;
}

void LedgerTest::SetUp() {
  std::string why;
  std::string admin = ServerConninfo(&why);
  if (admin.empty()) GTEST_SKIP() << "no PostgreSQL server for the ledger tests: " << why;
  SetUpOn(admin);
}

void LedgerTest::SetUpOn(const std::string& admin) {
  admin_ = admin;
  static int counter = 0;
  // Process 4711 names its first database "t4711_1": the process id keeps apart processes sharing
  // a server, the counter the tests within one. The leading letter lets the name stand unquoted in
  // SQL.
  database_ = "t" + std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(++counter);
  Query(admin_, "CREATE DATABASE " + database_ + " TEMPLATE template0");
  url_ = Rewritten(admin_, database_, false);
}

void LedgerTest::TearDown() {
  // Still empty when SetUp skipped, since TearDown runs then as well.
  if (database_.empty()) return;
  // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
  Query(admin_, "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
}

std::string LedgerTest::UrlAs(const std::string& user, const std::string& password) const {
  return Host() + " dbname=" + database_ + " user=" + user + (password.empty() ? "" : " password=" + password);
}

// An existing role counts as success; unique_violation covers two sessions creating it at the same
// moment.
void LedgerTest::CreatePasswordRole() const {
  // Roles belong to the whole server, which tests in other processes share.
  Sql(std::string("DO $$ BEGIN CREATE ROLE ") + PasswordRole() + " LOGIN PASSWORD '" + RightPassword() +
      "'; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$");
}

void LedgerTest::EndStationSessions() const {
  Sql("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = 'ethburn'"
      " AND datname = current_database() AND pid <> pg_backend_pid()");
}

// Runs --ledger-init on every call, so a second pool in one test relies on it succeeding on an
// existing ledger. A failed ASSERT returns from this method only; the calling test goes on.
void LedgerTest::MakePool(const std::string& name, const std::string& cfg) const {
  testsupport::TempDir dir;
  dir.Write("pool.cfg", cfg);
  testsupport::RunResult init =
      testsupport::RunTool(testsupport::BinPath("ethburn"), {"--ledger", url_, "--ledger-init"}, "");
  ASSERT_EQ(init.exitCode, 0) << init.out;
  testsupport::RunResult add = testsupport::RunTool(
      testsupport::BinPath("ethburn"), {"--ledger", url_, "--ledger-add-pool", name, "pool.cfg"}, "", dir.path());
  ASSERT_EQ(add.exitCode, 0) << add.out;
}

std::string LedgerTest::Host() const { return Rewritten(admin_, "", true); }

}  // namespace ledgertest
