// The ledger's platform options and MAC address texts, without a server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace {

// Runs the ledger's option parser on made-up command lines and its MAC address functions on sample
// texts. Args builds a writable argc and argv like those main receives; LedgerTakeOptions then
// shortens them in place and fills a LedgerOptions, so a test checks both the options taken and
// the words left for the rest of the program. The argv entries point into the strings of the same
// Args, which must therefore stay unchanged and outlive the call.
struct Args {
  std::vector<std::string> text;
  std::vector<char*> argv;
  int argc;
  explicit Args(std::vector<std::string> words) : text(std::move(words)) {
    text.insert(text.begin(), "ethburn");
    // The pointers are taken only after the program name is inserted, because the insertion moves
    // the strings and would leave earlier pointers stale.
    for (std::string& t : text) argv.push_back(t.data());
    // The closing null is not counted in argc, as in a real argv.
    argv.push_back(nullptr);
    argc = static_cast<int>(text.size());
  }
  // Reads argc as the parser left it and skips the program name, so an empty result means every
  // word was taken.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (int i = 1; i < argc; ++i) left.push_back(argv[i]);
    return left;
  }
};

TEST(LedgerOptions, AreTakenOffWhereverTheyStand) {
  // Covers both spellings, a value as the next word and one after an equals sign, with other words
  // in between that must keep their order.
  Args a({"--programmer", "sim:b.json", "--ledger", "host=/run/pg dbname=line", "/eeprom", "--pool=LINE-3", "/w"});
  LedgerOptions o;
  ASSERT_TRUE(LedgerTakeOptions(&a.argc, a.argv.data(), &o));
  EXPECT_EQ(a.Left(), (std::vector<std::string>{"--programmer", "sim:b.json", "/eeprom", "/w"}));
  EXPECT_TRUE(o.given);
  EXPECT_EQ(o.conninfo, "host=/run/pg dbname=line");
  EXPECT_EQ(o.pool, "LINE-3");
  EXPECT_EQ(o.command, LEDGER_CMD_NONE);

  Args b({"--ledger-add-pool", "F3", "F3.cfg"});
  LedgerOptions p;
  ASSERT_TRUE(LedgerTakeOptions(&b.argc, b.argv.data(), &p));
  EXPECT_EQ(b.argc, 1);
  EXPECT_EQ(p.command, LEDGER_CMD_ADD_POOL);
  EXPECT_EQ(p.poolName, "F3");
  EXPECT_EQ(p.poolFile, "F3.cfg");
  EXPECT_EQ(p.conninfo, "");  // the libpq environment

  Args c({"--ledger-release", "02:C0:DE:30:00:01"});
  LedgerOptions q;
  ASSERT_TRUE(LedgerTakeOptions(&c.argc, c.argv.data(), &q));
  EXPECT_EQ(q.command, LEDGER_CMD_RELEASE);
  EXPECT_EQ(q.mac, "02:C0:DE:30:00:01");
}

TEST(LedgerOptions, IncompleteOrConflictingOnesAreRefused) {
  // A repeated option is refused even when both values agree, as with the two leases of 60.
  const std::vector<std::vector<std::string>> cases = {
      {"--ledger"},
      {"--ledger", "--pool", "A", "/w"},  // the connection string was left out
      {"--ledger", "a", "--ledger", "b"},
      {"--pool", "A", "--pool", "B"},
      {"--pool", "two words"},
      {"--pool", ""},
      {"--ledger-add-pool", "F3"},
      {"--ledger-init", "--ledger-stale"},
      {"--ledger-stale", "--pool", "A"},
      {"--ledger-status", "--ledger-stale"},
      {"--ledger-lease", "60", "--ledger-lease", "60"},
  };
  for (const auto& words : cases) {
    Args a(words);
    LedgerOptions o;
    EXPECT_FALSE(LedgerTakeOptions(&a.argc, a.argv.data(), &o)) << words[0] << " " << (words.size() > 1 ? words[1] : "");
  }
}

TEST(LedgerOptions, TheLeaseIsWholeSecondsWithinItsBounds) {
  struct Case {
    const char* value;
    int seconds;  // 0: refused
  };
  // 10 and 86400 are the inclusive bounds, with 9 and 86401 just outside; the last value exceeds
  // 64 bits, so it must not wrap into the range.
  const Case cases[] = {{"600", 600}, {"10", 10}, {"86400", 86400}, {"9", 0},     {"86401", 0},
                        {"-60", 0},   {"60s", 0}, {"", 0},          {" 60", 0}, {"99999999999999999999", 0}};
  for (const Case& c : cases) {
    Args a({"--ledger-lease", c.value, "--pool", "P", "/w"});
    LedgerOptions o;
    EXPECT_EQ(LedgerTakeOptions(&a.argc, a.argv.data(), &o), c.seconds != 0) << c.value;
    if (c.seconds) {
      EXPECT_EQ(o.leaseSeconds, c.seconds);
      EXPECT_EQ(a.Left(), std::vector<std::string>{"/w"});
    }
  }
  LedgerOptions none;
  Args plain({"--pool", "P"});
  ASSERT_TRUE(LedgerTakeOptions(&plain.argc, plain.argv.data(), &none));
  EXPECT_EQ(none.leaseSeconds, kLedgerLeaseDefault);
  // A lease is a station's; the operator's commands take none.
  for (const char* command : {"--ledger-status", "--ledger-stale"}) {
    Args a({command, "--ledger-lease=60"});
    LedgerOptions o;
    EXPECT_FALSE(LedgerTakeOptions(&a.argc, a.argv.data(), &o)) << command;
  }
}

TEST(LedgerOptions, APasswordLeavesTheProcessList) {
  if (!LedgerBuilt()) GTEST_SKIP() << "built without the ledger";
  Args a({"--ledger", "host=db user=line password=s3cret", "/w"});
  // Saved before the call, since the parser takes these words off argv and slot 2 then no longer
  // leads to the connection string.
  char* original = a.argv[2];
  LedgerOptions o;
  ASSERT_TRUE(LedgerTakeOptions(&a.argc, a.argv.data(), &o));
  EXPECT_EQ(o.conninfo, "host=db user=line password=s3cret");
  // The argument's own characters must change, while the copy in conninfo keeps the password for
  // connecting.
  EXPECT_EQ(std::string(original).find("s3cret"), std::string::npos);

  Args b({"--ledger", "postgresql://line@db/ledger", "/w"});
  char* plain = b.argv[2];
  LedgerOptions p;
  ASSERT_TRUE(LedgerTakeOptions(&b.argc, b.argv.data(), &p));
  EXPECT_STREQ(plain, "postgresql://line@db/ledger");
}

TEST(LedgerText, MacAddresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* canonical;
  };
  // Colons, dashes or no separators are accepted in either case, but not a mixture; the canonical
  // text is upper case with colons.
  const Case cases[] = {
      {"02:C0:DE:30:00:01", true, "02:C0:DE:30:00:01"}, {"02-c0-de-30-00-01", true, "02:C0:DE:30:00:01"},
      {"02c0de300001", true, "02:C0:DE:30:00:01"},      {"02:C0:DE:30:00", false, ""},
      {"02:C0-DE:30:00:01", false, ""},                 {"02:C0:DE:30:00:0G", false, ""},
      {"02:C0:DE:30:00:011", false, ""},                {"", false, ""},
  };
  for (const Case& c : cases) {
    UCHAR mac[6] = {};
    EXPECT_EQ(LedgerParseMac(c.text, mac), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(LedgerMacText(mac), c.canonical);
    }
  }
}

}  // namespace
