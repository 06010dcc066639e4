// The ledger's operator commands against a real server: the schema, pools
// made from configuration files, the connection errors, stale reservations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "ledger/ledger_server.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using ledgertest::LedgerTest;
using testsupport::BinPath;
using testsupport::RunResult;
using testsupport::RunTool;
using testsupport::TempDir;

// Runs the built ethburn program as an operator would, then looks at the tables through Sql()
// instead of trusting the program's own report.
class LedgerCommands : public LedgerTest {
 protected:
  // Puts the connection option ahead of the command under test; an empty url means the fixture's
  // own server. The program runs in dir_, so configuration files can be named without a path.
  RunResult Ledger(std::vector<std::string> args, const std::string& url = "") {
    args.insert(args.begin(), {"--ledger", url.empty() ? Url() : url});
    return RunTool(BinPath("ethburn"), args, "", dir_.path());
  }
  // The file takes the pool's name, which is why the expected messages further down speak of
  // empty.cfg or short.cfg.
  RunResult AddPool(const std::string& name, const std::string& cfg) {
    dir_.Write(name + ".cfg", cfg);
    return Ledger({"--ledger-add-pool", name, name + ".cfg"});
  }
  // "02:c0:de:30:00:fe 46332D30000000FE" per identity, in pool order.
  std::vector<std::string> Pool(const std::string& name) {
    // Joining text with a NULL gives NULL in SQL, so a missing serial number is turned into "-" to
    // keep the MAC address in the result.
    return Sql("SELECT mac::text || ' ' || coalesce(sn, '-') FROM ethburn.identities WHERE pool = '" + name +
               "' ORDER BY seq");
  }
  // Turns the blank-separated key=value pairs of Host() into the query part of a URI, where they
  // are joined by "&".
  std::string HostQuery() {
    std::string q = Host();
    std::replace(q.begin(), q.end(), ' ', '&');
    return q;
  }
  void Init() {
    RunResult r = Ledger({"--ledger-init"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }

  // Holds the configuration files and is the working directory of each run. The connection test
  // also uses it as a socket directory in which no server listens.
  TempDir dir_;
};

TEST_F(LedgerCommands, InitCreatesTheLedgerAndIsSafeToRunAgain) {
  RunResult before = Ledger({"--ledger-stale"});
  EXPECT_EQ(before.exitCode, 1);
  EXPECT_NE(before.out.find("holds no identity ledger: create it with --ledger-init."), std::string::npos)
      << before.out;
  for (int run = 0; run < 2; ++run) {
    RunResult r = Ledger({"--ledger-init"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "\n Ledger: the identity ledger is ready.\n");
    EXPECT_EQ(r.err, "");
  }
  RunResult after = Ledger({"--ledger-stale"});
  EXPECT_EQ(after.exitCode, 0) << after.out;
  EXPECT_EQ(after.out, "no stale reservations\n");
  EXPECT_EQ(Ledger({"--ledger-status"}).out, "no pools\n");
  // The commands run on their own.
  RunResult mixed = Ledger({"--ledger-stale", "/eeprom", "/w"});
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_NE(mixed.out.find("a ledger command runs on its own"), std::string::npos) << mixed.out;
}

// A ledger of the first version (no leases) moves on with --ledger-init,
// its rows kept: a program of this version refuses it until then, and a
// reservation from before, whose station holds no session lock, is stale.
TEST_F(LedgerCommands, InitUpgradesALedgerOfTheFirstVersion) {
  Sql("CREATE SCHEMA ethburn;"
      "CREATE TABLE ethburn.ledger_version (version integer NOT NULL); INSERT INTO ethburn.ledger_version VALUES (1);"
      "CREATE TABLE ethburn.pools (name text PRIMARY KEY, source_file text NOT NULL, size integer NOT NULL,"
      "  ends_at text NOT NULL CHECK (ends_at IN ('endid', 'range')), created_at timestamptz NOT NULL DEFAULT now());"
      "CREATE TABLE ethburn.identities (id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
      "  pool text NOT NULL REFERENCES ethburn.pools (name), seq integer NOT NULL, mac macaddr NOT NULL UNIQUE,"
      "  sn text UNIQUE CHECK (sn ~ '^[0-9A-F]{16}$'),"
      "  state text NOT NULL DEFAULT 'free' CHECK (state IN ('free', 'reserved', 'used')),"
      "  station text CHECK (state = 'free' OR station IS NOT NULL), pci_location text, model text,"
      "  reserved_at timestamptz, used_at timestamptz, UNIQUE (pool, seq));"
      "INSERT INTO ethburn.pools VALUES ('old', 'old.cfg', 3, 'endid', now());"
      "INSERT INTO ethburn.identities (pool, seq, mac, state, station, reserved_at) VALUES"
      "  ('old', 1, '02:c0:de:b0:00:01', 'used', 'a/1', now()), ('old', 2, '02:c0:de:b0:00:02', 'reserved', 'a/2',"
      "  now()), ('old', 3, '02:c0:de:b0:00:03', 'free', NULL, NULL)");
  RunResult before = Ledger({"--ledger-stale"});
  EXPECT_EQ(before.exitCode, 1);
  EXPECT_NE(before.out.find("has schema version 1; this program needs version 2: upgrade it with --ledger-init."),
            std::string::npos)
      << before.out;
  Init();
  Init();
  EXPECT_EQ(Sql("SELECT version FROM ethburn.ledger_version"), std::vector<std::string>{"2"});
  EXPECT_EQ(Sql("SELECT state FROM ethburn.identities ORDER BY seq"),
            (std::vector<std::string>{"used", "reserved", "free"}));
  RunResult stale = Ledger({"--ledger-stale"});
  EXPECT_EQ(stale.out.rfind("02:C0:DE:B0:00:02 pool=old seq=2 sn=- station=a/2 reserved=", 0), 0u) << stale.out;
  EXPECT_NE(stale.out.find(" lapsed=-\n"), std::string::npos) << stale.out;
  EXPECT_EQ(Ledger({"--ledger-release", "02:C0:DE:B0:00:02"}).exitCode, 0);
  // Its identities go out with a lease now.
  LedgerConnection* station = nullptr;
  ASSERT_EQ(LedgerConnect(Url(), true, &station), LEDGER_OK);
  LedgerReservation r;
  ASSERT_EQ(LedgerReserve(station, "old", "test-station", &r, 60), LEDGER_OK);
  EXPECT_EQ(LedgerMacText(r.identity.NodeId), "02:C0:DE:B0:00:02");
  LedgerClose(station);
  EXPECT_EQ(Sql("SELECT lease_until > now() + interval '50 seconds' AND lease_until < now() + interval '70 seconds'"
                " FROM ethburn.identities WHERE seq = 2"),
            std::vector<std::string>{"t"});
}

// Every pool with its counts and its range, by name; a reservation counts
// as reserved whether its lease is alive or not.
TEST_F(LedgerCommands, StatusShowsEveryPool) {
  Init();
  ASSERT_EQ(AddPool("B-line", "NODEID = 02 C0 DE C0 00 FE\nENDID = 02 C0 DE C0 01 03\n").exitCode, 0);
  ASSERT_EQ(AddPool("A-line", "NODEID = 02 C0 DE C1 00 01\nENDID = 02 C0 DE C1 00 02\n").exitCode, 0);
  Sql("UPDATE ethburn.identities SET state = 'used', station = 's' WHERE pool = 'B-line' AND seq <= 2;"
      "UPDATE ethburn.identities SET state = 'reserved', station = 's', lease_until = now() - interval '1 hour'"
      "  WHERE pool = 'B-line' AND seq = 3;"
      "UPDATE ethburn.identities SET state = 'reserved', station = 's', lease_until = now() + interval '1 hour'"
      "  WHERE pool = 'A-line' AND seq = 1");
  RunResult r = Ledger({"--ledger-status"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "A-line free=1 reserved=1 used=0 range=02:C0:DE:C1:00:01..02:C0:DE:C1:00:02\n"
            "B-line free=3 reserved=1 used=2 range=02:C0:DE:C0:00:FE..02:C0:DE:C0:01:03\n");
  EXPECT_EQ(r.err, "");
}

// The pool is what one station would hand out from the file: the carries of
// node ID and serial number, ENDID inclusive, and the end of the device range
// neither handed out nor wrapped.
TEST_F(LedgerCommands, APoolHoldsWhatSerialProductionWouldHandOut) {
  Init();
  struct Case {
    const char* name;
    const char* cfg;
    std::vector<std::string> pool;
  };
  // In "carry" the serial number advances in step with the node ID, from FE over FF to 0100. In
  // "lines" it wraps within its last four bytes: FFFFFFFF becomes 00000000 and 534E0000 stays. In
  // "range-end" FF FF FF is left out and the range does not go on into C0 DF, although ENDID lies
  // there, so two identities remain.
  const std::vector<Case> cases = {
      {"carry",
       "VERSION = 1.004\nNODEID = 02 C0 DE 30 00 FE\nENDID = 02 C0 DE 30 01 01\nSN = 46 33 2D 30 00 00 00 FE\n",
       {"02:c0:de:30:00:fe 46332D30000000FE", "02:c0:de:30:00:ff 46332D30000000FF",
        "02:c0:de:30:01:00 46332D3000000100", "02:c0:de:30:01:01 46332D3000000101"}},
      // The reader's rules: any case, leading blanks, CRLF, a remark, four digits of which two count.
      {"lines",
       "  nodeid = 02 c0 de 31 ff ff ; first board\r\n\tVID = C0 DE\r\nendid=02 C0 DE 32 00 01\r\n"
       "Sn = 53 4E 00 00 FF FF FF FF\r\n",
       {"02:c0:de:31:ff:ff 534E0000FFFFFFFF", "02:c0:de:32:00:00 534E000000000000",
        "02:c0:de:32:00:01 534E000000000001"}},
      {"range-end", "NODEID = 02 C0 DE FF FF FD\nENDID = 02 C0 DF 00 00 05\n",
       {"02:c0:de:ff:ff:fd -", "02:c0:de:ff:ff:fe -"}},
      {"one", "NODEID = 02 C0 DE 40 00 01\nENDID = 02 C0 DE 40 00 01\nSN = 00 00 00 00 00 00 00 01\n",
       {"02:c0:de:40:00:01 0000000000000001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = AddPool(c.name, c.cfg);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\n Ledger: pool " + std::string(c.name) + " holds " + std::to_string(c.pool.size()) +
                         " identities"),
              std::string::npos)
        << r.out;
    // Compares contents and order, since seq decides which board gets which identity.
    EXPECT_EQ(Pool(c.name), c.pool);
  }
  // Covers the pools of all the cases together: adding a pool reserves nothing.
  EXPECT_EQ(Sql("SELECT count(*) FROM ethburn.identities WHERE state <> 'free'"), std::vector<std::string>{"0"});
}

// With --sn-counter decimal the pool counts text serial numbers as the
// stations would, and ends before the digits would run out.
TEST_F(LedgerCommands, ADecimalPoolCarriesItsDigitsAndEndsWithThem) {
  Init();
  dir_.Write("dec.cfg", "NODEID = 02 C0 DE 33 00 01\nENDID = 02 C0 DE 33 00 10\nSN = 46 33 2D 39 39 39 38 39\n");
  RunResult r = Ledger({"--sn-counter", "decimal", "--ledger-add-pool", "dec", "dec.cfg"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<std::string> pool = Pool("dec");
  ASSERT_EQ(pool.size(), 10u) << "F3-99989 to F3-99998; F3-99999 is the end of the digits";
  EXPECT_EQ(pool[0], "02:c0:de:33:00:01 46332D3939393839");
  EXPECT_EQ(pool[1], "02:c0:de:33:00:02 46332D3939393930");
  EXPECT_EQ(pool[9], "02:c0:de:33:00:0a 46332D3939393938");

  dir_.Write("end.cfg", "NODEID = 02 C0 DE 34 00 01\nENDID = 02 C0 DE 34 00 10\nSN = 46 33 2D 39 39 39 39 39\n");
  RunResult end = Ledger({"--sn-counter", "decimal", "--ledger-add-pool", "end", "end.cfg"});
  EXPECT_NE(end.exitCode, 0);
  EXPECT_NE(end.out.find("the SN range is used up"), std::string::npos) << end.out;
  EXPECT_TRUE(Pool("end").empty());
}

TEST_F(LedgerCommands, AFileThatMakesNoPoolAddsNothing) {
  Init();
  ASSERT_EQ(AddPool("first", "NODEID = 02 C0 DE 50 00 01\nENDID = 02 C0 DE 50 00 10\nSN = 00 00 00 00 00 00 01 00\n")
                .exitCode,
            0);
  struct Case {
    const char* name;
    const char* cfg;  // nullptr: no file at all
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "Can't open missing.cfg !!"},
      {"nonode", "ENDID = 02 C0 DE 60 00 01\n", "has no NODEID line"},
      {"noend", "NODEID = 02 C0 DE 60 00 01\n", "has no ENDID line"},
      {"beyond", "NODEID = 02 C0 DE 60 00 02\nENDID = 02 C0 DE 60 00 01\n",
       "\nFail: Current NODEID wrap the \nENDID's boundary\nPlease check the ENDID\n"},
      {"usedup", "NODEID = 02 C0 DE FF FF FF\nENDID = 02 C0 DF 00 00 01\n", "is the end of its range"},
      {"empty", "NODEID = 00 00 00 00 00 00\nENDID = 02 C0 DE 60 00 01\n", "the NODEID of empty.cfg is empty"},
      {"short", "NODEID = 02 C0 DE 60 00 01\nENDID = 02 C0 DE 60 00 09\nSN = 00 01\n",
       "the SN line of short.cfg holds fewer than 8 values"},
      {"nothex", "NODEID = 02 C0 DE 60 0X 01\nENDID = 02 C0 DE 60 00 09\n", "line 1 of nothex.cfg: the NODEID value \"0X\" is not two hexadecimal digits"},
      {"twice", "NODEID = 02 C0 DE 60 00 01\nNODEID = 02 C0 DE 61 00 01\nENDID = 02 C0 DE 62 00 00\n",
       "has two NODEID lines"},
      {"first", "NODEID = 02 C0 DE 70 00 01\nENDID = 02 C0 DE 70 00 01\n", "has a pool named first already"},
      // Overlapping MAC addresses or serial numbers of another pool.
      {"overlap", "NODEID = 02 C0 DE 50 00 10\nENDID = 02 C0 DE 50 00 11\n", "Key (mac)=(02:c0:de:50:00:10)"},
      {"samesn", "NODEID = 02 C0 DE 80 00 01\nENDID = 02 C0 DE 80 00 01\nSN = 00 00 00 00 00 00 01 05\n",
       "Key (sn)=(0000000000000105)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = c.cfg ? AddPool(c.name, c.cfg) : Ledger({"--ledger-add-pool", c.name, "missing.cfg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  EXPECT_EQ(Sql("SELECT name FROM ethburn.pools"), std::vector<std::string>{"first"});
  EXPECT_EQ(Sql("SELECT count(*) FROM ethburn.identities"), std::vector<std::string>{"16"});
  RunResult badName = Ledger({"--ledger-add-pool", "no/slash", "first.cfg"});
  EXPECT_EQ(badName.exitCode, 1);
  EXPECT_NE(badName.out.find("a pool name is 1 to 63 letters"), std::string::npos) << badName.out;
}

// Each error says what is wrong, before anything else happens; the password
// appears nowhere.
TEST_F(LedgerCommands, ConnectionErrorsSayWhatIsWrongAndNeverShowThePassword) {
  CreatePasswordRole();
  // An unusual string, so that finding it in the output can only mean that the password was shown.
  const std::string secret = "wr0ng-s3cret-pw";
  struct Case {
    const char* what;
    std::string url;
    const char* message;
  };
  // Init() is not called here, so the "no schema" row signs in successfully and fails one step
  // later. The last row cannot be parsed as a connection string, and its message must not quote
  // the string, since the password is in it.
  const Case cases[] = {
      {"no server", "host=" + dir_.path() + " dbname=ledger password=" + secret, "cannot be reached"},
      {"wrong password", UrlAs("ledger_password", secret), "refused the password of user ledger_password"},
      {"wrong password in a URI", "postgresql://ledger_password:" + secret + "@/x?" + HostQuery(),
       "refused the password of user ledger_password"},
      {"no password", UrlAs("ledger_password", ""), "asks for the password of user ledger_password, and none was given"},
      {"no database", Host() + " dbname=nothere password=" + secret, "refused the connection"},
      {"no schema", UrlAs("ledger_password", "right-password"), "holds no identity ledger"},
      {"not a connection string", "host=db password=" + secret + " port", "neither a libpq connection string nor a URI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Ledger({"--ledger-stale"}, c.url);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // Both streams are searched, as a library message could end up on either.
    EXPECT_EQ((r.out + r.err).find(secret), std::string::npos) << r.out << r.err;
  }
}

// A reservation is stale once its lease has lapsed, and not before, even
// when the server has lost the station's session; only then does the
// operator release it, and only a reserved identity.
TEST_F(LedgerCommands, OnlyAStaleReservationIsReleased) {
  Init();
  ASSERT_EQ(AddPool("p", "NODEID = 02 C0 DE 90 00 01\nENDID = 02 C0 DE 90 00 03\n").exitCode, 0);
  Sql("UPDATE ethburn.identities SET state = 'used', station = 'old' WHERE seq = 3");

  // This process is a station that holds 02:C0:DE:90:00:01.
  LedgerConnection* station = nullptr;
  ASSERT_EQ(LedgerConnect(Url(), true, &station), LEDGER_OK);
  LedgerReservation r;
  ASSERT_EQ(LedgerReserve(station, "p", "test-station", &r), LEDGER_OK);
  EXPECT_EQ(LedgerMacText(r.identity.NodeId), "02:C0:DE:90:00:01");
  // The station dies, or only its session: the lease is alive all the same.
  LedgerClose(station);
  EndStationSessions();
  RunResult alive = Ledger({"--ledger-stale"});
  EXPECT_EQ(alive.exitCode, 0);
  EXPECT_EQ(alive.out, "no stale reservations\n");
  RunResult busy = Ledger({"--ledger-release", "02:C0:DE:90:00:01"});
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_NE(busy.out.find("is reserved by station test-station, whose lease runs until 20"), std::string::npos)
      << busy.out;

  // The lease lapses.
  Sql("UPDATE ethburn.identities SET lease_until = now() - interval '1 second' WHERE seq = 1");
  RunResult stale = Ledger({"--ledger-stale"});
  EXPECT_EQ(stale.exitCode, 0);
  EXPECT_EQ(stale.out.rfind("02:C0:DE:90:00:01 pool=p seq=1 sn=- station=test-station reserved=", 0), 0u)
      << stale.out;
  EXPECT_NE(stale.out.find("Z lapsed=20"), std::string::npos) << stale.out;
  EXPECT_EQ(std::count(stale.out.begin(), stale.out.end(), '\n'), 1);

  RunResult released = Ledger({"--ledger-release", "02-c0-de-90-00-01"});
  EXPECT_EQ(released.exitCode, 0) << released.out;
  EXPECT_EQ(released.out, "\n Ledger: 02:C0:DE:90:00:01 is free again in pool p; the next board gets it.\n");
  EXPECT_EQ(Ledger({"--ledger-stale"}).out, "no stale reservations\n");
  EXPECT_EQ(Sql("SELECT state || coalesce(station, '') FROM ethburn.identities ORDER BY seq"),
            (std::vector<std::string>{"free", "free", "usedold"}));

  struct Case {
    const char* mac;
    const char* message;
  };
  const Case refusals[] = {
      {"02:C0:DE:90:00:01", "(pool p) is free already"},
      {"02:C0:DE:90:00:03", "(pool p) is used by a board"},
      {"02:C0:DE:90:00:09", "02:C0:DE:90:00:09 is not in the ledger"},
      {"02:C0:DE:90:00", "is not a MAC address"},
  };
  for (const Case& c : refusals) {
    RunResult r = Ledger({"--ledger-release", c.mac});
    EXPECT_EQ(r.exitCode, 1) << c.mac;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// A station whose connection broke while it wrote the board records its
// identity over a new one, unless the identity has been released meanwhile:
// then it says so, and the identity is not marked used.
TEST_F(LedgerCommands, AStationRecordsItsIdentityOverANewConnection) {
  Init();
  ASSERT_EQ(AddPool("p", "NODEID = 02 C0 DE A0 00 01\nENDID = 02 C0 DE A0 00 03\n").exitCode, 0);
  for (bool releasedMeanwhile : {false, true}) {
    SCOPED_TRACE(releasedMeanwhile ? "released meanwhile" : "still reserved");
    LedgerConnection* station = nullptr;
    ASSERT_EQ(LedgerConnect(Url(), true, &station), LEDGER_OK);
    LedgerReservation r;
    ASSERT_EQ(LedgerReserve(station, "p", "test-station", &r), LEDGER_OK);
    EndStationSessions();  // the server loses the station
    if (releasedMeanwhile) {
      Sql("UPDATE ethburn.identities SET lease_until = now() - interval '1 second' WHERE state = 'reserved'");
      ASSERT_EQ(Ledger({"--ledger-release", LedgerMacText(r.identity.NodeId)}).exitCode, 0);
    }
    EXPECT_EQ(LedgerMarkUsed(station, r, "test-station", "01:00.0", "VXF3"),
              releasedMeanwhile ? LEDGER_FAILED : LEDGER_OK);
    LedgerClose(station);
  }
  EXPECT_EQ(Sql("SELECT state FROM ethburn.identities ORDER BY seq"),
            (std::vector<std::string>{"used", "free", "free"}));
}

}  // namespace
