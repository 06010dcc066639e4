// Shared pieces of the power-cut sweeps: where to cut a run, the board's
// identity as it presents itself after power-up, the configuration file's
// versions in serial production with its backup, and the ledger of the
// identities that boards have held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace powercut {

// The machine file with the power failing at that port access (0: never).
std::string WithPowerCut(const std::string& boardJson, uint64_t at);

// Cut points over a run of `total` port accesses: every one when there are
// at most `spread` of them, else `spread` points evenly from the first to
// the last; and every point within `radius` of each of `around`.
std::vector<uint64_t> CutPoints(uint64_t total, uint64_t spread, const std::vector<uint64_t>& around = {},
                                uint64_t radius = 0);
// The first cut point in [lo, hi] at which `reached` holds, for a property
// that once reached stays so for every later cut; hi + 1 when none.
uint64_t FirstReached(uint64_t lo, uint64_t hi, const std::function<bool(uint64_t)>& reached);
// fn for every point, on that many threads.
void ForEachPoint(const std::vector<uint64_t>& points, unsigned threads, const std::function<void(uint64_t)>& fn);

// The MAC address the board of the folder presents after power-up (its ID
// registers once the autoload has run), "" while it is the address the
// machine file gives an unprogrammed controller.
std::string PresentedIdentity(const testsupport::Scenario& s);
// The values of the NODEID line of a configuration file ("02 C0 DE 30 00 01").
std::string FileNodeId(const std::string& cfg);

// A configuration file of serial production in its versions: the sample,
// then the file after each board written.
class FileVersions {
 public:
  explicit FileVersions(std::string cfgName, std::string bakName = "")
      : cfgName_(std::move(cfgName)), bakName_(std::move(bakName)) {}
  void Add(const std::string& version) { versions_.push_back(version); }
  const std::string& operator[](size_t k) const { return versions_.at(k); }
  // Which version the folder's file is (a failure and -1 when none: torn,
  // empty, missing), after checking its backup: missing only before the
  // first advance, else the version before the file's or the file's own
  // (a cut between the two renames). With `settled` the run finished and
  // the backup must be the version before.
  int Check(const testsupport::Scenario& s, bool settled = false) const;

 private:
  std::string cfgName_;
  std::string bakName_;
  std::vector<std::string> versions_;
};

// The identities boards have held: none may be held by two boards, and the
// file may never name one that a board holds for the next board.
class IdentityLedger {
 public:
  // The board holds the identity ("" is none).
  void Held(const std::string& board, const std::string& identity);
  // The configuration file names this identity for the next board.
  void Named(const std::string& identity) const;

 private:
  mutable std::mutex m_;
  std::map<std::string, std::string> holder_;
};

}  // namespace powercut
