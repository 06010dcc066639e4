// Serial production in eFuse mode under power cuts, for each eFuse
// generation: the power fails at points spread over a whole configuration
// write, then the operator runs the same command on the same board. After
// every cut and every rerun the record stream reads as a stream, the
// rerun completes the board's configuration without voiding a record that
// was burned whole and without burning past the record area, the file is
// its old or its new version with a sane backup, and no identity is ever
// on two boards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenario/power_cut_sweep.h"
#include "sim/efuse_autoload.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using powercut::FileVersions;
using powercut::IdentityLedger;
using testsupport::Scenario;
using Cells = std::vector<uint8_t>;

struct Generation {
  const char* name;
  const char* folder;
  const char* cfgName;
  sim::EfuseAutoloadLayout layout;  // as the controller reads its array
};

void PrintTo(const Generation& g, std::ostream* os) { *os << g.name; }

// What the autoload makes of an array: where its records lie, how the walk
// of the main stream ended and the register values it leaves.
struct Autoload : sim::AutoloadSink {
  std::vector<std::pair<unsigned, unsigned>> records;  // start, length
  std::map<std::string, unsigned> registers;
  sim::AutoloadWalk walk;

  Autoload(const Cells& cells, const sim::EfuseAutoloadLayout& layout) { walk = ApplyEfuseAutoload(cells, layout, *this); }
  void Record(unsigned at, unsigned length) override { records.emplace_back(at, length); }
  void WriteGphy(unsigned reg, uint16_t value) override { registers["gphy " + std::to_string(reg)] = value; }
  void WriteEphy(unsigned reg, uint16_t value) override { registers["ephy " + std::to_string(reg)] = value; }
  void WriteConfig(unsigned function, unsigned addr, const uint8_t* bytes, unsigned n) override {
    for (unsigned k = 0; k < n; ++k)
      registers["config " + std::to_string(function) + "." + std::to_string(addr + k)] = bytes[k];
  }
  void WriteIo(unsigned reg, const uint8_t* bytes, unsigned n) override {
    for (unsigned k = 0; k < n; ++k) registers["io " + std::to_string(reg + k)] = bytes[k];
  }
  void WriteIdr(unsigned k, uint8_t byte) override { registers["idr " + std::to_string(k)] = byte; }
  // The serial number's bytes as loaded, '?' for a byte not loaded.
  std::string Serial() const {
    std::string sn;
    for (unsigned a = 0x164; a < 0x16C; ++a) {
      auto got = registers.find("config 0." + std::to_string(a));
      sn += got == registers.end() ? '?' : static_cast<char>(got->second);
    }
    return sn;
  }
};

// The internal stream of the models that have one.
const unsigned kInternalStart = 192;

// The configuration registers of the serial number: once the array holds
// one it is not written again.
bool SerialNumberRegister(const std::string& reg) {
  for (unsigned a = 0x164; a < 0x16C; ++a) {
    if (reg == "config 0." + std::to_string(a)) return true;
  }
  return false;
}

// Whether an address shows bytes still blank where the whole one has none:
// the board was cut off within its address record.
bool CutShortOf(const std::string& address, const std::string& whole) {
  for (size_t at = 0; at + 2 <= address.size() && at + 2 <= whole.size(); at += 3) {
    if (address.compare(at, 2, "FF") == 0 && whole.compare(at, 2, "FF") != 0) return true;
  }
  return false;
}

class EfusePowerCutSweep : public testing::TestWithParam<Generation> {
 protected:
  void SetUp() override {
    std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + GetParam().folder + "/";
    board_ = testsupport::ReadFile(folder + "board.json");
    versions_.Add(testsupport::ReadFile(folder + GetParam().cfgName));
  }

  // A fresh board with a blank array and the file's version k.
  std::unique_ptr<Scenario> Fresh(uint64_t cut, size_t version) {
    auto s = std::make_unique<Scenario>(powercut::WithPowerCut(board_, cut));
    s->Write(GetParam().cfgName, versions_[version]);
    return s;
  }
  testsupport::RunResult Write(Scenario& s) { return s.Run("g1burn", {"/efuse", "/w"}); }

  // The streams read to their end marker (or fill their area), and no
  // record and no bit outside the areas lies where two whole writes put
  // none (the write counter and the error flags lie there).
  void CheckLayout(const Cells& cells, const Autoload& a) {
    const sim::EfuseAutoloadLayout& l = GetParam().layout;
    EXPECT_TRUE(a.walk.end == sim::AutoloadEnd::Marker || a.walk.end == sim::AutoloadEnd::Limit)
        << "the walk stops at " << a.walk.position << " with " << static_cast<int>(a.walk.end);
    auto inArea = [&](unsigned p) {
      return (p >= l.skipBytes && p <= l.limit) || (l.internalBlock && p >= kInternalStart);
    };
    for (auto [at, length] : a.records) {
      if (at >= l.skipBytes && at <= l.limit) {
        EXPECT_LE(at + length - 1, l.limit) << "a record past the area at " << at;
      }
    }
    for (unsigned p = 0; p < cells.size(); ++p) {
      if (!inArea(p)) {
        EXPECT_EQ(~cells[p] & twice_[p] & 0xFF, 0) << "byte " << p << " burned outside the record area";
      }
    }
  }

  std::string board_;
  FileVersions versions_{GetParam().cfgName, std::string(GetParam().cfgName).replace(std::string(GetParam().cfgName).size() - 3, 3, "bak")};
  Cells twice_;  // a board written twice
};

