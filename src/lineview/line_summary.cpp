/*
 * Turns the tally, the logs' states and the ledger's last answer into the JSON documents the view
 * serves. LineSummary builds the full picture and LineBoardsAfter just the newer rows; both write
 * a board through RowJson, so it has the same fields in either. Nothing here changes the tally or
 * takes a lock, so the caller must keep the data still during the call. The time comes in as
 * nowMs, which makes the ages and windows within one document agree.
 */
#include "lineview/line_summary.h"

#include <algorithm>
#include <ctime>

namespace {

using Json = nlohmann::ordered_json;

constexpr long long kHourMs = 60 * 60 * 1000LL;

// Null for an empty whole keeps "no boards yet" apart from a yield of 0, and avoids dividing by
// zero.
Json Ratio(long long part, long long whole) {
  return whole > 0 ? Json(static_cast<double>(part) / static_cast<double>(whole)) : Json(nullptr);
}

// Per hour over the span from `fromMs` to `nowMs` (at least a minute of it).
Json PerHour(long long count, long long fromMs, long long nowMs) {
  // The minimum keeps the first seconds of a shift from giving wild rates: 5 boards after 10
  // seconds count as 300 an hour, not 1800. It also covers a span of zero.
  long long span = std::max(nowMs - fromMs, 60 * 1000LL);
  return static_cast<double>(count) * static_cast<double>(kHourMs) / static_cast<double>(span);
}

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json RowJson(const BoardRow& r, long long nowMs) {
  Json j = Json::object();
  j["seq"] = r.seq;
  j["time"] = LogTimeText(r.timeMs);
  j["age_s"] = (nowMs - r.timeMs) / 1000;
  j["station"] = r.host;
  j["pci"] = TextOrNull(r.pci);
  j["model"] = TextOrNull(r.model);
  j["mode"] = TextOrNull(r.mode);
  j["action"] = TextOrNull(r.action);
  j["verdict"] = r.status == 0 ? "PASS" : "FAIL";
  j["mac"] = TextOrNull(r.mac);
  j["sn"] = TextOrNull(r.sn);
  j["status"] = r.status;
  j["status_name"] = r.statusName;
  // A negative duration stands for none and becomes null; otherwise microseconds become seconds,
  // 1500000 giving 1.5.
  j["duration_s"] = r.durationUs >= 0 ? Json(static_cast<double>(r.durationUs) / 1e6) : Json(nullptr);
  j["retry"] = r.retry;
  j["identity"] = r.identityState.empty() ? Json(nullptr)
                                          : Json{{"state", r.identityState}, {"mac", TextOrNull(r.identityMac)}};
  j["rework"] = TextOrNull(r.rework);
  return j;
}

// The moments are fixed once per summary, so the line, station and identity figures cover the same
// spans.
struct Window {
  long long nowMs;
  long long shiftMs;
  long long hourAgoMs;
};

Json StationJson(const StationTally& s, const Window& w) {
  // Starts a minute late on purpose: at 10:30 the clock minutes 09:31 to 10:30 are sixty with both
  // ends counted, while 09:30 to 10:30 would be sixty-one.
  TallyCounts hour = s.minutes.Sum(w.hourAgoMs + 60 * 1000LL, w.nowMs);
  TallyCounts shift = s.buckets.Sum(w.shiftMs, w.nowMs);
  Json j = Json::object();
  j["host"] = s.host;
  // hasLast is tested first, as without it s.last holds no board; a station that has none is idle.
  j["state"] = s.hasLast && w.nowMs - s.last.timeMs <= LINE_IDLE_MS ? "active" : "idle";
  j["boards"] = s.counts.boards;
  j["passed"] = s.counts.passed;
  j["first_pass_yield"] = Ratio(s.counts.firstPass, s.counts.boards);
  // A count over one hour is already the hourly rate, so it is not divided.
  j["boards_per_hour"] = hour.boards;
  j["shift_boards"] = shift.boards;
  j["shift_boards_per_hour"] = PerHour(shift.boards, w.shiftMs, w.nowMs);
  j["failed_runs"] = s.failedRuns;
  if (s.hasLast) {
    // Picked out of the full row so that empty fields turn into null just as in the tables.
    Json last = RowJson(s.last, w.nowMs);
    j["last"] = {{"verdict", last["verdict"]}, {"model", last["model"]},   {"mac", last["mac"]},
                 {"sn", last["sn"]},           {"time", last["time"]},     {"age_s", last["age_s"]},
                 {"status", last["status"]},   {"status_name", last["status_name"]}};
  } else {
    j["last"] = nullptr;
  }
  return j;
}

// How long the identities last at the rate of the last hour (else of the shift).
void AddOutlook(Json* j, long long left, const SourceTally* taken, const Window& w) {
  // Stays 0 when taken is null, which happens for a ledger pool that the logs do not mention.
  double perHour = 0;
  if (taken) {
    perHour = static_cast<double>(taken->minutes.Sum(w.hourAgoMs + 60 * 1000LL, w.nowMs).boards);
    // An hour without boards, as after a long break, falls back to the average since the shift
    // began.
    if (perHour == 0) perHour = PerHour(taken->buckets.Sum(w.shiftMs, w.nowMs).boards, w.shiftMs, w.nowMs).get<double>();
  }
  (*j)["left"] = left >= 0 ? Json(left) : Json(nullptr);
  (*j)["per_hour"] = perHour;
  // A negative left means the number is unknown, and with no rate there is nothing to divide by;
  // both give null. For example, 20 left at 40 an hour gives 0.5, which is red below.
  Json hours = left >= 0 && perHour > 0 ? Json(static_cast<double>(left) / perHour) : Json(nullptr);
  (*j)["hours_left"] = hours;
  std::string level = "unknown";
  // Tested before the hours, because nothing left is red even when no rate is known and hours is
  // null.
  if (left == 0) {
    level = "red";
  } else if (hours.is_number()) {
    double h = hours.get<double>();
    // The limits belong to the milder level: exactly 1.0 hour is no longer red.
    level = h < 1.0 ? "red" : h < LINE_SHIFT_HOURS ? "amber" : "ok";
  } else if (left > 0) {
    // Some are left but none are being taken, so no end is in sight.
    level = "ok";
  }
  (*j)["level"] = level;
}

}  // namespace

