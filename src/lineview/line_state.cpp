/*
 * Connects the log reader, the ledger watcher and the web requests through one LineState. The two
 * polls do their slow work, reading files and asking the database, outside the lock and take it to
 * store the results. Requests take the same lock while their JSON is built, so a summary does not
 * see a half-added batch.
 */
#include "lineview/line_state.h"

#include <chrono>

// Takes no lock, so it must finish before other threads use the state. Entry k of follows and of
// logStates is the same log, and the functions below rely on that.
void LineStateInit(LineState* s, const std::vector<std::string>& logs, bool ledgerGiven, int shiftStartMinutes) {
  for (const std::string& path : logs) {
    s->follows.push_back(std::make_unique<LogFollow>());
    s->follows.back()->path = path;
    s->logStates.push_back({path, "", 0, 0});
  }
  s->ledger.configured = ledgerGiven;
  s->shiftStartMinutes = shiftStartMinutes;
}

void LineStatePollLogs(LineState* s) {
  // Lines are added in batches, so that a long backlog does not hold the
  // lock for the whole of it and does not take it once per line.
  std::vector<std::string> batch;
  for (size_t k = 0; k < s->follows.size(); ++k) {
    LogFollow* f = s->follows[k].get();
    // Stores the log's figures even when the batch is empty, so a problem shows up without any new
    // line.
    auto flush = [&] {
      std::lock_guard<std::mutex> guard(s->lock);
      for (const std::string& line : batch) TallyAddLine(s->tally.get(), line);
      batch.clear();
      s->logStates[k] = {f->path, f->problem, f->lines, f->lost};
    };
    LogFollowPoll(f, [&](std::string_view line) {
      batch.emplace_back(line);
      // A backlog of 5000 lines takes the lock three times: for 2048, 2048 and, in the flush after
      // the poll, 904.
      if (batch.size() >= 2048) flush();
    });
    flush();
  }
  std::lock_guard<std::mutex> guard(s->lock);
  // Set once every log has had its first full read, and not cleared afterwards.
  s->caughtUp = true;
}

void LineStateFinishLogs(LineState* s) {
  std::lock_guard<std::mutex> guard(s->lock);
  for (size_t k = 0; k < s->follows.size(); ++k) {
    LogFollow* f = s->follows[k].get();
    LogFollowFinish(f);
    s->logStates[k] = {f->path, f->problem, f->lines, f->lost};
  }
}

void LineStatePollLedger(LineState* s, const std::string& conninfo, LedgerConnection** connection) {
  std::vector<LedgerPoolCount> pools;
  LedgerStatus status = LEDGER_OK;
  if (!*connection) status = LedgerConnect(conninfo, true, connection);
  if (status == LEDGER_OK) status = LedgerPoolCounts(*connection, &pools);
  // Dropping the connection makes the next call connect afresh; Serve also reads the null pointer
  // as the sign to wait longer.
  if (status != LEDGER_OK && *connection) {
    LedgerClose(*connection);
    *connection = nullptr;
  }
  std::lock_guard<std::mutex> guard(s->lock);
  s->ledger.checked = true;
  s->ledger.reachable = status == LEDGER_OK;
  if (status == LEDGER_OK) {
    // After a failure the old pools stay here, but LineSummary passes over them while reachable is
    // false.
    s->ledger.pools = pools;
    s->ledger.message.clear();
  } else {
    s->ledger.message = status == LEDGER_NO_SCHEMA ? "the database holds no ledger" : "the ledger does not answer";
  }
}

nlohmann::ordered_json LineStateSummary(LineState* s, long long nowMs, bool live) {
  // Held until the JSON is complete, because the input points into the tally and the ledger rather
  // than copying them.
  std::lock_guard<std::mutex> guard(s->lock);
  LineSummaryInput in;
  in.tally = s->tally.get();
  in.nowMs = nowMs;
  in.shiftStartMs = LineShiftStart(nowMs, s->shiftStartMinutes);
  in.ledger = &s->ledger;
  in.caughtUp = s->caughtUp;
  in.live = live;
  in.logs = s->logStates;
  return LineSummary(in);
}

nlohmann::ordered_json LineStateBoardsAfter(LineState* s, long long after, long long nowMs) {
  std::lock_guard<std::mutex> guard(s->lock);
  return LineBoardsAfter(*s->tally, after, nowMs);
}

long long LineNowMs(void) {
  // The wall clock, since ages are worked out against the times in the logs.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
