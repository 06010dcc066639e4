// /changekey on a board written by /wr from a synthetic image: the key
// groups burned into the eFuse, both flash records re-encrypted for the new
// key (so the reports under the default key fail), a second change refused;
// a key record that a rewrite would cut or pad refused before the burn; a
// stop signal before the burn and during it; a change cut short by a power
// cut completed by the same key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "crypto/key_record.h"
#include "scenario/flash_harness.h"
#include "scenario/power_cut_sweep.h"

namespace {

using flashtest::kSector;
using testsupport::Scenario;

// Whether the settings sector's credential block checks under the key text
// with the revision-F scheme.
bool ChecksUnder(const std::vector<uint8_t>& settings, const char* keyText) {
  std::vector<uint8_t> plain =
      flashtest::DecryptCredentials(settings, flashtest::KeyFromText(keyText).data(), "k7Pq2Lm9Xw4Rz6Tb");
  return (plain[34] | (plain[35] << 8)) == flashtest::InetChecksum(plain.data(), 34);
}

TEST(FlashChangeKey, BurnsTheKeyAndReencryptsTheRecordsOnce) {
  Scenario s(flashtest::Board("VXG7revF", flashtest::kW25X80, "", R"("efuse": {"file": "efuse.bin"})"));
  std::vector<uint8_t> image = flashimage::Build(flashtest::ImageRecipe('F', 17, 0));
  s.WriteBytes("G7SPIC.bin", image);
  s.Write("G7SPI.cfg", "NODEID = 02 11 22 33 44 55\nUSERNAME = operator\n");
  ASSERT_EQ(flashtest::RunFlash(s, {"/wr"}).exitCode, 0);
  ASSERT_TRUE(ChecksUnder(flashtest::SectorOf(flashtest::Flash(s), 1), "Hq4v!Tmw82&pLxe95z"));

  auto r = flashtest::RunFlash(s, {"/changekey", "/NKEY", "Line7-Key"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("CHANGE KEY SUCCESSFUL!!!\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Line7-Key"), std::string::npos) << "no key is shown";
  // The credential block under the built-in key is not shown either.
  EXPECT_NE(r.out.find("Read the 64-byte credential block.\n"), std::string::npos) << r.out;
  std::string shown;
  for (int k = 0; k < 8; ++k) {
    char hex[4];
    snprintf(hex, sizeof hex, "%02x ", image[kSector + k]);
    shown += hex;
  }
  EXPECT_EQ(r.out.find(shown), std::string::npos) << r.out;

  std::vector<uint8_t> efuse = s.ReadBytes("efuse.bin");
  ASSERT_GE(efuse.size(), 0xBCu);
  const uint8_t group0[] = {0x9C, 0xB0, 'L', 'i', 'n', 'e', 0x9C, 0xB4, 0x70, 0xF0, 0x00, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(efuse.begin() + 0x80, efuse.begin() + 0x8C),
            std::vector<uint8_t>(std::begin(group0), std::end(group0)));
  const uint8_t group4[] = {0x9C, 0xB0, 'V', 'D', 'L', 9, 0x9C, 0xB4, 0x80, 0xF0, 0x00, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(efuse.begin() + 0xB0, efuse.begin() + 0xBC),
            std::vector<uint8_t>(std::begin(group4), std::end(group4)));

  std::vector<uint8_t> flash = flashtest::Flash(s);
  EXPECT_TRUE(ChecksUnder(flashtest::SectorOf(flash, 1), "Line7-Key"));
  EXPECT_NE(flashtest::SectorOf(flash, 15), flashtest::SectorOf(image, 15)) << "the key record re-encrypted";

  auto info = flashtest::RunFlash(s, {"/info"});
  EXPECT_EQ(info.exitCode, 20);
  EXPECT_NE(info.out.find(" Username checksum error!\n"), std::string::npos) << info.out;

  auto again = flashtest::RunFlash(s, {"/changekey", "/NKEY", "Other"});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_EQ(s.ReadBytes("efuse.bin"), efuse) << "nothing more is burned";
  EXPECT_EQ(flashtest::Flash(s), flash);
}

const char* const kKey = "Line7-Key";
const char* const kDefaultPhrase = "Hq4v!Tmw82&pLxe95z";

std::string BoardJson() { return flashtest::Board("VXG7revF", flashtest::kW25X80, "", R"("efuse": {"file": "efuse.bin"})"); }

// The key groups the change burns for kKey, as the eFuse file holds them.
std::vector<uint8_t> KeyGroups(const Scenario& s) {
  std::vector<uint8_t> efuse = s.ReadBytes("efuse.bin");
  if (efuse.size() < 0xBC) return {};
  return std::vector<uint8_t>(efuse.begin() + 0x80, efuse.begin() + 0xBC);
}

// A revision F board whose flash /wr wrote from a synthetic image: the
// flash it leaves and the blank eFuse.
struct Written {
  std::vector<uint8_t> image;
  std::vector<uint8_t> flash;
  // A whole change of that board to kKey: its key groups and port accesses.
  std::vector<uint8_t> groups;
  uint64_t changePortAccesses = 0;
};

const Written& WrittenBoard() {
  static const Written written = [] {
    Written w;
    Scenario s(BoardJson());
    w.image = flashimage::Build(flashtest::ImageRecipe('F', 17, 0));
    s.WriteBytes("G7SPIC.bin", w.image);
    s.Write("G7SPI.cfg", "NODEID = 02 C0 DE 00 00 07\nUSERNAME = operator\n");
    EXPECT_EQ(flashtest::RunFlash(s, {"/wr"}).exitCode, 0);
    w.flash = flashtest::Flash(s);
    EXPECT_EQ(flashtest::RunFlash(s, {"/changekey", "/NKEY", kKey}).exitCode, 0);
    w.groups = KeyGroups(s);
    w.changePortAccesses = testsupport::PortAccesses(s);
    return w;
  }();
  return written;
}

// That board in a fresh folder, on the machine file given.
std::unique_ptr<Scenario> OnWrittenBoard(const std::string& boardJson, const std::vector<uint8_t>& flash) {
  auto s = std::make_unique<Scenario>(boardJson);
  s->WriteBytes("flash.bin", flash);
  return s;
}

uint64_t EfuseBurns(const Scenario& s) { return nlohmann::json::parse(s.Read("stats.json"))["efuse_burns"]; }

bool RecordDecryptsUnder(const std::vector<uint8_t>& flash, const char* keyText) {
  std::vector<uint8_t> record = flashtest::SectorOf(flash, 15);
  std::vector<uint8_t> key = flashtest::KeyFromText(keyText);
  mbedtls_rsa_context rsa;
  KeyRecordRsaInit(&rsa);
  UCHAR cert[KEY_RECORD_CERT_BYTES];
  bool ok = KeyRecordRead(record.data(), static_cast<ULONG>(record.size()), key.data(), cert, sizeof cert, nullptr,
                          &rsa) == STATUS_WORD_SUCCESS;
  mbedtls_rsa_free(&rsa);
  return ok;
}

// Both records under the key text (the settings sector's credential block
// and the key record of sector 15).
bool UnderKey(const std::vector<uint8_t>& flash, const char* keyText) {
  return ChecksUnder(flashtest::SectorOf(flash, 1), keyText) && RecordDecryptsUnder(flash, keyText);
}

// A key record whose length line says `line` bytes and whose certificate's
// DER header says `der`: the written record's components behind a
// certificate of `line` bytes.
std::vector<uint8_t> WithCertificateLengths(const std::vector<uint8_t>& flash, unsigned line, unsigned der) {
  std::vector<uint8_t> sector = flashtest::SectorOf(flash, 15);
  size_t nl = std::find(sector.begin(), sector.end(), '\n') - sector.begin();
  unsigned stored = static_cast<unsigned>(std::stoul(std::string(sector.begin(), sector.begin() + nl)));
  std::vector<uint8_t> components(sector.begin() + nl + 1 + stored, sector.end());
  std::string head = std::to_string(line) + "\n";
  std::vector<uint8_t> record(head.begin(), head.end());
  std::vector<uint8_t> cert(line, 0x5A);
  cert[0] = 0x30;
  cert[1] = 0x82;
  cert[2] = static_cast<uint8_t>((der - 4) >> 8);
  cert[3] = static_cast<uint8_t>(der - 4);
  record.insert(record.end(), cert.begin(), cert.end());
  record.insert(record.end(), components.begin(), components.end());
  record.resize(kSector, 0xFF);
  std::vector<uint8_t> out = flash;
  std::copy(record.begin(), record.end(), out.begin() + 15 * kSector);
  return out;
}

// A record whose length line and certificate disagree would be rewritten
// cut short or padded: it is refused before anything is burned. The same
// record with lengths that agree is changed.
TEST(FlashChangeKey, ACertificateLengthLineThatDisagreesIsRefusedBeforeTheBurn) {
  const struct {
    unsigned line, der;
  } cases[] = {{837, 837}, {837, 4}, {837, 772}, {800, 837}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " / " + std::to_string(c.der));
    const std::vector<uint8_t> flash = WithCertificateLengths(WrittenBoard().flash, c.line, c.der);
    auto s = OnWrittenBoard(BoardJson(), flash);
    auto r = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    if (c.line == c.der) {
      ASSERT_EQ(r.exitCode, 0) << r.out;
      std::vector<uint8_t> after = flashtest::Flash(*s);
      ASSERT_TRUE(UnderKey(after, kKey));
      std::vector<uint8_t> record = flashtest::SectorOf(after, 15);
      EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 4 + c.line),
                std::vector<uint8_t>(flash.begin() + 15 * kSector, flash.begin() + 15 * kSector + 4 + c.line))
          << "the certificate is carried over as it is";
      continue;
    }
    EXPECT_EQ(r.exitCode, 20) << r.out;
    EXPECT_NE(r.out.find("Decrypt credential fail!!!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CHANGE KEY SUCCESSFUL"), std::string::npos) << r.out;
    EXPECT_EQ(EfuseBurns(*s), 0u);
    EXPECT_EQ(flashtest::Flash(*s), flash);
  }
}

