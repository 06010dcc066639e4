// The settings sector's journal. Every command that rewrites the settings
// sector of a written G7 sample (/daship, /hostname, /updatefw's version
// bytes, /efuse /w storing its version) is cut at points spread over that
// rewrite, then run again: wherever the cut falls, a sector that is neither
// the old nor the new one has its owner-only journal beside it, the rerun
// restores it before anything else and ends as a run without a cut, and no
// journal or temporary file stays. Then the journal's refusals: a damaged
// one, one that does not fit the sector, a board without a MAC of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scenario/flash_harness.h"
#include "scenario/power_cut_sweep.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using flashtest::kSector;
using flashtest::SectorOf;
using testsupport::Scenario;

const std::string kSample = std::string(ETHBURN_EXAMPLES_DIR) + "/g7b/";

// The sample folder after one /wr: the board with its settings.
struct WrittenSample {
  WrittenSample() {
    board = testsupport::ReadFile(kSample + "board.json");
    Scenario s(board);
    for (const char* name : {"G7SPI.bin", "G7SPI.cfg", "G7EF.cfg"}) s.Write(name, testsupport::ReadFile(kSample + name));
    auto r = flashtest::RunFlash(s, {"/wr"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* name : {"G7SPI.bin", "G7SPI.cfg", "G7EF.cfg", "flash.bin", "efuse.bin"}) {
      if (s.dir().Exists(name)) files[name] = s.Read(name);
    }
    // A firmware of a later version for /updatefw: its settings sector
    // carries other version bytes.
    std::string& image = files["G7SPI.bin"];
    for (size_t k = 0; k < 20; ++k) image[kSector + 120 + k] = static_cast<char>(0x30 + k);
  }
  std::unique_ptr<Scenario> Fresh(uint64_t cut) const {
    auto s = std::make_unique<Scenario>(powercut::WithPowerCut(board, cut));
    for (const auto& [name, content] : files) s->Write(name, content);
    return s;
  }
  std::string board;
  std::map<std::string, std::string> files;
};

std::vector<std::string> Matching(const Scenario& s, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& name : testsupport::ListDir(s.dir().path())) {
    if (name.find(part) != std::string::npos) found.push_back(name);
  }
  return found;
}

std::vector<std::string> Journals(const Scenario& s) { return Matching(s, ".journal"); }

struct Rewrite {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const Rewrite& r, std::ostream* os) { *os << r.name; }

class SettingsRewritePowerCut : public testing::TestWithParam<Rewrite> {};

