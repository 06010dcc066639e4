// Serial production under power cuts, for each kind of EEPROM: the power
// fails at points spread over a whole EEPROM write, then the operator runs
// the same command on the same board. Wherever the cut falls, the
// configuration file is its old or its new version (with a sane backup),
// the EEPROM carries a valid signature only once its image is whole, the
// second run completes the board, and no identity is ever on two boards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenario/power_cut_sweep.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using powercut::FileVersions;
using powercut::IdentityLedger;
using testsupport::Scenario;

struct Kind {
  const char* name;
  const char* folder;
  const char* cfgName;
  const char* bakName;
  const char* edition;
  const char* path;  // the write action: by serial clock, or through VPD
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

bool Signed(const std::vector<uint8_t>& eeprom) { return eeprom.size() > 1 && eeprom[0] == 0x37 && eeprom[1] == 0x6E; }

class EepromPowerCut : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    const Kind& k = GetParam();
    std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + k.folder + "/";
    board_ = testsupport::ReadFile(folder + "board.json");
    versions_.Add(testsupport::ReadFile(folder + k.cfgName));
  }

  // A run on a fresh board with a blank EEPROM and the file's version k.
  std::unique_ptr<Scenario> Fresh(uint64_t cut, size_t version) {
    auto s = std::make_unique<Scenario>(powercut::WithPowerCut(board_, cut));
    s->Write(GetParam().cfgName, versions_[version]);
    return s;
  }
  testsupport::RunResult Write(Scenario& s) { return s.Run(GetParam().edition, {"/eeprom", GetParam().path}); }

  std::string board_;
  FileVersions versions_{GetParam().cfgName, GetParam().bakName};
};

TEST_P(EepromPowerCut, EveryCutLeavesTheFileWholeAndTheRerunCompletesTheBoard) {
  // Two boards written whole: the images they get and the file after each.
  std::vector<std::vector<uint8_t>> images;
  uint64_t total = 0;
  for (size_t board = 0; board < 2; ++board) {
    auto fresh = Fresh(0, board);
    Scenario& s = *fresh;
    auto r = Write(s);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    images.push_back(s.ReadBytes("eeprom.bin"));
    ASSERT_TRUE(Signed(images.back()));
    versions_.Add(s.Read(GetParam().cfgName));
    if (board == 0) total = testsupport::PortAccesses(s);
  }
  ASSERT_GT(total, 1000u);

  // The points where the outcome turns: the file moves on, the signature
  // is written. Every point around them, and a stride over the whole write.
  auto advancedAt = [&](uint64_t cut) {
    auto fresh = Fresh(cut, 0);
    Scenario& s = *fresh;
    Write(s);
    return s.Read(GetParam().cfgName) != versions_[0];
  };
  auto signedAt = [&](uint64_t cut) {
    auto fresh = Fresh(cut, 0);
    Scenario& s = *fresh;
    Write(s);
    return Signed(s.ReadBytes("eeprom.bin"));
  };
  const uint64_t advance = powercut::FirstReached(1, total, advancedAt);
  const uint64_t signature = powercut::FirstReached(1, total, signedAt);
  EXPECT_LT(advance, signature) << "the file moves on before the board becomes valid";
  const std::vector<uint64_t> cuts = powercut::CutPoints(total, 40, {advance, signature}, 2);

  std::atomic<int> signedCuts{0};
  powercut::ForEachPoint(cuts, 2, [&](uint64_t cut) {
    SCOPED_TRACE("power cut at port access " + std::to_string(cut));
    IdentityLedger ledger;
    auto fresh = Fresh(cut, 0);
    Scenario& s = *fresh;
    auto r = Write(s);
    EXPECT_EQ(r.exitCode, 137);
    const int k = versions_.Check(s);
    const std::string held = powercut::PresentedIdentity(s);
    if (Signed(s.ReadBytes("eeprom.bin"))) {
      ++signedCuts;
      EXPECT_EQ(s.ReadBytes("eeprom.bin"), images[0]) << "a valid signature on an image that is not whole";
      EXPECT_EQ(k, 1);
    } else {
      EXPECT_EQ(held, "") << "an EEPROM without a valid signature gives the board an identity";
    }
    ledger.Held("the cut board", held);
    ledger.Named(powercut::FileNodeId(s.Read(GetParam().cfgName)));
    if (k < 0) return;

    // The operator runs the write again on the same board.
    s.Write("board.json", board_);
    auto again = Write(s);
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(versions_.Check(s, true), k + 1);
    EXPECT_EQ(s.ReadBytes("eeprom.bin"), images[k]) << "the board gets the image of the identity the file named";
    ledger.Held("the cut board", powercut::PresentedIdentity(s));
    ledger.Named(powercut::FileNodeId(s.Read(GetParam().cfgName)));
  });
  EXPECT_GT(signedCuts, 0) << "the sweep reached past the signature";
  EXPECT_LT(signedCuts, static_cast<int>(cuts.size()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EepromPowerCut,
                         testing::Values(Kind{"Microwire93C46", "f3", "F3.cfg", "F3.bak", "f1burn", "/w"},
                                         Kind{"Microwire93C56", "g1", "G1.cfg", "G1.bak", "g1burn", "/w"},
                                         Kind{"Microwire93C66", "g5", "G5.cfg", "G5.bak", "g1burn", "/w"},
                                         Kind{"TwoWire", "g9", "G9.cfg", "G9.bak", "g1burn", "/w"},
                                         Kind{"ThroughVpd93C46", "f3", "F3.cfg", "F3.bak", "f1burn", "/hw"},
                                         Kind{"ConventionalPci93C46", "p6", "P6.cfg", "P6.bak", "p1burn", "/w"}),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
