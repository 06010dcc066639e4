// What the line view keeps of the logs: counts, a few hundred of the last
// boards and per-interval buckets, so that a log of millions of lines takes
// no more memory than one of a hundred.
//
// One board: a station (the log's host) programs the board in one adapter
// slot (the line's PCI location). A run on the same station and slot that
// follows a failed run there, and begins on the same identity (the MAC
// address the board answered with), is a retry of that board, not another
// board; the eFuse line that follows a passed flash line of the same board
// (/flash /efuse writes both) belongs to the same board. A board passed on
// its first run when its first line (and its eFuse line, if any) passed.
// Lines of actions that only look at a board (reads, dumps, views,
// verifications) are no boards.
#pragma once

#include <array>
#include <climits>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lineview/log_record.h"

// The shift chart's buckets, and a day of them: the longest a shift can be.
constexpr int TALLY_BUCKET_SECONDS = 600;
constexpr int TALLY_BUCKETS = 24 * 6 + 1;
// Minutes for the last hour's figures.
constexpr int TALLY_MINUTES = 61;
// The boards kept for the page's table and /api/boards.
constexpr size_t TALLY_RECENT = 500;
constexpr size_t TALLY_LAST_FAILURES = 10;
// Hosts, statuses and identity sources past these are pooled into one
// "other" entry: a log full of made-up names must not grow the tally.
constexpr size_t TALLY_STATIONS = 256;
constexpr size_t TALLY_STATUSES = 128;
constexpr size_t TALLY_SOURCES = 64;
// Adapter slots a station remembers for its retries (a run sees at most 8).
constexpr size_t TALLY_SLOTS = 16;
// The status under which statuses past TALLY_STATUSES are counted (no log
// line gives it: the reader keeps statuses above it).
constexpr int TALLY_OTHER_STATUS = INT_MIN;

struct TallyCounts {
  long long boards = 0;     // boards tried
  long long firstPass = 0;  // of them, passed on their first run
  long long passed = 0;     // boards that passed (on any run)
};

struct TallyBucket {
  long long index = -1;  // the interval: time / its length
  TallyCounts counts;
};

// Buckets of `Seconds` each over the last N intervals.
template <int N, int Seconds>
struct TallyRing {
  std::array<TallyBucket, N> slots;
  void Add(long long timeMs, const TallyCounts& delta);
  // The sum over the intervals from fromMs to toMs, both included.
  TallyCounts Sum(long long fromMs, long long toMs) const;
  // The interval's own counts; zero when it is not held.
  TallyCounts At(long long index) const;
  static long long IndexOf(long long timeMs);
};

// One board run, as the page lists it.
struct BoardRow {
  long long seq = 0;
  long long timeMs = 0;
  std::string host;
  std::string pci;
  std::string model;
  std::string mode;
  std::string action;
  std::string mac;
  std::string sn;
  int status = 0;
  std::string statusName;
  long long durationUs = -1;
  bool retry = false;
  std::string identityState;
  std::string identityMac;
  std::string rework;
};

struct AdapterSlot {
  std::string pci;
  std::string beforeMac;
  std::string mode;
  bool failed = false;
  long long timeMs = 0;
  long long passTimeMs = -1;  // when its pass was counted; -1 while it has none
  bool passWasFirst = false;
};

struct StationTally {
  std::string host;
  TallyCounts counts;
  long long failedRuns = 0;
  bool hasLast = false;
  BoardRow last;
  TallyRing<TALLY_BUCKETS, TALLY_BUCKET_SECONDS> buckets;
  TallyRing<TALLY_MINUTES, 60> minutes;
  std::vector<AdapterSlot> slots;
};

struct StatusTally {
  long long count = 0;
  std::string name;
};

// Where identities come from: a configuration file or a ledger pool.
struct SourceTally {
  std::string source;
  long long left = -1;  // as the latest line says; -1: unknown
  long long leftTimeMs = 0;
  // Identities taken (used or skipped): boards counts them.
  TallyRing<TALLY_BUCKETS, TALLY_BUCKET_SECONDS> buckets;
  TallyRing<TALLY_MINUTES, 60> minutes;
};

struct LineTally {
  TallyCounts counts;
  long long runs = 0;        // board runs (lines)
  long long otherLines = 0;  // lines of actions that only look
  long long unreadable = 0;  // lines that are no log line
  std::vector<StationTally> stations;
  StationTally otherStations;  // hosts past TALLY_STATIONS
  std::map<int, StatusTally> failures;
  std::deque<BoardRow> recent;
  std::deque<BoardRow> lastFailures;
  std::vector<SourceTally> sources;
  long long nextSeq = 1;
};

void TallyAdd(LineTally* tally, const LogRecord& record);
// A log line as it was read: parsed and added, or counted as unreadable.
void TallyAddLine(LineTally* tally, std::string_view line);
// The status's name as the page shows it.
std::string TallyStatusName(int status, const std::string& given);