std::string WithSignal(const std::string& boardJson, uint64_t at) {
  nlohmann::json board = nlohmann::json::parse(boardJson);
  board["signal_after"] = at;
  board["signal"] = "SIGINT";
  return board.dump();
}

const char kStoppedBefore[] = "\n The key change was stopped before anything was burned.\n";

// A stop asked before the first burn burns nothing and the change can be
// run again; one asked once the burn has begun waits for the change's end.
TEST(FlashChangeKey, AStopBeforeTheBurnBurnsNothingOneDuringItWaitsForTheEnd) {
  const Written& w = WrittenBoard();
  const std::vector<uint8_t>& groups = w.groups;
  const uint64_t total = w.changePortAccesses;
  // The first signal point that no longer stops the change before its burn.
  const uint64_t begun = powercut::FirstReached(1, total, [&](uint64_t at) {
    auto s = OnWrittenBoard(WithSignal(BoardJson(), at), w.flash);
    return flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey}).out.find(kStoppedBefore) == std::string::npos;
  });
  ASSERT_LT(begun, total);

  for (uint64_t at : {uint64_t{1}, begun - 1}) {
    SCOPED_TRACE("signal at port access " + std::to_string(at));
    auto s = OnWrittenBoard(WithSignal(BoardJson(), at), w.flash);
    auto r = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    EXPECT_EQ(r.exitCode, 20) << r.out;
    EXPECT_NE(r.out.find(kStoppedBefore), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n Stopped by signal 2"), std::string::npos) << r.out;
    EXPECT_EQ(EfuseBurns(*s), 0u);
    EXPECT_EQ(flashtest::Flash(*s), w.flash);
    s->Write("board.json", BoardJson());
    auto again = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_TRUE(UnderKey(flashtest::Flash(*s), kKey));
  }

  auto s = OnWrittenBoard(WithSignal(BoardJson(), begun + 50), w.flash);
  auto r = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("CHANGE KEY SUCCESSFUL!!!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n Stopped by signal 2: the hardware step under way was finished, no step was left undone."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(KeyGroups(*s), groups);
  EXPECT_TRUE(UnderKey(flashtest::Flash(*s), kKey));
}

// A power cut in the burn or between the burn and the records: the same key
// finishes the change, burning only what the cut left (nothing when the key
// is whole), and re-encrypts the records, which are still under the
// previous key. Another key is refused without a burn.
TEST(FlashChangeKey, AChangeCutShortIsCompletedByTheSameKey) {
  const Written& w = WrittenBoard();
  const std::vector<uint8_t>& groups = w.groups;
  const uint64_t total = w.changePortAccesses;
  // The first cut that leaves the last group cell burned.
  const uint64_t burned = powercut::FirstReached(1, total, [&](uint64_t cut) {
    auto s = OnWrittenBoard(powercut::WithPowerCut(BoardJson(), cut), w.flash);
    flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    return KeyGroups(*s) == groups;
  });
  ASSERT_LT(burned, total);

  const struct {
    const char* name;
    uint64_t cut;
    bool keyWhole;
  } cases[] = {{"inside the burn", burned - 1, false}, {"between the burn and the records", burned + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = OnWrittenBoard(powercut::WithPowerCut(BoardJson(), c.cut), w.flash);
    EXPECT_EQ(flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey}).exitCode, 137);
    EXPECT_EQ(KeyGroups(*s) == groups, c.keyWhole);
    ASSERT_TRUE(UnderKey(flashtest::Flash(*s), kDefaultPhrase)) << "the records are still under the previous key";
    s->Write("board.json", BoardJson());
    const std::vector<uint8_t> efuse = s->ReadBytes("efuse.bin");

    auto other = flashtest::RunFlash(*s, {"/changekey", "/NKEY", "Other"});
    EXPECT_EQ(other.exitCode, 52) << other.out;
    EXPECT_EQ(EfuseBurns(*s), 0u);

    auto again = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_NE(again.out.find("CHANGE KEY SUCCESSFUL!!!\n"), std::string::npos) << again.out;
    if (c.keyWhole) {
      EXPECT_EQ(EfuseBurns(*s), 0u) << "no second burn";
      EXPECT_EQ(s->ReadBytes("efuse.bin"), efuse);
    } else {
      EXPECT_GT(EfuseBurns(*s), 0u);
    }
    EXPECT_EQ(KeyGroups(*s), groups);
    EXPECT_TRUE(UnderKey(flashtest::Flash(*s), kKey));

    // Done: the same key again is refused as any second change.
    auto third = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    EXPECT_EQ(third.exitCode, 52) << third.out;
    EXPECT_EQ(EfuseBurns(*s), 0u);
  }
}

