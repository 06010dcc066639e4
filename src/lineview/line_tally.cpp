/*
 * Turns log lines into running figures for the line, its stations and its identity sources.
 * TallyAddLine parses a line and passes the record to TallyAdd, which finds the station and
 * adapter slot and compares the run with the one that slot saw last. That comparison makes the run
 * a new board, a retry or a second action, and so decides which counts change. The slot is the
 * only link between runs, so a slot's lines must be added in the order they were written.
 */
#include "lineview/line_tally.h"

#include <algorithm>

#include "core/status_texts.h"

namespace {

// A floor division, so that a time before 1970 gets its own interval.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void AddCounts(TallyCounts* to, const TallyCounts& delta) {
  to->boards += delta.boards;
  to->firstPass += delta.firstPass;
  to->passed += delta.passed;
}

// Once the table is full, known hosts are still found and only new ones share otherStations. The
// pointer leads into a vector, so it holds only until the next new host is added.
StationTally* StationOf(LineTally* t, const std::string& host) {
  for (StationTally& s : t->stations) {
    if (s.host == host) return &s;
  }
  if (t->stations.size() >= TALLY_STATIONS) return &t->otherStations;
  t->stations.emplace_back();
  t->stations.back().host = host;
  return &t->stations.back();
}

SourceTally* SourceOf(LineTally* t, const std::string& source) {
  for (SourceTally& s : t->sources) {
    if (s.source == source) return &s;
  }
  // Past the limit a new source gets no entry, so the caller has to check for null.
  if (t->sources.size() >= TALLY_SOURCES) return nullptr;
  t->sources.emplace_back();
  t->sources.back().source = source;
  return &t->sources.back();
}

AdapterSlot* SlotOf(StationTally* s, const std::string& pci, long long timeMs) {
  for (AdapterSlot& slot : s->slots) {
    if (slot.pci == pci) return &slot;
  }
  if (s->slots.size() >= TALLY_SLOTS) {
    // The slot not heard of for longest makes room.
    auto oldest = std::min_element(s->slots.begin(), s->slots.end(),
                                   [](const AdapterSlot& a, const AdapterSlot& b) { return a.timeMs < b.timeMs; });
    s->slots.erase(oldest);
  }
  // A new slot's mode stays empty, which keeps TallyAdd from taking its first run for a retry. A
  // slot that was dropped starts over the same way.
  s->slots.emplace_back();
  s->slots.back().pci = pci;
  s->slots.back().timeMs = timeMs;
  return &s->slots.back();
}

// Counts a change of the board figures at a time, for the line and the station.
void Count(LineTally* t, StationTally* s, long long timeMs, const TallyCounts& delta) {
  AddCounts(&t->counts, delta);
  AddCounts(&s->counts, delta);
  s->buckets.Add(timeMs, delta);
  s->minutes.Add(timeMs, delta);
}

template <typename T>
void PushBounded(std::deque<T>* q, const T& item, size_t max) {
  q->push_back(item);
  while (q->size() > max) q->pop_front();
}

}  // namespace

template <int N, int Seconds>
long long TallyRing<N, Seconds>::IndexOf(long long timeMs) {
  return FloorDiv(timeMs, 1000LL * Seconds);
}

template <int N, int Seconds>
void TallyRing<N, Seconds>::Add(long long timeMs, const TallyCounts& delta) {
  long long index = IndexOf(timeMs);
  // The second modulo keeps the position in range for negative intervals: with N = 61, index -1
  // gives -1, then 60.
  TallyBucket& b = slots[static_cast<size_t>(((index % N) + N) % N)];
  if (b.index > index) return;  // older than the ring holds
  // The position still holds an interval from an earlier round, so its counts are cleared before
  // the new interval uses it.
  if (b.index < index) b = TallyBucket{index, {}};
  AddCounts(&b.counts, delta);
}

template <int N, int Seconds>
TallyCounts TallyRing<N, Seconds>::Sum(long long fromMs, long long toMs) const {
  long long from = IndexOf(fromMs);
  long long to = IndexOf(toMs);
  TallyCounts sum;
  for (const TallyBucket& b : slots) {
    // Buckets are not cleared as time passes, so the index check is what keeps old rounds out of
    // the sum.
    if (b.index >= from && b.index <= to) AddCounts(&sum, b.counts);
  }
  return sum;
}

template <int N, int Seconds>
TallyCounts TallyRing<N, Seconds>::At(long long index) const {
  const TallyBucket& b = slots[static_cast<size_t>(((index % N) + N) % N)];
  return b.index == index ? b.counts : TallyCounts{};
}

// The member functions are defined in this file, so other files can link only against the sizes
// instantiated here.
template struct TallyRing<TALLY_BUCKETS, TALLY_BUCKET_SECONDS>;
template struct TallyRing<TALLY_MINUTES, 60>;

