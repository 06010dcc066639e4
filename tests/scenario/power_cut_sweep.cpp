/*
 * Chooses the points at which a simulated board loses power, runs a callback for each on several
 * threads, and checks what the run left in its folder. WithPowerCut puts one point into the
 * board's JSON. PresentedIdentity and FileNodeId both give an identity as spaced hex, so it can be
 * compared as a plain string. The ledger locks its map because callbacks may run at the same time.
 */
#include "scenario/power_cut_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "sim/board.h"
#include "sim/controller.h"

namespace powercut {

std::string WithPowerCut(const std::string& boardJson, uint64_t at) {
  nlohmann::json board = nlohmann::json::parse(boardJson);
  if (at) {
    board["power_cut_after"] = at;
  } else {
    board.erase("power_cut_after");
  }
  return board.dump();
}

std::vector<uint64_t> CutPoints(uint64_t total, uint64_t spread, const std::vector<uint64_t>& around,
                                uint64_t radius) {
  std::set<uint64_t> cuts;
  if (total <= spread) {
    for (uint64_t k = 1; k <= total; ++k) cuts.insert(k);
  } else if (spread > 1) {
    // Multiplying before dividing makes the last point exactly total: for total 100 and spread 5
    // the cuts are 1, 25, 50, 75 and 100.
    for (uint64_t i = 0; i < spread; ++i) cuts.insert(1 + i * (total - 1) / (spread - 1));
  }
  for (uint64_t at : around) {
    // The test keeps the unsigned subtraction from wrapping, and the range starts at 1 because 0
    // means no cut: 3 with radius 5 gives 1 to 8.
    for (uint64_t k = at > radius ? at - radius : 1; k <= std::min(total, at + radius); ++k) cuts.insert(k);
  }
  return std::vector<uint64_t>(cuts.begin(), cuts.end());
}

// Binary search, so once reached(k) holds it must hold for every larger k up to hi. Returns hi + 1
// when no point reaches.
uint64_t FirstReached(uint64_t lo, uint64_t hi, const std::function<bool(uint64_t)>& reached) {
  uint64_t end = hi + 1;
  while (lo < end) {
    uint64_t mid = lo + (end - lo) / 2;
    if (reached(mid)) {
      end = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The calling thread works too, so 0 or 1 threads run everything in it. With more, fn must bear
// concurrent calls.
void ForEachPoint(const std::vector<uint64_t>& points, unsigned threads, const std::function<void(uint64_t)>& fn) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < points.size(); i = next++) fn(points[i]);
  };
  std::vector<std::thread> others;
  for (unsigned t = 1; t < threads; ++t) others.emplace_back(work);
  work();
  for (std::thread& t : others) t.join();
}

std::string PresentedIdentity(const testsupport::Scenario& s) {
  // A copy of the board that only powers up: nothing of it is saved.
  nlohmann::json board = nlohmann::json::parse(s.Read("board.json"));
  board.erase("power_cut_after");
  board.erase("stats");
  std::string error;
  std::unique_ptr<sim::Board> b = sim::Board::FromJson(board.dump(), s.dir().path(), "board.json", &error);
  if (!b || b->ControllerCount() == 0) {
    ADD_FAILURE() << "the board does not load: " << error;
    return "";
  }
  std::array<uint8_t, 6> mac = b->ControllerAt(0)->Mac();
  char text[18];
  snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  // The address of a board not yet programmed counts as no identity, which Held ignores.
  return std::string(text) == "02 00 00 00 00 01" ? "" : text;
}

std::string FileNodeId(const std::string& cfg) {
  size_t at = 0;
  while ((at = cfg.find("NODEID", at)) != std::string::npos) {
    bool lineStart = at == 0 || cfg[at - 1] == '\n';
    size_t eq = cfg.find_first_not_of(' ', at + 6);
    if (lineStart && eq != std::string::npos && cfg[eq] == '=') {
      size_t v = cfg.find_first_not_of(' ', eq + 1);
      // 17 characters are six hex pairs with five spaces.
      return v == std::string::npos ? "" : cfg.substr(v, 17);
    }
    at += 6;
  }
  return "";
}

int FileVersions::Check(const testsupport::Scenario& s, bool settled) const {
  const std::string cfg = s.Read(cfgName_);
  auto found = std::find(versions_.begin(), versions_.end(), cfg);
  if (found == versions_.end()) {
    ADD_FAILURE() << cfgName_ << " is none of its versions:\n" << cfg;
    return -1;
  }
  const int k = static_cast<int>(found - versions_.begin());
  if (bakName_.empty()) return k;
  const bool hasBak = s.dir().Exists(bakName_);
  if (!hasBak) {
    EXPECT_EQ(k, 0) << cfgName_ << " moved on without its backup " << bakName_;
    return k;
  }
  const std::string bak = s.Read(bakName_);
  const bool before = k > 0 && bak == versions_[k - 1];
  if (settled) {
    EXPECT_TRUE(before) << bakName_ << " is not the version before " << cfgName_ << ":\n" << bak;
  } else {
    // An unsettled folder may hold a backup equal to the file, as when the copy is made but the
    // file has not moved on.
    EXPECT_TRUE(before || bak == cfg) << bakName_ << " is neither " << cfgName_ << " nor the version before:\n"
                                      << bak;
  }
  return k;
}

void IdentityLedger::Held(const std::string& board, const std::string& identity) {
  if (identity.empty()) return;
  std::lock_guard<std::mutex> lock(m_);
  // emplace keeps the first holder, so the same board may report its identity again.
  auto [at, added] = holder_.emplace(identity, board);
  EXPECT_TRUE(added || at->second == board) << identity << " is on " << at->second << " and on " << board;
}

void IdentityLedger::Named(const std::string& identity) const {
  std::lock_guard<std::mutex> lock(m_);
  auto at = holder_.find(identity);
  EXPECT_TRUE(at == holder_.end()) << "the file names " << identity << " for the next board, but "
                                    << at->second << " holds it";
}

}  // namespace powercut
