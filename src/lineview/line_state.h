// The line view's state: the logs it follows, the tally of what they hold
// and what the ledger said last, shared between the reader, the ledger
// watcher and the requests under one lock.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lineview/line_summary.h"
#include "lineview/line_tally.h"
#include "lineview/log_follow.h"

struct LineState {
  std::mutex lock;
  std::vector<std::unique_ptr<LogFollow>> follows;  // the reader's own: read without the lock
  std::vector<LineLogState> logStates;              // what the follows say, for the summary
  std::unique_ptr<LineTally> tally = std::make_unique<LineTally>();
  LineLedger ledger;
  bool caughtUp = false;
  int shiftStartMinutes = 0;
};

void LineStateInit(LineState* state, const std::vector<std::string>& logs, bool ledgerGiven, int shiftStartMinutes);
// Reads what the logs gained since the last call.
void LineStatePollLogs(LineState* state);
// The end of a snapshot: lines left without their line feed are torn.
void LineStateFinishLogs(LineState* state);
// Asks the ledger for its pools' figures; *connection is kept open between
// calls and closed when the ledger stops answering.
void LineStatePollLedger(LineState* state, const std::string& conninfo, LedgerConnection** connection);
nlohmann::ordered_json LineStateSummary(LineState* state, long long nowMs, bool live);
nlohmann::ordered_json LineStateBoardsAfter(LineState* state, long long after, long long nowMs);
long long LineNowMs(void);