std::string TallyStatusName(int status, const std::string& given) {
  if (!given.empty()) return given;
  if (status == TALLY_OTHER_STATUS) return "other statuses";
  // The range check comes before the cast because a cut-off value would take another status's
  // name: 65536 would become 0.
  const char* name = status >= -32768 && status <= 32767 ? StatusName(static_cast<SHORT>(status)) : nullptr;
  return name ? name : "status " + std::to_string(status);
}

void TallyAdd(LineTally* t, const LogRecord& r) {
  // Look-only lines leave the slot untouched, so a read between a failed run and its retry does
  // not separate them.
  if (!r.boardRun) {
    ++t->otherLines;
    return;
  }
  ++t->runs;
  StationTally* s = StationOf(t, r.host);
  AdapterSlot* slot = SlotOf(s, r.pci, r.timeMs);
  bool pass = r.status == 0;
  bool sameBoard = slot->timeMs != 0 && slot->beforeMac == r.beforeMac && !slot->mode.empty();
  bool retry = sameBoard && slot->failed;
  bool secondAction = sameBoard && !slot->failed && slot->mode == "flash" && r.mode == "efuse" &&
                      r.timeMs - slot->timeMs < 10 * 60 * 1000LL;

  if (retry) {
    if (pass) {
      // The board was counted at its failed run, so a pass adds to passed alone: fail then pass
      // totals 1 board, 0 first passes, 1 passed. A retry that fails again changes none of these
      // counts.
      Count(t, s, r.timeMs, TallyCounts{0, 0, 1});
      slot->passTimeMs = r.timeMs;
      slot->passWasFirst = false;
    }
  } else if (secondAction) {
    // The board's second action failed: the pass counted for it goes.
    if (!pass && slot->passTimeMs >= 0) {
      // The pass is taken back at the time it was counted, so the same buckets go down again. A
      // flash pass (1, 1, 1) followed by a failed eFuse run ends as (1, 0, 0).
      Count(t, s, slot->passTimeMs, TallyCounts{0, slot->passWasFirst ? -1 : 0, -1});
      slot->passTimeMs = -1;
    }
  } else {
    Count(t, s, r.timeMs, TallyCounts{1, pass ? 1 : 0, pass ? 1 : 0});
    slot->passTimeMs = pass ? r.timeMs : -1;
    slot->passWasFirst = pass;
  }
  slot->beforeMac = r.beforeMac;
  slot->mode = r.mode;
  // A failed eFuse run marks the slot as failed, so the next run on the same identity is a retry
  // and can earn the pass again.
  slot->failed = secondAction ? (slot->failed || !pass) : !pass;
  slot->timeMs = r.timeMs;

  BoardRow row;
  row.seq = t->nextSeq++;
  row.timeMs = r.timeMs;
  row.host = r.host;
  row.pci = r.pci;
  row.model = r.model;
  row.mode = r.mode;
  row.action = r.action;
  row.mac = r.mac;
  row.sn = r.sn;
  row.status = r.status;
  row.statusName = TallyStatusName(r.status, r.statusName);
  row.durationUs = r.durationUs;
  row.retry = retry;
  row.identityState = r.identityState;
  row.identityMac = r.identityMac;
  row.rework = r.rework;

  if (!pass) {
    ++s->failedRuns;
    int key = r.status;
    // A status that already has an entry keeps it when the map is full; only new ones are pooled.
    if (t->failures.find(key) == t->failures.end() && t->failures.size() >= TALLY_STATUSES) key = TALLY_OTHER_STATUS;
    StatusTally& f = t->failures[key];
    ++f.count;
    f.name = key == TALLY_OTHER_STATUS ? TallyStatusName(key, "") : row.statusName;
    PushBounded(&t->lastFailures, row, TALLY_LAST_FAILURES);
  }
  // A line that arrives late with an older time does not replace the station's last board; at
  // equal times the later arrival wins.
  if (!s->hasLast || r.timeMs >= s->last.timeMs) {
    s->last = row;
    s->hasLast = true;
  }
  PushBounded(&t->recent, row, TALLY_RECENT);

  if (!r.source.empty()) {
    SourceTally* src = SourceOf(t, r.source);
    if (src) {
      // Lines without an identity state count as taken when the run passed; a returned identity
      // does not count.
      bool taken = r.identityState == "used" || r.identityState == "skipped" || (r.identityState.empty() && pass);
      if (taken) {
        src->buckets.Add(r.timeMs, TallyCounts{1, 0, 0});
        src->minutes.Add(r.timeMs, TallyCounts{1, 0, 0});
      }
      // The newest line by time sets the remaining number, and a line that gives none leaves the
      // known figure alone.
      if (r.left >= 0 && r.timeMs >= src->leftTimeMs) {
        src->left = r.left;
        src->leftTimeMs = r.timeMs;
      }
    }
  }
}

void TallyAddLine(LineTally* t, std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return;  // a blank line says nothing
  LogRecord record;
  if (!LogRecordParse(line, &record)) {
    ++t->unreadable;
    return;
  }
  TallyAdd(t, record);
}