TEST_P(SettingsRewritePowerCut, EveryCutIsRestoredByTheNextRunBeforeAnythingElse) {
  const Rewrite& c = GetParam();
  const WrittenSample sample;
  const std::vector<uint8_t> old = SectorOf(std::vector<uint8_t>(sample.files.at("flash.bin").begin(),
                                                                 sample.files.at("flash.bin").end()),
                                            1);
  auto clean = sample.Fresh(0);
  auto whole = clean->Run("ethburn", c.args);
  const std::vector<uint8_t> rewritten = SectorOf(flashtest::Flash(*clean), 1);
  ASSERT_NE(rewritten, old) << "the command changes the settings";
  ASSERT_TRUE(Journals(*clean).empty());
  const uint64_t total = testsupport::PortAccesses(*clean);

  auto settingsAfterCut = [&](uint64_t cut) {
    auto s = sample.Fresh(cut);
    s->Run("ethburn", c.args);
    return SectorOf(flashtest::Flash(*s), 1);
  };
  const uint64_t erased = powercut::FirstReached(1, total, [&](uint64_t cut) { return settingsAfterCut(cut) != old; });
  const uint64_t written =
      powercut::FirstReached(erased, total, [&](uint64_t cut) { return settingsAfterCut(cut) == rewritten; });
  ASSERT_LT(erased, written);
  std::set<uint64_t> cuts;
  for (uint64_t i = 0; i < 12; ++i) cuts.insert(erased + i * (written - erased) / 11);
  for (uint64_t at : {erased, written}) {
    for (uint64_t k = at - 2; k <= at + 2; ++k) cuts.insert(k);
  }

  std::atomic<int> restored{0};
  powercut::ForEachPoint(std::vector<uint64_t>(cuts.begin(), cuts.end()), 4, [&](uint64_t cut) {
    SCOPED_TRACE("power cut at port access " + std::to_string(cut));
    auto fresh = sample.Fresh(cut);
    Scenario& s = *fresh;
    EXPECT_EQ(s.Run("ethburn", c.args).exitCode, 137);
    const std::vector<uint8_t> now = SectorOf(flashtest::Flash(s), 1);
    const std::vector<std::string> journals = Journals(s);
    if (now != old && now != rewritten) {
      ASSERT_EQ(journals.size(), 1u) << "a half-written sector without its journal";
      struct stat st;
      ASSERT_EQ(stat(s.dir().Path(journals[0]).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "the journal holds the credentials";
    }

    s.Write("board.json", sample.board);
    auto again = s.Run("ethburn", c.args);
    EXPECT_EQ(again.exitCode, whole.exitCode) << again.out;
    if (again.out.find(" The settings sector was restored from settings-") != std::string::npos) ++restored;
    EXPECT_EQ(SectorOf(flashtest::Flash(s), 1), rewritten) << "as a run without a cut";
    EXPECT_TRUE(Journals(s).empty());
    EXPECT_TRUE(Matching(s, ".new-").empty());
  });
  EXPECT_GT(restored, 0) << "the sweep reached into the rewrite";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SettingsRewritePowerCut,
    testing::Values(Rewrite{"DashIp", {"/flash", "/daship", "10.0.0.5"}},
                    Rewrite{"HostName", {"/flash", "/hostname", "bench"}},
                    Rewrite{"FirmwareUpdate", {"/flash", "/updatefw"}},
                    Rewrite{"EfuseVersion", {"/efuse", "/w"}}),
    [](const testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

// A sample whose settings rewrite was cut in its programming, with the
// journal the cut left.
struct CutSample {
  CutSample() {
    auto clean = sample.Fresh(0);
    clean->Run("ethburn", {"/flash", "/daship", "10.0.0.5"});
    const uint64_t total = testsupport::PortAccesses(*clean);
    // Late in the run, inside the sector's programming.
    for (uint64_t cut = total - total / 20; !s && cut > total / 2; cut -= total / 40) {
      auto tried = sample.Fresh(cut);
      tried->Run("ethburn", {"/flash", "/daship", "10.0.0.5"});
      if (!Journals(*tried).empty()) s = std::move(tried);
    }
    if (!s) {
      ADD_FAILURE() << "no cut left a journal";
      s = sample.Fresh(0);
    }
    s->Write("board.json", sample.board);
    std::vector<std::string> journals = Journals(*s);
    journal = journals.empty() ? "" : journals[0];
    flash = flashtest::Flash(*s);
  }
  WrittenSample sample;
  std::unique_ptr<Scenario> s;
  std::string journal;
  std::vector<uint8_t> flash;
};

TEST(SettingsJournal, OneThatIsDamagedOrDoesNotFitTheSectorStopsTheRunBeforeTheFlash) {
  CutSample c;
  ASSERT_EQ(c.journal, "settings-020000000001.journal") << "named by the controller's MAC address";
  const std::string kept = c.s->Read(c.journal);

  std::string damaged = kept;
  damaged[5000] ^= 0x01;
  c.s->Write(c.journal, damaged);
  auto r = flashtest::RunFlash(*c.s, {"/info"});
  EXPECT_EQ(r.exitCode, 20) << r.out;
  EXPECT_NE(r.out.find(" The settings journal " + c.journal +
                       " is damaged: it is left in place and the flash is not touched.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(flashtest::Flash(*c.s), c.flash);

  // Another board's sector under the same name: its bytes cannot come from
  // a cut between the journal's two sectors.
  std::vector<uint8_t> other = c.flash;
  for (size_t k = 0; k < 64; ++k) other[kSector + 2000 + k] = static_cast<uint8_t>(~k);
  std::fill(other.begin() + kSector, other.begin() + kSector + 16, 0x00);
  c.s->WriteBytes("flash.bin", other);
  c.s->Write(c.journal, kept);
  r = flashtest::RunFlash(*c.s, {"/daship", "10.0.0.6"});
  EXPECT_EQ(r.exitCode, 20) << r.out;
  EXPECT_NE(r.out.find(" does not fit this board's settings sector: it is left in place"), std::string::npos) << r.out;
  EXPECT_EQ(flashtest::Flash(*c.s), other);
  EXPECT_EQ(c.s->Read(c.journal), kept);
}

TEST(SettingsJournal, ABoardWithoutAMacOfItsOwnIsNotRewritten) {
  Scenario s(flashtest::Board("VXG7revB", flashtest::kW25X80, "", R"("mac": "FF FF FF FF FF FF")"));
  std::vector<uint8_t> image = flashimage::Build(flashtest::ImageRecipe('B', 17, 0));
  s.WriteBytes("flash.bin", flashtest::PartContent(image));
  const std::vector<uint8_t> before = flashtest::Flash(s);
  auto r = flashtest::RunFlash(s, {"/daship", "10.0.0.5"});
  EXPECT_EQ(r.exitCode, 20) << r.out;
  EXPECT_NE(r.out.find(" The board reports no MAC address of its own to keep its settings under: the settings sector "
                       "is not rewritten.\n Cannot set configuration! \n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(flashtest::Flash(s), before);
  EXPECT_TRUE(Journals(s).empty());
}

}  // namespace