// A power cut inside the rewrite of the settings sector: its journal
// restores the sector (still under the previous key) at the next run, and
// the same key completes the change from there without another burn.
TEST(FlashChangeKey, ACutInTheSettingsRewriteIsRestoredAndCompleted) {
  const Written& w = WrittenBoard();
  const uint64_t total = w.changePortAccesses;
  auto settingsAfter = [&](uint64_t cut) {
    auto s = OnWrittenBoard(powercut::WithPowerCut(BoardJson(), cut), w.flash);
    flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
    return flashtest::SectorOf(flashtest::Flash(*s), 1);
  };
  const std::vector<uint8_t> before = flashtest::SectorOf(w.flash, 1);
  const uint64_t erased = powercut::FirstReached(1, total, [&](uint64_t cut) { return settingsAfter(cut) != before; });
  ASSERT_LT(erased, total);

  auto s = OnWrittenBoard(powercut::WithPowerCut(BoardJson(), erased + 2000), w.flash);
  EXPECT_EQ(flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey}).exitCode, 137);
  ASSERT_FALSE(ChecksUnder(flashtest::SectorOf(flashtest::Flash(*s), 1), kDefaultPhrase)) << "half-written";
  s->Write("board.json", BoardJson());
  auto again = flashtest::RunFlash(*s, {"/changekey", "/NKEY", kKey});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_NE(again.out.find(" The settings sector was restored from settings-"), std::string::npos) << again.out;
  EXPECT_EQ(EfuseBurns(*s), 0u) << "no second burn";
  EXPECT_TRUE(UnderKey(flashtest::Flash(*s), kKey));
}

}  // namespace