// Finds the latest moment, not after now, at which the local clock showed the start time; 450
// means 07:30. With a 22:00 start, a call at 05:00 gives yesterday's 22:00.
long long LineShiftStart(long long nowMs, int startMinutes) {
  time_t now = static_cast<time_t>(nowMs / 1000);
  struct tm local;
  localtime_r(&now, &local);
  struct tm start = local;
  start.tm_hour = startMinutes / 60;
  start.tm_min = startMinutes % 60;
  start.tm_sec = 0;
  // Lets mktime decide whether daylight saving holds at the start, which can differ from now.
  start.tm_isdst = -1;
  time_t at = mktime(&start);
  if (at > now) {
    start = local;
    // Goes back by calendar day instead of 24 hours, since a day with a clock change is 23 or 25
    // hours long. On the 1st this gives day 0, which mktime turns into the last day of the month
    // before.
    start.tm_mday -= 1;
    start.tm_hour = startMinutes / 60;
    start.tm_min = startMinutes % 60;
    start.tm_sec = 0;
    start.tm_isdst = -1;
    at = mktime(&start);
  }
  return static_cast<long long>(at) * 1000;
}

Json LineSummary(const LineSummaryInput& in) {
  const LineTally& t = *in.tally;
  Window w{in.nowMs, in.shiftStartMs, in.nowMs - kHourMs};
  Json j = Json::object();
  j["now"] = LogTimeText(in.nowMs);
  j["live"] = in.live;
  j["caught_up"] = in.caughtUp;

  long long lost = 0;
  Json logs = Json::array();
  for (const LineLogState& l : in.logs) {
    // Lost lines are counted by the follows, not the tally, so they are added to the unreadable
    // ones below.
    lost += l.lost;
    logs.push_back({{"path", l.path}, {"problem", TextOrNull(l.problem)}, {"lines", l.lines}, {"lost", l.lost}});
  }

  j["boards"] = t.counts.boards;
  j["passed"] = t.counts.passed;
  j["first_pass"] = t.counts.firstPass;
  j["first_pass_yield"] = Ratio(t.counts.firstPass, t.counts.boards);
  j["runs"] = t.runs;
  j["other_lines"] = t.otherLines;
  j["unreadable_lines"] = t.unreadable + lost;

  // The line's figures are its stations' together.
  // By host, as the tiles; the pooled other stations last.
  std::vector<const StationTally*> all;
  for (const StationTally& s : t.stations) all.push_back(&s);
  std::sort(all.begin(), all.end(), [](const StationTally* a, const StationTally* b) { return a->host < b->host; });
  // Added after the sort to stay last. It also makes the list longer than t.stations, which is how
  // the "other_stations" test below knows that the pool has something to show.
  if (t.otherStations.counts.boards > 0 || t.otherStations.hasLast) all.push_back(&t.otherStations);
  TallyCounts shift;
  long long hourBoards = 0;
  for (const StationTally* s : all) {
    TallyCounts c = s->buckets.Sum(w.shiftMs, w.nowMs);
    shift.boards += c.boards;
    shift.firstPass += c.firstPass;
    shift.passed += c.passed;
    hourBoards += s->minutes.Sum(w.hourAgoMs + 60 * 1000LL, w.nowMs).boards;
  }
  j["shift"] = {{"start", LogTimeText(w.shiftMs)},
                {"boards", shift.boards},
                {"passed", shift.passed},
                {"first_pass", shift.firstPass},
                {"first_pass_yield", Ratio(shift.firstPass, shift.boards)},
                {"boards_per_hour", PerHour(shift.boards, w.shiftMs, w.nowMs)}};
  j["last_hour"] = {{"boards", hourBoards}, {"boards_per_hour", hourBoards}};

  Json stations = Json::array();
  for (const StationTally* s : all) {
    if (s != &t.otherStations) stations.push_back(StationJson(*s, w));
  }
  j["stations"] = stations;
  j["other_stations"] = all.size() > t.stations.size() ? StationJson(t.otherStations, w) : Json(nullptr);

  // Boards per ten minutes of each station since the shift began.
  long long first = TallyRing<TALLY_BUCKETS, TALLY_BUCKET_SECONDS>::IndexOf(w.shiftMs);
  long long last = TallyRing<TALLY_BUCKETS, TALLY_BUCKET_SECONDS>::IndexOf(w.nowMs);
  // The ring holds TALLY_BUCKETS buckets, so a shift reaching further back is charted from the
  // oldest one still held.
  first = std::max(first, last - TALLY_BUCKETS + 1);
  Json series = Json::array();
  for (const StationTally* s : all) {
    Json counts = Json::array();
    // Walks the same indexes for each station, empty buckets included, so the series have equal
    // length and line up.
    for (long long k = first; k <= last; ++k) counts.push_back(s->buckets.At(k).boards);
    series.push_back({{"host", s == &t.otherStations ? "other stations" : s->host}, {"counts", counts}});
  }
  j["chart"] = {{"bucket_minutes", TALLY_BUCKET_SECONDS / 60},
                {"start", LogTimeText(first * TALLY_BUCKET_SECONDS * 1000LL)},
                {"buckets", last - first + 1},
                {"series", series}};

  std::vector<std::pair<int, const StatusTally*>> failures;
  for (const auto& [status, f] : t.failures) failures.emplace_back(status, &f);
  // Largest count first; a stable sort leaves equal counts in the order t.failures gives them.
  std::stable_sort(failures.begin(), failures.end(),
                   [](const auto& a, const auto& b) { return a.second->count > b.second->count; });
  Json fj = Json::array();
  for (const auto& [status, f] : failures) fj.push_back({{"status", status}, {"name", f->name}, {"count", f->count}});
  j["failures"] = fj;
  Json lastFailures = Json::array();
  for (auto it = t.lastFailures.rbegin(); it != t.lastFailures.rend(); ++it) lastFailures.push_back(RowJson(*it, w.nowMs));
  j["last_failures"] = lastFailures;

  Json left = Json::array();
  // Gives null when no log has named the source; AddOutlook then works without a rate.
  auto sourceTally = [&](const std::string& name) -> const SourceTally* {
    for (const SourceTally& s : t.sources) {
      if (s.source == name) return &s;
    }
    return nullptr;
  };
  std::vector<std::string> shown;
  // When the last poll failed, the stored pools are left out and the logs' own figures stand in
  // for them below.
  if (in.ledger && in.ledger->reachable) {
    for (const LedgerPoolCount& p : in.ledger->pools) {
      // The prefix joins a pool to the logs' tally of the same source: the ledger supplies how
      // many are free, the logs how fast they go.
      std::string source = "ledger:" + p.name;
      Json e = {{"source", source}, {"from", "ledger"}};
      AddOutlook(&e, p.free, sourceTally(source), w);
      e["reserved"] = p.reserved;
      e["used"] = p.used;
      left.push_back(e);
      shown.push_back(source);
    }
  }
  for (const SourceTally& s : t.sources) {
    // A source already listed from the ledger is skipped, so it appears once, with the ledger's
    // number.
    if (std::find(shown.begin(), shown.end(), s.source) != shown.end()) continue;
    Json e = {{"source", s.source}, {"from", "log"}};
    AddOutlook(&e, s.left, &s, w);
    left.push_back(e);
  }
  j["identities_left"] = left;

  if (in.ledger && in.ledger->configured) {
    // checked is asked first, so the time before the first answer reads as connecting and not as
    // unreachable.
    std::string state = !in.ledger->checked ? "connecting" : in.ledger->reachable ? "ok" : "unreachable";
    j["ledger"] = {{"state", state}, {"message", TextOrNull(in.ledger->message)}};
  } else {
    j["ledger"] = nullptr;
  }

  Json recent = Json::array();
  // The size is compared before subtracting because size_t would wrap below zero with a short
  // list.
  size_t from = t.recent.size() > LINE_TABLE_BOARDS ? t.recent.size() - LINE_TABLE_BOARDS : 0;
  // Counts down with k - 1 as the index, so k stops at from without passing below 0.
  for (size_t k = t.recent.size(); k > from; --k) recent.push_back(RowJson(t.recent[k - 1], w.nowMs));
  j["recent"] = recent;
  j["last_seq"] = t.nextSeq - 1;
  j["logs"] = logs;
  return j;
}

Json LineBoardsAfter(const LineTally& t, long long after, long long nowMs) {
  Json boards = Json::array();
  for (const BoardRow& r : t.recent) {
    // Strictly greater, so a client that sends back the last_seq it was given gets no board twice:
    // after=41 with last_seq 43 gives 42 and 43. Boards no longer in t.recent are not sent.
    if (r.seq > after) boards.push_back(RowJson(r, nowMs));
  }
  Json j = Json::object();
  j["last_seq"] = t.nextSeq - 1;
  j["boards"] = boards;
  return j;
}
