// Serial production in eFuse mode cut short by a power failure at many
// points of the run: the board never ends up holding the MAC address that
// the configuration file still names for the next board.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scenario/efuse_harness.h"
#include "scenario/power_cut_sweep.h"
#include "support/scenario.h"

namespace {

using efusetest::Board;
using efusetest::Cfg;
using efusetest::Has;
using powercut::FileNodeId;
using powercut::WithPowerCut;
using testsupport::Scenario;

const char kFirst[] = "02 C0 DE 60 00 01";
const std::string kCfg =
    Cfg(std::string("NODEID = ") + kFirst + "\nENDID = 02 C0 DE 60 FF FF\nSVID = C0 DE\nCONFIG1 = CF\n");

struct CutResult {
  bool cut;            // the power failed before the run ended
  bool advanced;       // the file names the next board
  std::string board;   // the MAC address the array gives, "" if none
};

CutResult CutAt(uint64_t at, bool readBoard = true) {
  Scenario s(WithPowerCut(Board("VXG6revC"), at));
  s.Write("G6EF.cfg", kCfg);
  auto r = s.Run("g1burn", {"/efuse", "/w"});
  CutResult result;
  result.cut = r.exitCode == 137;
  result.advanced = FileNodeId(s.Read("G6EF.cfg")) != kFirst;
  if (result.advanced) {
    EXPECT_EQ(FileNodeId(s.Read("G6EF.cfg")), "02 C0 DE 60 00 02");
  }
  if (!readBoard) return result;
  s.Write("board.json", Board("VXG6revC"));
  auto read = s.Run("g1burn", {"/efuse", "/r"});
  const std::string label = "\n NODEID = ";
  std::string tail = testsupport::After(read.out, label);
  result.board = tail.size() >= label.size() + 17 ? tail.substr(label.size(), 17) : "";
  return result;
}

TEST(EfusePowerCut, NoPointLeavesTheBoardWithTheIdentityTheFileStillNames) {
  // The first cut point at which the file has advanced.
  const uint64_t lo = 1;
  const uint64_t hi = 400000;
  ASSERT_FALSE(CutAt(lo, false).advanced);
  ASSERT_TRUE(CutAt(hi, false).advanced);
  const uint64_t first = powercut::FirstReached(lo + 1, hi, [](uint64_t at) { return CutAt(at, false).advanced; });
  // Around it, and through the burn of the address record after it.
  int boardsWithIdentity = 0;
  for (uint64_t at = first - 100; at < first + 9000; at += 700) {
    SCOPED_TRACE("cut at port access " + std::to_string(at));
    CutResult c = CutAt(at);
    if (c.board == kFirst) {
      ++boardsWithIdentity;
      EXPECT_TRUE(c.advanced);
    }
  }
  EXPECT_GT(boardsWithIdentity, 0);  // the sweep reached past the address record
}

}  // namespace
