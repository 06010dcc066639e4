// The PostgreSQL server of the ledger tests, and a fresh database on it for
// each test.
//
// Under ctest the server is the one tests/ledger/pg_server.sh started for the
// whole run (ETHBURN_TEST_PG_DIR names its folder); a test executable run by
// hand starts one of its own with the same script, stopped when it exits.
// Where no server can be started, the tests that need one skip and say why.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ledgertest {

// The connection string of the server's administration database, or empty
// with *why set when there is no server.
std::string ServerConninfo(std::string* why);

// A server of its own in a fresh folder (for a test that restarts it),
// stopped when the object goes, or when the process ends however it ends.
class ThrowawayServer {
 public:
  ThrowawayServer() = default;
  ~ThrowawayServer();
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;
  // Starts it: the connection string of its administration database, or
  // empty with *why set.
  std::string Start(std::string* why);
  // Restarts it as its machine would: every session ends, the data stay.
  bool Restart();

 private:
  std::string dir_;
};

// The first value of each row of a query's result; a failure is a test
// failure (and an empty result).
std::vector<std::string> Query(const std::string& conninfo, const std::string& sql);

// A test with a database of its own, which holds no ledger until the test
// creates one.
class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The test's database on the server of that administration connection.
  void SetUpOn(const std::string& admin);

  // The connection string of the test's database.
  const std::string& Url() const { return url_; }
  // The same database, as the given user with the given password.
  std::string UrlAs(const std::string& user, const std::string& password) const;
  // A role that logs in with a password (the server asks it for one); it
  // exists once the call returns.
  static const char* PasswordRole() { return "ledger_password"; }
  static const char* RightPassword() { return "right-password"; }
  void CreatePasswordRole() const;
  // The server's administration database, which holds no ledger.
  const std::string& AdminUrl() const { return admin_; }
  // The server's socket folder and port, for connection strings of its own.
  std::string Host() const;
  // Creates the ledger and adds the pool NAME made from a configuration file
  // of that content.
  void MakePool(const std::string& name, const std::string& cfg) const;
  // The first value of each row.
  std::vector<std::string> Sql(const std::string& sql) const { return Query(url_, sql); }
  // Waits until the server has ended the sessions of the stations (the
  // program's connections) on this database, as it does by itself soon after
  // a station goes; their session locks go with them.
  void EndStationSessions() const;

 private:
  std::string admin_;
  std::string database_;
  std::string url_;
};

}  // namespace ledgertest