TEST_P(EfusePowerCutSweep, EveryCutKeepsTheStreamAndTheRerunCompletesTheBoard) {
  const sim::EfuseAutoloadLayout& layout = GetParam().layout;
  // Two boards written whole, and the first written once more.
  std::vector<Cells> arrays;
  uint64_t total = 0;
  for (size_t board = 0; board < 2; ++board) {
    auto fresh = Fresh(0, board);
    auto r = Write(*fresh);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    arrays.push_back(fresh->ReadBytes("efuse.bin"));
    versions_.Add(fresh->Read(GetParam().cfgName));
    if (board == 0) {
      total = testsupport::PortAccesses(*fresh);
      ASSERT_EQ(Write(*fresh).exitCode, 0);
      twice_ = fresh->ReadBytes("efuse.bin");
    }
  }
  ASSERT_GT(total, 1000u);
  const std::string first = powercut::FileNodeId(versions_[0]);

  // The points where the outcome turns: the file moves on, the board
  // presents its identity. Every point around them, and a stride.
  auto advancedAt = [&](uint64_t cut) {
    auto s = Fresh(cut, 0);
    Write(*s);
    return s->Read(GetParam().cfgName) != versions_[0];
  };
  auto identityAt = [&](uint64_t cut) {
    auto s = Fresh(cut, 0);
    Write(*s);
    return powercut::PresentedIdentity(*s) != "";
  };
  const uint64_t advance = powercut::FirstReached(1, total, advancedAt);
  const uint64_t identity = powercut::FirstReached(1, total, identityAt);
  EXPECT_LT(advance, identity) << "the file moves on before the board takes the identity";
  const std::vector<uint64_t> cuts = powercut::CutPoints(total, 120, {advance, identity}, 2);

  std::atomic<int> withIdentity{0};
  powercut::ForEachPoint(cuts, 2, [&](uint64_t cut) {
    SCOPED_TRACE("power cut at port access " + std::to_string(cut));
    IdentityLedger ledger;
    auto fresh = Fresh(cut, 0);
    Scenario& s = *fresh;
    EXPECT_EQ(Write(s).exitCode, 137);
    const int k = versions_.Check(s);
    const Cells cut1 = s.ReadBytes("efuse.bin");
    const Autoload afterCut(cut1, layout);
    CheckLayout(cut1, afterCut);
    const std::string held = powercut::PresentedIdentity(s);
    if (held == first) ++withIdentity;
    // A cut within the address record leaves some of its bytes blank; the
    // board is written again before it leaves the line (as below).
    if (!held.empty() && !CutShortOf(held, first)) {
      EXPECT_EQ(held, first);
      EXPECT_EQ(k, 1) << "the board holds " << held << " while the file still names it";
    }
    if (!CutShortOf(held, first)) ledger.Held("the cut board", held);
    ledger.Named(powercut::FileNodeId(s.Read(GetParam().cfgName)));
    if (k < 0) return;

    // The operator runs the write again on the same board.
    s.Write("board.json", board_);
    auto again = Write(s);
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(versions_.Check(s, true), k + 1);
    const Cells rerun = s.ReadBytes("efuse.bin");
    const Autoload afterRerun(rerun, layout);
    CheckLayout(rerun, afterRerun);
    // A record the cut left as a whole write would have it stays as it is.
    for (auto [at, length] : afterCut.records) {
      bool whole = cut1[at] != 0xFF;
      for (unsigned b = at; b < at + length; ++b) whole = whole && cut1[b] == arrays[0][b];
      if (!whole) continue;
      for (unsigned b = at; b < at + length; ++b) EXPECT_EQ(rerun[b], cut1[b]) << "the record at " << at << " was voided";
    }
    // The board loads what whole writes of the versions up to that one give
    // it; the serial number is the first one the array took.
    const Autoload whole(k == 0 ? arrays[0] : twice_, layout);
    for (const auto& [reg, value] : whole.registers) {
      if (SerialNumberRegister(reg)) continue;
      auto got = afterRerun.registers.find(reg);
      EXPECT_TRUE(got != afterRerun.registers.end() && got->second == value) << reg << " is not loaded as " << value;
    }
    const std::string sn = afterRerun.Serial();
    const std::string serials[] = {Autoload(arrays[0], layout).Serial(), Autoload(arrays[k], layout).Serial()};
    EXPECT_TRUE(sn == serials[0] || sn == serials[1]) << "the serial number reads " << sn;
    const std::string now = powercut::PresentedIdentity(s);
    EXPECT_EQ(now, powercut::FileNodeId(versions_[k]));
    ledger.Held("the cut board", now);
    ledger.Named(powercut::FileNodeId(s.Read(GetParam().cfgName)));
  });
  EXPECT_GT(withIdentity, 0) << "the sweep reached past the address record";
}

sim::EfuseAutoloadLayout Layout(unsigned generation, unsigned limit, bool internalBlock) {
  sim::EfuseAutoloadLayout l;
  l.generation = generation;
  l.skipBytes = 8;
  l.limit = limit;
  l.internalBlock = internalBlock;
  return l;
}

INSTANTIATE_TEST_SUITE_P(Generations, EfusePowerCutSweep,
                         testing::Values(Generation{"G6Generation1", "g6ef", "G6EF.cfg", Layout(1, 0xFC, false)},
                                         Generation{"G8Generation2", "g8ef", "G8EF.cfg", Layout(2, 0xFC, false)},
                                         Generation{"G9Generation3", "g9ef", "G9EF.cfg", Layout(3, 0xFC, false)},
                                         Generation{"G9revBInternalBlock", "g9bef", "G9EF.cfg", Layout(3, 0xBC, true)}),
                         [](const testing::TestParamInfo<Generation>& info) { return std::string(info.param.name); });

}  // namespace
