// Serial production under power cuts: wherever the power fails during a
// whole EEPROM write, the board never holds a valid identity that the
// configuration file still names for the next board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using eepromtest::Bytes;
using eepromtest::Hex;
using testsupport::Scenario;

struct Outcome {
  int exitCode;
  std::vector<uint8_t> eeprom;
  std::string cfg;
  uint64_t accesses;  // port accesses the run made
};

// The values of the NODEID line of a configuration file ("02 C0 DE 30 00 01").
std::string NodeIdOf(const std::string& cfg) {
  size_t at = cfg.rfind("\nNODEID");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no NODEID line in " << cfg;
    return "";
  }
  at = cfg.find('=', at);
  std::string values = cfg.substr(at + 1, cfg.find('\n', at) - at - 1);
  values.erase(0, values.find_first_not_of(' '));
  return values.substr(0, 17);
}

// The sweeps run side by side, but never more than six runs at a time.
std::counting_semaphore<6> g_runners(6);

struct Kind {
  const char* folder;
  const char* cfgName;
  const char* edition;
  unsigned nodeIdAt;
  const char* path;  // the write action: by serial clock, or through VPD
};

class PowerCutSweep {
 public:
  explicit PowerCutSweep(const Kind& kind) : kind_(kind) {
    std::string folder = std::string(ETHBURN_EXAMPLES_DIR) + "/" + kind.folder + "/";
    board_ = nlohmann::json::parse(testsupport::ReadFile(folder + "board.json"));
    cfg_ = testsupport::ReadFile(folder + kind.cfgName);
  }

  // A fresh board with a blank EEPROM and the sample file; cut 0 runs whole.
  Outcome RunWithCutAt(uint64_t cut) {
    nlohmann::json board = board_;
    if (cut) board["power_cut_after"] = cut;
    Scenario s(board.dump());
    s.Write(kind_.cfgName, cfg_);
    g_runners.acquire();
    auto r = s.Run(kind_.edition, {"/eeprom", kind_.path});
    g_runners.release();
    nlohmann::json stats = nlohmann::json::parse(s.Read("stats.json"), nullptr, false);
    uint64_t accesses = stats.is_object() ? stats.value("port_reads", 0ull) + stats.value("port_writes", 0ull) : 0;
    return {r.exitCode, s.ReadBytes("eeprom.bin"), s.Read(kind_.cfgName), accesses};
  }

  static bool Signed(const Outcome& o) { return o.eeprom.size() > 1 && o.eeprom[0] == 0x37 && o.eeprom[1] == 0x6E; }

  void Check(const Outcome& o, uint64_t cut, const std::string& advanced) {
    SCOPED_TRACE("power cut at port access " + std::to_string(cut));
    EXPECT_TRUE(o.cfg == cfg_ || o.cfg == advanced) << o.cfg;
    if (Signed(o)) {
      EXPECT_NE(Hex(Bytes(o.eeprom, kind_.nodeIdAt, 6)), NodeIdOf(o.cfg))
          << "the board is valid with the identity the file names for the next board";
    }
  }

  void Sweep() {
    Outcome whole = RunWithCutAt(0);
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_TRUE(Signed(whole));
    ASSERT_NE(whole.cfg, cfg_);
    const uint64_t total = whole.accesses;
    ASSERT_GT(total, 100u);
    // The first cut that leaves a signed board: the signature word's write.
    // Two probes a round, each in its own process.
    uint64_t lo = 1;
    uint64_t hi = total;
    while (lo < hi) {
      uint64_t a = lo + (hi - lo) / 3;
      uint64_t b = lo + 2 * (hi - lo) / 3;
      bool signedA = false;
      bool signedB = false;
      std::thread probe([&] { signedA = Signed(RunWithCutAt(a)); });
      signedB = b > a && Signed(RunWithCutAt(b));
      probe.join();
      if (signedA) {
        hi = a;
      } else if (signedB) {
        lo = a + 1;
        hi = b;
      } else {
        lo = std::max(a, b) + 1;
      }
    }
    // Every point right around the signature, a stride over the whole
    // write, and a few points after the signature.
    std::set<uint64_t> cuts;
    for (uint64_t k = lo > 2 ? lo - 2 : 1; k <= std::min(total, lo + 2); ++k) cuts.insert(k);
    const uint64_t stride = total / 10 + 1;
    for (uint64_t k = 1; k <= total; k += stride) cuts.insert(k);
    cuts.insert(lo + (total - lo) / 2);
    cuts.insert(total);
    // Three runs at a time.
    std::vector<uint64_t> points(cuts.begin(), cuts.end());
    std::vector<std::thread> runners;
    for (size_t first = 0; first < 3; ++first) {
      runners.emplace_back([&, first] {
        for (size_t i = first; i < points.size(); i += 3) {
          Outcome o = RunWithCutAt(points[i]);
          EXPECT_EQ(o.exitCode, 137) << points[i];
          Check(o, points[i], whole.cfg);
        }
      });
    }
    for (std::thread& t : runners) t.join();
  }

 private:
  Kind kind_;
  nlohmann::json board_;
  std::string cfg_;
};

TEST(SerialProductionPowerCut, NoPointLeavesAValidBoardWithTheFilesNextIdentity) {
  const Kind kinds[] = {
      {"f3", "F3.cfg", "f1burn", 0x0E, "/w"},   // 93C46
      {"g1", "G1.cfg", "g1burn", 0x0E, "/w"},   // 93C56
      {"g5", "G5.cfg", "g1burn", 0x0E, "/w"},   // 93C66
      {"g9", "G9.cfg", "g1burn", 0x02, "/w"},   // two-wire
      {"f3", "F3.cfg", "f1burn", 0x0E, "/hw"},  // 93C46 through VPD
  };
  // The kinds are independent boards in their own folders: one thread each.
  std::vector<std::thread> sweeps;
  for (const Kind& kind : kinds) {
    sweeps.emplace_back([kind] {
      SCOPED_TRACE(std::string(kind.folder) + " " + kind.path);
      PowerCutSweep(kind).Sweep();
    });
  }
  for (std::thread& t : sweeps) t.join();
}

}  // namespace
