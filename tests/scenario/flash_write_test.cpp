// /wr on simulated G7 boards of each revision: the image with the
// configured settings, the credential block in the revision's form, the SCCM
// entry, the configuration file advanced, and the management firmware up
// afterwards; the options that keep the board's own node ID or addresses;
// the refusals that leave the flash untouched; a flash that stays busy; a
// power cut in the middle of a write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/flash_harness.h"
#include "sim/controller_parts.h"
#include "sim/mgmt_cpu.h"

namespace {

using flashtest::DecryptCredentials;
using flashtest::Flash;
using flashtest::ImageRecipe;
using flashtest::ImageName;
using flashtest::InetChecksum;
using flashtest::KeyFromText;
using flashtest::kSector;
using flashtest::SectorOf;
using testsupport::Scenario;

const ULONG kAllFamilies = 0x10;
// The system firmware leaves the management function off, so the tool
// switches it on and restarts the management CPU when it hands the flash back.
const char* const kDashOff = R"("mgmt": {"running": false})";

const char* const kConfig =
    "; settings for the management firmware\n"
    "NODEID     = 02 11 22 33 44 55\n"
    "USERNAME   = operator\n"
    "PASSWORD   = 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n"
    "ROLE       = 03\n"
    "IP         = 10.1.2.3\n"
    "DHCPIPV4   = ON\n"
    "HOSTNAME   = station\n"
    "HN_SUFFIX  = ON\n";


// The credential block decrypted with the firmware's default keys of the
// revision (revision A stores it plain).
std::vector<uint8_t> PlainCredentials(char revision, const std::vector<uint8_t>& settings) {
  if (revision == 'A') return std::vector<uint8_t>(settings.begin(), settings.begin() + 64);
  if (revision == 'F') return DecryptCredentials(settings, KeyFromText("Hq4v!Tmw82&pLxe95z").data(), "k7Pq2Lm9Xw4Rz6Tb");
  return DecryptCredentials(settings, reinterpret_cast<const uint8_t*>("Yb3%Kd7!Jf2&Nh5#"), "MJ4TQX8WBZ2LPV6R");
}

// Reads a fixed field of n bytes and cuts it at the first NUL; a field filled to its last byte has
// none, and then all n characters are returned. The field must lie inside the vector, since
// nothing checks the bounds.
std::string Text(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
  std::string t(reinterpret_cast<const char*>(bytes.data() + at), n);
  return t.substr(0, t.find('\0'));
}

class FlashWrite : public testing::TestWithParam<char> {};

TEST_P(FlashWrite, WritesTheImageWithTheConfiguredSettings) {
  const char rev = GetParam();
  Scenario s(flashtest::Board(flashtest::Model(rev), flashtest::kW25X80, "", kDashOff));
  std::vector<uint8_t> image = flashimage::Build(ImageRecipe(rev, 17, 200));
  s.WriteBytes(ImageName(rev), image);
  s.Write("G7SPI.cfg", kConfig);
  eepromtest::InProcess board(s);

  auto r = board.Run(kAllFamilies, {"/flash", "/wr"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("The efuse configuration version is unknown. \n"
                       "Please use ETHBURN /efuse command to program efuse!\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(" Proceeding.....100.0%\r Flash program ok!         \n"), std::string::npos) << r.out;
  EXPECT_EQ(board.parts().mgmt()->state(), sim::MgmtCpu::State::kRunning) << "the firmware comes up";

  std::vector<uint8_t> flash = Flash(s);
  EXPECT_EQ(SectorOf(flash, 0), SectorOf(image, 0)) << "the real first bytes, no marker";
  std::vector<uint8_t> settings = SectorOf(flash, 1);
  std::vector<uint8_t> expected = SectorOf(image, 1);
  const uint8_t node[] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  const uint8_t ip[] = {10, 1, 2, 3};
  std::copy(std::begin(node), std::end(node), expected.begin() + 112);
  std::copy(std::begin(ip), std::end(ip), expected.begin() + 64);
  expected[88] |= 0x04;
  std::fill(expected.begin() + 96, expected.begin() + 100, 0x00);
  std::fill(expected.begin() + 224, expected.begin() + 240, 0x00);
  memcpy(expected.data() + 224, "station334455", 13);
  EXPECT_EQ(std::vector<uint8_t>(settings.begin() + 64, settings.end()),
            std::vector<uint8_t>(expected.begin() + 64, expected.end()))
      << "settings at their offsets, version and the rest of the image kept";

  std::vector<uint8_t> cred = PlainCredentials(rev, settings);
  EXPECT_EQ(Text(cred, 0, 16), "operator");
  EXPECT_EQ(std::vector<uint8_t>(cred.begin() + 16, cred.begin() + 32),
            std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  if (rev == 'A') {
    EXPECT_EQ(cred[32], 0x03) << "stored as given";
    EXPECT_EQ(std::vector<uint8_t>(cred.begin() + 34, cred.begin() + 36),
              std::vector<uint8_t>(image.begin() + kSector + 34, image.begin() + kSector + 36))
        << "no checksum written";
  } else {
    EXPECT_EQ(cred[32], 0x7F);
    EXPECT_EQ(cred[34] | (cred[35] << 8), InetChecksum(cred.data(), 34));
  }
  for (size_t i = 2; i < 17; ++i) EXPECT_EQ(SectorOf(flash, i), SectorOf(image, i)) << "sector " << i;
  std::vector<uint8_t> last(kSector, 0x00);
  std::copy(image.begin() + 17 * kSector, image.end(), last.begin());
  EXPECT_EQ(SectorOf(flash, 17), last);

  EXPECT_NE(s.Read("G7SPI.cfg").find("NODEID     = 02 11 22 33 44 56\n"), std::string::npos) << s.Read("G7SPI.cfg");
  std::string sccm = s.Read("sccm.csv");
  EXPECT_EQ(sccm.substr(0, 14), "station334455,") << sccm;
  EXPECT_EQ(sccm.substr(sccm.size() - 18), ",02:11:22:33:44:55") << sccm;

  auto v = board.Run(kAllFamilies, {"/flash", "/verify"});
  EXPECT_EQ(v.exitCode, 0) << v.out;
  // The next board gets the next address.
  ASSERT_EQ(board.Run(kAllFamilies, {"/flash", "/wr"}).exitCode, 0);
  EXPECT_EQ(SectorOf(Flash(s), 1)[117], 0x56);
  EXPECT_NE(s.Read("G7SPI.cfg").find("NODEID     = 02 11 22 33 44 57\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Revisions, FlashWrite, testing::Values('A', 'B', 'E', 'F'),
                         [](const testing::TestParamInfo<char>& info) { return std::string("Rev") + info.param; });

// A board already written, whose own node ID and addresses differ from the
// configuration's.
struct WrittenBoard {
  WrittenBoard() : s(flashtest::Board("VXG7revB")), image(flashimage::Build(ImageRecipe('B', 17, 0))) {
    // The flash is filled directly, without running the tool, so the configuration file still has
    // its first node ID and the board's own values are known exactly.
    std::vector<uint8_t> flash = flashtest::PartContent(image);
    const uint8_t own[] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    std::copy(std::begin(own), std::end(own), flash.begin() + kSector + 112);
    const uint8_t ownIp[] = {172, 16, 0, 9};
    std::copy(std::begin(ownIp), std::end(ownIp), flash.begin() + kSector + 64);
    // The 0x04 bit is also what DHCPIPV4 = ON sets, so it could not show by itself whether the
    // byte was kept. The 0x77 next to it is the value that gives a lost byte away.
    flash[kSector + 88] = 0x04;
    flash[kSector + 89] = 0x77;
    s.WriteBytes("flash.bin", flash);
    s.WriteBytes("G7SPI.bin", image);
    s.Write("G7SPI.cfg", kConfig);
  }
  Scenario s;
  std::vector<uint8_t> image;
};

TEST(FlashWriteOptions, NoDashMacKeepsTheBoardsNodeIdAndTheFile) {
  WrittenBoard b;
  auto r = flashtest::RunFlash(b.s, {"/wr", "/NODASHMAC"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> settings = SectorOf(Flash(b.s), 1);
  EXPECT_EQ(std::vector<uint8_t>(settings.begin() + 112, settings.begin() + 118),
            std::vector<uint8_t>({0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
  // The suffix has to follow the node ID the board really keeps. Taken from the configuration it
  // would read "station334455" and name an ID this board does not have.
  EXPECT_EQ(Text(settings, 224, 16), "stationCCDDEE") << "dual IP mode: the suffix of the board's node ID";
  EXPECT_EQ(settings[64], 10) << "the configured IP address";
  // The configured node ID was not given to any board, so the file must not move past it; the next
  // normal write still uses it.
  EXPECT_EQ(b.s.Read("G7SPI.cfg"), kConfig);
}

TEST(FlashWriteOptions, NoDashIpKeepsTheBoardsAddressAndDhcpBytes) {
  WrittenBoard b;
  auto r = flashtest::RunFlash(b.s, {"/wr", "/NODASHIP"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> settings = SectorOf(Flash(b.s), 1);
  EXPECT_EQ(std::vector<uint8_t>(settings.begin() + 64, settings.begin() + 68), std::vector<uint8_t>({172, 16, 0, 9}));
  EXPECT_EQ(settings[88], 0x04);
  EXPECT_EQ(settings[89], 0x77);
  EXPECT_EQ(settings[117], 0x55) << "the configured node ID";
  // Keeping the address does not affect the identity: the configured node ID went onto this board,
  // so the file advances from 55 to 56.
  EXPECT_NE(b.s.Read("G7SPI.cfg").find("44 56\n"), std::string::npos);
}

struct RefusalCase {
  const char* name;
  const char* config;
  unsigned sectors;
  unsigned remainder;
  int exitCode;
  const char* message;
};

// GoogleTest finds this overload by argument lookup, so it must stay in the namespace of
// RefusalCase. It puts the case name into failure messages instead of a dump of the struct's
// bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class FlashWriteRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(FlashWriteRefusal, LeavesTheFlashAndTheFileUntouched) {
  const RefusalCase& c = GetParam();
  WrittenBoard b;
  // Replaces the usable configuration and image that WrittenBoard put in place. The flash keeps
  // its valid content, so the comparison below can detect an erase as well as a write.
  b.s.Write("G7SPI.cfg", c.config);
  b.s.WriteBytes("G7SPI.bin", flashimage::Build(ImageRecipe('B', c.sectors, c.remainder)));
  std::vector<uint8_t> before = Flash(b.s);
  auto r = flashtest::RunFlash(b.s, {"/wr"});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
  EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  EXPECT_EQ(Flash(b.s), before);
  EXPECT_EQ(b.s.Read("G7SPI.cfg"), c.config);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlashWriteRefusal,
    testing::Values(RefusalCase{"NoMarkedItem", "HN_SUFFIX = ON\nBIOSVENDOR = AMI\n", 17, 0, 55, ""},
                    RefusalCase{"NoMarkedItemBeforeAnUnknownKeyword", "COLOUR = blue\nIP = 1.2.3.4\n", 17, 0, 50,
                                "\n Unknown keyword COLOUR \n It stands on line 1 of G7SPI.cfg.\n The board was not "
                                "programmed.\n"},
                    RefusalCase{"OneSectorAndABit", "IP = 1.2.3.4\n", 1, 100, 5,
                                " Flash file G7SPI.bin is too short: it must hold sectors 0 and 1! \n"},
                    RefusalCase{"NoWholeSector", "IP = 1.2.3.4\n", 0, 3000, 5, " is too short"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// An image the board's firmware would not find (another revision's, or
// not an image at all) is refused before anything is written or used up,
// by the full write and the firmware update alike.
TEST(FlashImageRefusal, AnImageWithoutTheBoardsSignatureLeavesFlashAndFile) {
  std::vector<uint8_t> random(18 * kSector);
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const struct {
    const char* name;
    std::vector<uint8_t> image;
  } images[] = {{"revision A's image", flashimage::Build(ImageRecipe('A', 17, 0))}, {"random bytes", random}};
  for (const auto& image : images) {
    for (const char* action : {"/wr", "/updatefw"}) {
      SCOPED_TRACE(std::string(image.name) + " with " + action);
      WrittenBoard b;
      b.s.WriteBytes("G7SPI.bin", image.image);
      std::vector<uint8_t> before = Flash(b.s);
      auto r = flashtest::RunFlash(b.s, {action});
      EXPECT_EQ(r.exitCode, 5) << r.out;
      EXPECT_NE(r.out.find(" Flash file G7SPI.bin does not carry the image signature of this board! \n"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(Flash(b.s), before);
      EXPECT_EQ(b.s.Read("G7SPI.cfg"), kConfig) << "no node ID used up";
      EXPECT_FALSE(b.s.dir().Exists("sccm.csv"));
    }
  }
}

// The options that keep the board's node ID or addresses need a board that
// has them: an erased settings sector would give it all-ones addresses.
TEST(FlashWriteOptions, KeepingTheSettingsOfABlankFlashIsRefused) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/wr", "/NODASHMAC", "/NODASHIP"},
                                               {"/wr", "/NODASHIP"}, {"/wr", "/NODASHMAC"}}) {
    SCOPED_TRACE(args.back());
    Scenario s(flashtest::Board("VXG7revB"));
    s.WriteBytes("G7SPI.bin", flashimage::Build(ImageRecipe('B', 17, 0)));
    s.Write("G7SPI.cfg", kConfig);
    auto r = flashtest::RunFlash(s, args);
    EXPECT_EQ(r.exitCode, 17) << r.out;
    EXPECT_NE(r.out.find(" The flash holds no settings to keep: write the board without /NODASHMAC and /NODASHIP! \n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(s.dir().Exists("flash.bin")) << "the blank flash is not written";
    EXPECT_EQ(s.Read("G7SPI.cfg"), kConfig);
  }
}

// The SCCM entry is the line's record of the board: a run that cannot write
// it programs the board, advances the file, and still fails.
TEST(FlashWriteFaults, AnSccmEntryThatCannotBeWrittenFailsTheRunOfAProgrammedBoard) {
  WrittenBoard b;
  ASSERT_EQ(mkdir(b.s.dir().Path("sccm.csv").c_str(), 0755), 0);
  b.s.Write("board.json", flashtest::Board("VXG7revB", flashtest::kW25X80, "", kDashOff));
  {
    eepromtest::InProcess board(b.s);
    auto r = board.Run(kAllFamilies, {"/flash", "/wr"});
    EXPECT_EQ(r.exitCode, 5) << r.out;
    EXPECT_NE(r.out.find(" Flash file sccm.csv open error! \n The board is programmed, but sccm.csv was not written!\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Flash program ok!"), std::string::npos) << r.out;
    EXPECT_EQ(board.parts().mgmt()->state(), sim::MgmtCpu::State::kRunning) << "the flash is handed back";
  }
  EXPECT_EQ(SectorOf(Flash(b.s), 1)[117], 0x55) << "the board holds the file's node ID";
  EXPECT_NE(b.s.Read("G7SPI.cfg").find("44 56\n"), std::string::npos) << "and the file names the next";

  auto r = flashtest::RunFlash(b.s, {"/daship", "10.0.0.5"});
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_NE(r.out.find(" The settings are written, but sccm.csv was not written!\n"), std::string::npos) << r.out;
  EXPECT_EQ(SectorOf(Flash(b.s), 1)[64], 10);
}

TEST(FlashWriteFaults, AConfigurationFileThatCannotBeAdvancedStopsTheWriteFirst) {
  WrittenBoard b;
  std::vector<uint8_t> before = Flash(b.s);
  ASSERT_EQ(chmod(b.s.dir().Path("G7SPI.cfg").c_str(), 0444), 0);
  auto r = flashtest::RunFlash(b.s, {"/wr"});
  // A user other than root cannot even open it for reading and updating, so
  // no item is read (55); root reads it and the advance refuses (1).
  EXPECT_EQ(r.exitCode, geteuid() == 0 ? 1 : 55) << r.out;
  if (geteuid() == 0) {
    EXPECT_NE(r.out.find("\n Error: the configuration file G7SPI.cfg cannot be advanced to the next identity ("),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(Flash(b.s), before) << "no board gets the identity the file keeps";
  EXPECT_EQ(b.s.Read("G7SPI.cfg"), kConfig);
}

TEST(FlashWriteFaults, AFlashThatStaysBusyFails) {
  // The part never reports the end of an operation, so the tool must give up by itself and return
  // an error instead of waiting for ever.
  Scenario s(flashtest::Board("VXG7revB", flashtest::kW25X80, R"("busy_stuck": true)"));
  s.WriteBytes("G7SPI.bin", flashimage::Build(ImageRecipe('B', 17, 0)));
  s.Write("G7SPI.cfg", kConfig);
  auto r = flashtest::RunFlash(s, {"/wr"});
  EXPECT_EQ(r.exitCode, 23);
  EXPECT_NE(r.out.find(" Program flash failed !\n"), std::string::npos) << r.out;
}

TEST(FlashWriteFaults, APowerCutMidWriteSkipsTheIdentityAndASecondWriteBringsTheBoardUp) {
  std::vector<uint8_t> image = flashimage::Build(ImageRecipe('B', 17, 0));
  // How many port accesses a whole write takes.
  uint64_t accesses = 0;
  {
    Scenario whole(flashtest::Board("VXG7revB"));
    whole.WriteBytes("G7SPI.bin", image);
    whole.Write("G7SPI.cfg", kConfig);
    ASSERT_EQ(flashtest::RunFlash(whole, {"/wr"}).exitCode, 0);
    // Reads and writes of ports are added up because the cut is placed by the number of accesses.
    // The count comes from the same kind of board with the same image and configuration, so half
    // of it falls inside the write.
    accesses = eepromtest::Stat(whole, "port_reads") + eepromtest::Stat(whole, "port_writes");
  }
  // Board returns a JSON object, so its opening brace is dropped and a new one with the cut as
  // first key is put in front: {"power_cut_after": N, and then the board's own keys.
  Scenario s(R"({"power_cut_after": )" + std::to_string(accesses / 2) + ", " +
             flashtest::Board("VXG7revB").substr(1));
  s.WriteBytes("G7SPI.bin", image);
  s.Write("G7SPI.cfg", kConfig);
  auto cut = flashtest::RunFlash(s, {"/wr"});
  EXPECT_NE(cut.exitCode, 0);
  std::vector<uint8_t> flash = Flash(s);
  // The image's real first bytes are written last; until then the sector starts with this marker,
  // so a half written flash cannot pass for a complete one.
  EXPECT_EQ(std::string(flash.begin(), flash.begin() + 4), "G7UF") << "not a valid image yet";
  EXPECT_NE(s.Read("G7SPI.cfg").find("44 56\n"), std::string::npos) << "the file is already past the identity";

  // The new board file has no power cut, and the management function starts off. The flash and the
  // advanced configuration file stay as the cut run left them.
  s.Write("board.json", flashtest::Board("VXG7revB", flashtest::kW25X80, "", kDashOff));
  eepromtest::InProcess board(s);
  auto again = board.Run(kAllFamilies, {"/flash", "/wr"});
  ASSERT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(board.parts().mgmt()->state(), sim::MgmtCpu::State::kRunning);
  EXPECT_EQ(SectorOf(Flash(s), 1)[117], 0x56) << "the identity of the cut run is skipped, never reused";
}

}  // namespace
