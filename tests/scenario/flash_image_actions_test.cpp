// The flash actions that work on the image file or on single sectors, on a
// simulated G7 board: /verify, /updatefw, /dump, /rd, /er, and the frame's
// refusals (unknown part, missing or oversized image).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scenario/flash_harness.h"

namespace {

using flashtest::Flash;
using flashtest::ImageRecipe;
using flashtest::kSector;
using flashtest::PartContent;
using flashtest::RunFlash;
using flashtest::SectorOf;
using testsupport::Scenario;


// A revision-B board whose flash holds the image that G7SPI.bin also holds.
struct WrittenBoard {
  // The image has 18 whole sectors and 100 bytes, 73828 in all, so sector 18 is only partly
  // covered. The rest of the part is erased.
  explicit WrittenBoard(const std::string& jedec = flashtest::kW25X80, const std::string& flashKeys = "")
      : s(flashtest::Board("VXG7revB", jedec, flashKeys)), image(flashimage::Build(ImageRecipe('B', 18, 100))) {
    s.WriteBytes("G7SPI.bin", image);
    s.WriteBytes("flash.bin", PartContent(image));
  }
  // Inverts the byte and keeps only the bits set in value. With 0xFF the result differs from the
  // old byte whatever it was, but a second call at the same place would restore it.
  void Poke(size_t at, uint8_t value) {
    std::vector<uint8_t> flash = Flash(s);
    flash[at] = static_cast<uint8_t>(~flash[at] & value);
    s.WriteBytes("flash.bin", flash);
  }
  Scenario s;
  std::vector<uint8_t> image;
};

TEST(FlashVerify, ComparesSectorZeroAndTheFirmwareOnly) {
  WrittenBoard b;
  auto r = RunFlash(b.s, {"/verify"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The image spans 19 sectors, counting the partial one: 1/19 and 2/19 rounded down to whole
  // percents give 5 and 10.
  EXPECT_NE(r.out.find(" / Proceeding..... 5.0%\r - Proceeding.....10.0%\r"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" / Proceeding.....100.0%\r Flash verify ok!         \n"), std::string::npos) << r.out;

  b.Poke(5 * kSector + 9, 0xFF);  // a configuration sector is the board's own
  EXPECT_EQ(RunFlash(b.s, {"/verify"}).exitCode, 0);

  // The change in sector 5 is still there, so a report that names sector 16 also shows that the
  // earlier one was passed over.
  b.Poke(16 * kSector + 7, 0xFF);
  r = RunFlash(b.s, {"/verify"});
  EXPECT_EQ(r.exitCode, 21);
  EXPECT_NE(r.out.find(" Verify flash sector 16 offset 7 failed!\n"), std::string::npos) << r.out;
}

TEST(FlashVerify, ComparesOnlyTheImageBytesOfTheLastPartialSector) {
  WrittenBoard b;
  // The image covers offsets 0 to 99 of sector 18, so offset 100 is the first byte that must not
  // matter.
  b.Poke(18 * kSector + 100, 0xFF);  // beyond the image: not compared
  EXPECT_EQ(RunFlash(b.s, {"/verify"}).exitCode, 0);
  b.Poke(18 * kSector + 3, 0xFF);
  auto r = RunFlash(b.s, {"/verify"});
  EXPECT_EQ(r.exitCode, 21);
  EXPECT_NE(r.out.find(" Verify flash sector 18 offset 3 failed !\n"), std::string::npos) << r.out;
}

TEST(FlashUpdate, ReplacesTheFirmwareAndKeepsTheConfigurationButTheVersion) {
  WrittenBoard b;
  std::vector<uint8_t> before = Flash(b.s);
  // A step of 97 is far smaller than a sector, so each of the sectors 2 to 15 gets dozens of these
  // bytes and an overwritten one would show.
  for (size_t i = 2 * kSector; i < 16 * kSector; i += 97) before[i] = static_cast<uint8_t>(i);  // the board's own
  b.s.WriteBytes("flash.bin", before);
  // The new image differs in filler, version, build date and length, so leftovers of the old
  // firmware can be told from the new.
  flashimage::Recipe next = ImageRecipe('B', 18, 300, 7);
  next.version[0] = 2;
  next.buildDate = 20270101;
  std::vector<uint8_t> image = flashimage::Build(next);
  b.s.WriteBytes("G7SPI.bin", image);

  auto r = RunFlash(b.s, {"/updatefw"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(" Update flash ok!         \n"), std::string::npos);
  std::vector<uint8_t> after = Flash(b.s);
  EXPECT_EQ(SectorOf(after, 0), SectorOf(before, 0));
  std::vector<uint8_t> settings = SectorOf(before, 1);
  // Bytes 120 to 139 are the only part of the settings sector taken from the new image; the
  // expected sector is the old one with these 20 bytes replaced.
  std::copy(image.begin() + kSector + 120, image.begin() + kSector + 140, settings.begin() + 120);
  EXPECT_EQ(SectorOf(after, 1), settings);
  for (size_t i = 2; i < 16; ++i) EXPECT_EQ(SectorOf(after, i), SectorOf(before, i)) << "sector " << i;
  for (size_t i = 16; i < 18; ++i) EXPECT_EQ(SectorOf(after, i), SectorOf(image, i)) << "sector " << i;
  // The image ends 300 bytes into sector 18, and the update fills the rest of that sector with
  // zeros, not with the erased value 0xFF.
  std::vector<uint8_t> last(kSector, 0x00);
  std::copy(image.begin() + 18 * kSector, image.end(), last.begin());
  EXPECT_EQ(SectorOf(after, 18), last);
}

struct SignatureCase {
  const char* name;
  char revision;
  // An empty list leaves the start of the sector erased.
  std::vector<uint8_t> sector0;  // first bytes of the flash's sector 0
  int exitCode;
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class FlashUpdateSignature : public testing::TestWithParam<SignatureCase> {};

// The flash holds a complete image except for its first eight bytes, so the outcome depends on
// what the case puts there.
TEST_P(FlashUpdateSignature, NeedsTheImageSignatureOrTheWriteMarker) {
  const SignatureCase& c = GetParam();
  Scenario s(flashtest::Board(flashtest::Model(c.revision)));
  std::vector<uint8_t> image = flashimage::Build(ImageRecipe(c.revision, 17, 0));
  std::vector<uint8_t> flash = PartContent(image);
  // Clears as many bytes as the longest signature in the table. Otherwise a short case would keep
  // part of the image's own start and could pass because of it.
  std::fill(flash.begin(), flash.begin() + 8, 0xFF);
  std::copy(c.sector0.begin(), c.sector0.end(), flash.begin());
  s.WriteBytes("flash.bin", flash);
  s.WriteBytes(c.revision == 'A' || c.revision == 'B' ? "G7SPI.bin" : c.revision == 'E' ? "G7SPIB.bin" : "G7SPIC.bin",
               image);
  auto r = RunFlash(s, {"/updatefw"});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
  if (c.exitCode == 17) {
    EXPECT_NE(r.out.find(" Flash configuration is empty. Please use /wr option to write flash! \n"),
              std::string::npos);
  }
}

// Acceptance depends on the revision. The marker G7UF is enough for B but not for A, and the
// signature with LDV that F accepts is refused on A, which needs its own eight bytes. A refusal
// ends with exit code 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashUpdateSignature,
    testing::Values(SignatureCase{"RevBErased", 'B', {}, 17},
                    SignatureCase{"RevBMarker", 'B', {'G', '7', 'U', 'F'}, 0},
                    SignatureCase{"RevFSigned", 'F', {0x00, 'L', 'D', 'V'}, 0},
                    SignatureCase{"RevARevBSignature", 'A', {0x00, 'L', 'D', 'V'}, 17},
                    SignatureCase{"RevAMarker", 'A', {'G', '7', 'U', 'F'}, 17},
                    SignatureCase{"RevASigned", 'A', {0x01, 0x81, 0x08, 0x3C, 0x09, 0xF8, 0x00, 0x01}, 0}),
    [](const testing::TestParamInfo<SignatureCase>& info) { return std::string(info.param.name); });

TEST(FlashUpdate, AShortImageLeavesTheConfigurationSectors) {
  WrittenBoard b;
  std::vector<uint8_t> before = Flash(b.s);
  // This image is 4196 bytes long. It ends before the version bytes, which start at 4096 + 120 =
  // 4216, and long before the firmware in sector 16, so the update succeeds without changing a
  // byte.
  b.s.WriteBytes("G7SPI.bin", flashimage::Build(ImageRecipe('B', 1, 100, 9)));
  auto r = RunFlash(b.s, {"/updatefw"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Flash(b.s), before);
}

TEST(FlashUpdate, AfterAnInterruptedWriteRestoresSectorZero) {
  Scenario s(flashtest::Board("VXG7revB"));
  std::vector<uint8_t> image = flashimage::Build(ImageRecipe('B', 17, 0));
  std::vector<uint8_t> flash = PartContent(image);
  // With the marker at its start, sector 0 is written again from the image, whereas an update of a
  // normally signed flash keeps the sector it finds.
  std::copy_n("G7UF", 4, flash.begin());
  s.WriteBytes("flash.bin", flash);
  s.WriteBytes("G7SPI.bin", image);
  ASSERT_EQ(RunFlash(s, {"/updatefw"}).exitCode, 0);
  EXPECT_EQ(SectorOf(Flash(s), 0), SectorOf(image, 0));
}

TEST(FlashDump, SavesEverySectorOfThePart) {
  Scenario s(flashtest::Board("VXG7revB", flashtest::kAT25F512));
  std::vector<uint8_t> content(16 * kSector);
  // The term i * 7 repeats every 256 bytes and would make all sectors alike. Adding the sector
  // number makes them differ, so a repeated or swapped sector in the dump is noticed.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  s.WriteBytes("flash.bin", content);
  auto r = RunFlash(s, {"/dump"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(s.ReadBytes("G7SPI.dmp"), content);
  // The part has 16 sectors, so the first steps are 6.25 and 12.5 percent, printed rounded down.
  EXPECT_NE(r.out.find(" / Proceeding..... 6.0% \r - Proceeding.....12.0% \r"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Proceeding.....100.0% \r Dump flash ok!               \n"), std::string::npos);
}

// A known maker with a device code not in the list (a 128 KB part): its size
// is not known, so no action guesses it; neither the part nor a file of the
// folder is touched.
TEST(FlashFrame, RefusesAPartOfUnknownSizeBeforeAnyWriteOrFile) {
  Scenario s(flashtest::Board("VXG7revB", "EF 30 11"));
  std::vector<uint8_t> content(32 * kSector);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
  s.WriteBytes("flash.bin", content);
  s.WriteBytes("G7SPI.bin", flashimage::Build(ImageRecipe('B', 64, 0)));
  const std::string cfg = "NODEID = 02 C0 DE 00 00 10\nUSERNAME = admin\n";
  s.Write("G7SPI.cfg", cfg);
  s.Write("G7SPI.dmp", "the previous dump");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/wr"}, {"/dump"}, {"/updatefw"}, {"/er", "3"}, {"/rd", "1"}, {"/daship", "10.0.0.5"}}) {
    SCOPED_TRACE(args[0]);
    auto r = RunFlash(s, args);
    EXPECT_EQ(r.exitCode, 23) << r.out;
    EXPECT_NE(r.out.find("Unknown Device\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" The size of this flash part is not known.\n\n PG Flash is Failed!!!"), std::string::npos);
    EXPECT_EQ(Flash(s), content);
    EXPECT_EQ(s.Read("G7SPI.cfg"), cfg);
    EXPECT_EQ(s.Read("G7SPI.dmp"), "the previous dump");
    EXPECT_FALSE(s.dir().Exists("sccm.csv"));
  }
}

TEST(FlashSectorActions, ReadPrintsSixteenPagesAsLinesOfSixteenBytes) {
  Scenario s(flashtest::Board("VXG7revB", flashtest::kAT25F512));
  std::vector<uint8_t> content(16 * kSector, 0xFF);
  for (size_t i = 0; i < kSector; ++i) content[2 * kSector + i] = static_cast<uint8_t>(i);
  s.WriteBytes("flash.bin", content);
  auto r = RunFlash(s, {"/rd", "2"});
  EXPECT_EQ(r.exitCode, 0);
  std::string expected;
  for (size_t i = 0; i < kSector; ++i) {
    char b[4];
    snprintf(b, sizeof b, "%02x ", static_cast<unsigned>(i & 0xFF));
    expected += b;
    if (i % 16 == 15) expected += "\n";
  }
  EXPECT_NE(r.out.find("\n" + expected), std::string::npos) << r.out;

  // The last sector is 15: 16 would wrap around to sector 0.
  r = RunFlash(s, {"/rd", "16"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.out.find(" Sector out of range !\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ff ff ff "), std::string::npos) << r.out;
}

TEST(FlashSectorActions, EraseChecksTheSectorAgainstTheIdentifiedPartAndLiftsItsProtection) {
  Scenario s(flashtest::Board("VXG7revB", flashtest::kAT25F512));
  // The fill differs from 0xFF, so erased bytes stand out.
  std::vector<uint8_t> content(16 * kSector, 0x5A);
  s.WriteBytes("flash.bin", content);

  // Sectors count from 0, so 16 is the first number outside this 64 KB part. The refusal must
  // leave the flash untouched.
  auto r = RunFlash(s, {"/er", "16"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.out.find(" Sector out of range !\n"), std::string::npos) << r.out;
  EXPECT_EQ(Flash(s), content);

  r = RunFlash(s, {"/er", "15"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(" Sector 15 erase ok! \n"), std::string::npos) << r.out;
  // Only the last sector may change; comparing the whole content also catches an erase that
  // reaches too far.
  std::fill(content.begin() + 15 * kSector, content.end(), 0xFF);
  EXPECT_EQ(Flash(s), content);
}

TEST(FlashSectorActions, AnEraseThatNeverFinishesFails) {
  // The extra key keeps the simulated flash busy, so the wait for the erase has to give up and
  // report failure instead of hanging.
  Scenario s(flashtest::Board("VXG7revB", flashtest::kW25X80, R"("busy_stuck": true)"));
  auto r = RunFlash(s, {"/er", "3"});
  EXPECT_EQ(r.exitCode, 23);
  EXPECT_NE(r.out.find(" Sector 3 erase failed! \n"), std::string::npos) << r.out;
}

TEST(FlashFrame, RefusesAnUnknownPart) {
  // There is no image file either, yet the exit code is 23 and not the 5 of a missing image: the
  // part is identified before the file matters.
  Scenario s(flashtest::Board("VXG7revB", "12 40 14"));
  auto r = RunFlash(s, {"/verify"});
  EXPECT_EQ(r.exitCode, 23);
  EXPECT_NE(r.out.find("Unknown Manufacturer\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n PG Flash is Failed!!!"), std::string::npos) << r.out;
}

TEST(FlashFrame, RefusesAMissingImageAndOneLargerThanThePart) {
  Scenario s(flashtest::Board("VXG7revE", flashtest::kAT25F512));
  auto r = RunFlash(s, {"/verify"});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_NE(r.out.find(" Flash file G7SPIB.bin open error! \n"), std::string::npos) << r.out;

  // Sixteen sectors and one byte make 65537 bytes, one more than the part holds. Both refusals end
  // with exit code 5, so only the message tells them apart.
  s.WriteBytes("G7SPIB.bin", flashimage::Build(ImageRecipe('E', 16, 1)));
  r = RunFlash(s, {"/verify"});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_NE(r.out.find(" Flash file G7SPIB.bin is larger than the flash! \n"), std::string::npos) << r.out;
}

}  // namespace
