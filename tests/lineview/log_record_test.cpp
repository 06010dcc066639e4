// Reading one log line: the fields of older and newer stations, and what is
// refused as no log line.
#include <gtest/gtest.h>

#include "lineview/log_record.h"

namespace {

// Runs each sample line through LogRecordParse and compares the record with the expected fields
// beside it. Both spellings of an action appear, such as WriteFlash and flash-write, since a log
// can hold lines of either kind.
TEST(LogRecord, OlderAndNewerStationsLines) {
  struct Case {
    const char* name;
    const char* line;
    bool boardRun;
    const char* mac;
    const char* sn;
    const char* source;
    // -1 stands for no count, whether the line has no identity or its left is null; an empty
    // string likewise marks a text field with no value.
    long long left;
    const char* identityState;
  };
  // The expected values pin where each field comes from. The board's address is the one after the
  // run, then the identity's when after is null, as in the skipped case, and the one before the
  // run for the older failure. The serial number's text form wins over its bytes: "F3-00006", not
  // "46 33". The source is the identity's when there is one, otherwise config.
  const Case cases[] = {
      {"older station, a pass",
       R"({"time": "2026-12-22T07:41:07.573Z", "host": "station3", "pci": "01:00.0", "model": "VXF3",
           "mode": "eeprom", "action": "WriteEEPROM", "before": {"mac": "02:00:00:00:00:01", "sn": null},
           "after": {"mac": "02:C0:DE:30:00:01", "sn": "46 33 00 00 00 00 00 01"}, "config": "F3.cfg",
           "status": 0, "virtual_us": null, "wall_us": 42429})",
       true, "02:C0:DE:30:00:01", "46 33 00 00 00 00 00 01", "F3.cfg", -1, ""},
      {"older station, a failure",
       R"({"time": "2026-12-22T07:41:07Z", "host": "s", "action": "WriteFlash", "before": {"mac": "02:00:00:00:00:01"},
           "after": null, "config": null, "status": 23})",
       true, "02:00:00:00:00:01", "", "", -1, ""},
      {"newer station, a skipped identity",
       R"({"time": "2026-12-22T07:41:07.5Z", "host": "s", "action": "flash-write", "status": 23, "after": null,
           "identity": {"state": "skipped", "mac": "02:C0:DE:30:00:05", "sn": "46 33 2D 30 30 30 30 35",
                        "sn_text": "F3-00005", "source": "ledger:LINE3", "left": 12}, "status_name": "x"})",
       true, "02:C0:DE:30:00:05", "F3-00005", "ledger:LINE3", 12, "skipped"},
      {"newer station, a pass with the board's serial number as text",
       R"({"time": "2026-12-22T07:41:07.000Z", "host": "s", "action": "eeprom-write", "status": 0,
           "after": {"mac": "02:C0:DE:30:00:06", "sn": "46 33", "sn_text": "F3-00006"},
           "identity": {"state": "used", "mac": "02:C0:DE:30:00:06", "source": "F3.cfg", "left": null}})",
       true, "02:C0:DE:30:00:06", "F3-00006", "F3.cfg", -1, "used"},
      {"a read is no board", R"({"time": "2026-12-22T07:41:07Z", "host": "s", "action": "ReadEEPROM", "status": 0})",
       false, "", "", "", -1, ""},
      {"a verification is no board",
       R"({"time": "2026-12-22T07:41:07Z", "host": "s", "action": "flash-verify", "status": 0})", false, "", "", "",
       -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogRecord r;
    // Reads and verifications must parse too: they are valid log lines that only leave boardRun
    // false, unlike the refused lines of the next test.
    ASSERT_TRUE(LogRecordParse(c.line, &r));
    EXPECT_EQ(r.boardRun, c.boardRun);
    EXPECT_EQ(r.mac, c.mac);
    EXPECT_EQ(r.sn, c.sn);
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.identityState, c.identityState);
  }
  // Parses the first case again for the fields the table does not hold. The fraction .573 must
  // survive as the last three digits of timeMs, and the duration comes from wall_us, as virtual_us
  // is null there.
  LogRecord r;
  ASSERT_TRUE(LogRecordParse(cases[0].line, &r));
  EXPECT_EQ(r.timeMs, 1797925267573LL);
  EXPECT_EQ(r.durationUs, 42429);
  EXPECT_EQ(r.host, "station3");
}

// Each line breaks one requirement: a JSON object that is complete, with a host, a numeric status
// and a time in the log's own form, which ends in Z and names a real month.
TEST(LogRecord, NoLogLineIsTaken) {
  const char* const refused[] = {
      "",
      "not json",
      "[1, 2]",
      R"({"time": "2026-12-22T07:41:07Z", "status": 0})",                   // no host
      R"({"time": "2026-12-22T07:41:07Z", "host": "s"})",                   // no status
      R"({"time": "2026-12-22T07:41:07Z", "host": "s", "status": "0"})",    // status not a number
      R"({"time": "2026-12-22 07:41:07", "host": "s", "status": 0})",       // not the log's time
      R"({"time": "2026-13-22T07:41:07Z", "host": "s", "status": 0})",
      R"({"time": "2026-12-22T07:41:07+01:00", "host": "s", "status": 0})",
      R"({"time": "2026-12-22T07:41:07Z", "host": "s", "status": 0)",       // torn
  };
  for (const char* line : refused) {
    LogRecord r;
    // Prints the line on failure, as the loop has no trace naming the case.
    EXPECT_FALSE(LogRecordParse(line, &r)) << line;
  }
  // Fields of the wrong type are left out, and long ones are cut.
  LogRecord r;
  // Far longer than a host name needs to be, so the stored host must come out at exactly
  // LOG_FIELD_MAX characters while the line itself is still accepted.
  std::string longHost(1000, 'h');
  ASSERT_TRUE(LogRecordParse(R"({"time": "2026-12-22T07:41:07Z", "host": ")" + longHost +
                                 R"(", "status": 0, "model": 7, "after": "x", "identity": {"left": -4}})",
                             &r));
  EXPECT_EQ(r.host.size(), LOG_FIELD_MAX);
  EXPECT_EQ(r.model, "");
  // A left of -4 is a number but no possible count, so it reads as -1, the same as an absent one.
  EXPECT_EQ(r.left, -1);
}

}  // namespace
