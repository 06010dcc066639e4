// The line view's one JSON document (/api/summary): everything the page
// shows, worked out from the tally at a moment.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "lineview/line_tally.h"

// A station whose last board is older than this is idle.
constexpr long long LINE_IDLE_MS = 5 * 60 * 1000LL;
// One shift's worth of identities: below it the figure turns amber.
constexpr double LINE_SHIFT_HOURS = 8.0;
// The boards of the page's table.
constexpr size_t LINE_TABLE_BOARDS = 50;

// What the line view knows of the ledger (--ledger).
struct LineLedger {
  bool configured = false;  // --ledger was given
  bool checked = false;     // asked at least once
  bool reachable = false;
  std::string message;      // why it is unreachable
  std::vector<LedgerPoolCount> pools;
};

struct LineLogState {
  std::string path;
  std::string problem;  // empty while it can be read
  long long lines = 0;
  long long lost = 0;
};

struct LineSummaryInput {
  const LineTally* tally = nullptr;
  long long nowMs = 0;
  long long shiftStartMs = 0;
  const LineLedger* ledger = nullptr;
  std::vector<LineLogState> logs;
  bool caughtUp = false;  // every log has been read to its end once
  bool live = true;       // served (the page polls), or a snapshot
};

nlohmann::ordered_json LineSummary(const LineSummaryInput& in);
// The boards after sequence number `after`, oldest first (at most the
// TALLY_RECENT that are kept).
nlohmann::ordered_json LineBoardsAfter(const LineTally& tally, long long after, long long nowMs);
// The start of the shift that is under way at nowMs: the last time the
// local clock showed the shift's start (minutes after midnight).
long long LineShiftStart(long long nowMs, int startMinutes);
