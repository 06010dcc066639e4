// /flash /wr under power cuts, in each flash timing: the power fails at
// points spread over a whole write of the G7 sample, then the operator runs
// /wr again on the same board. Wherever the cut falls, the configuration file is its old or
// its new version, the flash holds a valid image only once it is whole,
// the second write brings the management firmware up, and the node ID is
// never on two boards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/flash_harness.h"
#include "scenario/power_cut_sweep.h"
#include "sim/controller_parts.h"
#include "sim/mgmt_cpu.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using flashtest::kSector;
using powercut::FileVersions;
using powercut::IdentityLedger;
using testsupport::Scenario;

const ULONG kAllFamilies = 0x10;
const size_t kNodeIdAt = kSector + 112;  // in the settings sector

class FlashPowerCut : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/";
    board_ = testsupport::ReadFile(folder + "board.json");
    image_ = testsupport::ReadFile(folder + "G7SPI.bin");
    versions_.Add(testsupport::ReadFile(folder + "G7SPI.cfg"));
  }

  // The sample board with a blank flash and the file's version k.
  std::unique_ptr<Scenario> Fresh(uint64_t cut, size_t version) {
    auto s = std::make_unique<Scenario>(powercut::WithPowerCut(board_, cut));
    s->Write("G7SPI.bin", image_);
    s->Write("G7SPI.cfg", versions_[version]);
    return s;
  }

  // The cut write, in the timing under test.
  testsupport::RunResult CutWrite(Scenario& s) { return flashtest::RunFlash(s, {"--flash-timing", GetParam(), "/wr"}); }

  // The node ID the settings sector gives the firmware, "" while it is
  // the image's own.
  std::string HeldNodeId(const std::vector<uint8_t>& flash) const {
    if (flash.size() < kNodeIdAt + 6) return "";
    std::vector<uint8_t> id(flash.begin() + kNodeIdAt, flash.begin() + kNodeIdAt + 6);
    std::vector<uint8_t> own(image_.begin() + kNodeIdAt, image_.begin() + kNodeIdAt + 6);
    if (id == own || id == std::vector<uint8_t>(6, 0xFF)) return "";
    return eepromtest::Hex(id);
  }

  static bool ValidImage(const std::vector<uint8_t>& flash) {
    const std::vector<uint8_t> signature = sim::MgmtImageSignature(false);
    return flash.size() >= signature.size() && std::equal(signature.begin(), signature.end(), flash.begin());
  }

  std::string board_;
  std::string image_;
  FileVersions versions_{"G7SPI.cfg"};
};

TEST_P(FlashPowerCut, EveryCutIsMendedByTheNextWriteAndSkipsTheNodeId) {
  // Two boards written whole: their flash and the file after each.
  std::vector<std::vector<uint8_t>> flashes;
  uint64_t total = 0;
  for (size_t board = 0; board < 2; ++board) {
    auto s = Fresh(0, board);
    auto r = CutWrite(*s);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    flashes.push_back(flashtest::Flash(*s));
    ASSERT_TRUE(ValidImage(flashes.back()));
    versions_.Add(s->Read("G7SPI.cfg"));
    if (board == 0) total = testsupport::PortAccesses(*s);
  }
  ASSERT_GT(total, 1000u);

  // The points where the outcome turns: the file moves on, the image
  // becomes valid. Every point around them, and a stride.
  auto advancedAt = [&](uint64_t cut) {
    auto s = Fresh(cut, 0);
    CutWrite(*s);
    return s->Read("G7SPI.cfg") != versions_[0];
  };
  auto validAt = [&](uint64_t cut) {
    auto s = Fresh(cut, 0);
    CutWrite(*s);
    return s->dir().Exists("flash.bin") && ValidImage(flashtest::Flash(*s));
  };
  const uint64_t advance = powercut::FirstReached(1, total, advancedAt);
  const uint64_t valid = powercut::FirstReached(1, total, validAt);
  EXPECT_LT(advance, valid) << "the file moves on before the image is valid";
  const std::vector<uint64_t> cuts = powercut::CutPoints(total, 40, {advance, valid}, 2);

  int validCuts = 0;
  // The second write runs in this process (to see the firmware come up),
  // so the points run one after the other.
  powercut::ForEachPoint(cuts, 1, [&](uint64_t cut) {
    SCOPED_TRACE("power cut at port access " + std::to_string(cut));
    IdentityLedger ledger;
    auto fresh = Fresh(cut, 0);
    Scenario& s = *fresh;
    EXPECT_EQ(CutWrite(s).exitCode, 137);
    const int k = versions_.Check(s);
    const std::vector<uint8_t> flash = s.dir().Exists("flash.bin") ? flashtest::Flash(s) : std::vector<uint8_t>();
    if (ValidImage(flash)) {
      ++validCuts;
      EXPECT_EQ(flash, flashes[0]) << "a valid image that is not whole";
    }
    const std::string held = HeldNodeId(flash);
    if (!held.empty()) {
      EXPECT_EQ(k, 1) << "the settings name " << held << " while the file still does";
    }
    ledger.Held("the cut board", held);
    ledger.Named(powercut::FileNodeId(s.Read("G7SPI.cfg")));
    if (k < 0) return;

    // The operator writes the board again.
    s.Write("board.json", board_);
    eepromtest::InProcess board(s);
    auto again = board.Run(kAllFamilies, {"/flash", "/wr"});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(board.parts().mgmt()->state(), sim::MgmtCpu::State::kRunning) << "the firmware comes up";
    EXPECT_EQ(versions_.Check(s, true), k + 1);
    EXPECT_EQ(flashtest::Flash(s), flashes[k]) << "the flash of a whole write with the file's node ID";
    ledger.Held("the cut board", HeldNodeId(flashtest::Flash(s)));
    ledger.Named(powercut::FileNodeId(s.Read("G7SPI.cfg")));
  });
  EXPECT_GT(validCuts, 0) << "the sweep reached past the last sector";
  EXPECT_LT(validCuts, static_cast<int>(cuts.size()));
}

INSTANTIATE_TEST_SUITE_P(Timings, FlashPowerCut, testing::Values("standard", "datasheet"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
