// The files the flash flow leaves in its working folder: a symbolic link at
// an output's name is replaced, never followed (while the configuration
// file's advance follows its link, as documented); the files holding
// credentials or keys are readable by their owner only; and the temporary
// files of a replacement that a cut run left behind are gone after the next
// run.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scenario/flash_harness.h"

namespace {

using flashtest::ImageRecipe;
using flashtest::RunFlash;
using testsupport::Scenario;

const char* const kConfig = "NODEID = 02 C0 DE 00 00 10\nUSERNAME = admin\nIP = 10.1.2.3\n";

// A revision-B board written once, its eFuse version stored.
struct WrittenBoard {
  WrittenBoard() : s(flashtest::Board("VXG7revB")) {
    std::vector<uint8_t> image = flashimage::Build(ImageRecipe('B', 17, 0));
    image[flashtest::kSector + 118] = 0xEC;  // version 1004
    image[flashtest::kSector + 119] = 0x03;
    s.WriteBytes("flash.bin", flashtest::PartContent(image));
    s.WriteBytes("G7SPI.bin", image);
    s.Write("G7SPI.cfg", kConfig);
  }
  Scenario s;
};

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

unsigned Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

TEST(FlashOutputFiles, ALinkAtAnOutputsNameIsReplacedNeverFollowed) {
  WrittenBoard b;
  const std::string victim = b.s.Write("victim", "not the program's");
  const std::vector<std::string> outputs = {"sccm.csv", "ETHBURN.SCD", "G7SPI.dmp", "xx.cer", "xx.tmp", "VDPG.cfg"};
  for (const std::string& name : outputs) ASSERT_EQ(symlink(victim.c_str(), b.s.dir().Path(name).c_str()), 0);
  // The configuration file is shared through its link: the advance follows it.
  ASSERT_EQ(mkdir(b.s.dir().Path("shared").c_str(), 0755), 0);
  b.s.Write("shared/G7SPI.cfg", kConfig);
  remove(b.s.dir().Path("G7SPI.cfg").c_str());
  ASSERT_EQ(symlink("shared/G7SPI.cfg", b.s.dir().Path("G7SPI.cfg").c_str()), 0);

  for (const std::vector<std::string>& args : {std::vector<std::string>{"/wr"}, {"/scd"}, {"/cert"}, {"/dump"}}) {
    auto r = RunFlash(b.s, args);
    ASSERT_EQ(r.exitCode, 0) << args[0] << r.out;
  }
  EXPECT_EQ(b.s.Read("victim"), "not the program's");
  for (const std::string& name : outputs) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsLink(b.s.dir().Path(name)));
  }
  EXPECT_NE(b.s.Read("sccm.csv").find(",02:C0:DE:00:00:10"), std::string::npos);
  EXPECT_NE(b.s.Read("ETHBURN.SCD").find("[VandrelLANInformation]\n"), std::string::npos);
  EXPECT_EQ(b.s.ReadBytes("G7SPI.dmp"), flashtest::Flash(b.s));
  EXPECT_FALSE(b.s.dir().Exists("xx.tmp")) << "the record file goes once its record is in the flash";
  EXPECT_TRUE(IsLink(b.s.dir().Path("G7SPI.cfg")));
  EXPECT_NE(b.s.Read("shared/G7SPI.cfg").find("00 00 11\n"), std::string::npos) << b.s.Read("shared/G7SPI.cfg");
}

TEST(FlashOutputFiles, TheDumpAndTheCapturedImagesAreTheOwnersOnly) {
  WrittenBoard b;
  const mode_t mask = umask(022);
  b.s.Write("G7SPI.dmp", "an older dump");
  chmod(b.s.dir().Path("G7SPI.dmp").c_str(), 0644);
  ASSERT_EQ(RunFlash(b.s, {"/dump"}).exitCode, 0);
  EXPECT_EQ(Mode(b.s.dir().Path("G7SPI.dmp")), 0600u);

  auto r = b.s.Run("ethburn", {"--capture", "clone"});
  umask(mask);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Mode(b.s.dir().Path("clone/flash.bin")), 0600u);
  if (b.s.dir().Exists("clone/efuse.bin")) {
    EXPECT_EQ(Mode(b.s.dir().Path("clone/efuse.bin")), 0600u);
  }
  // The report the SCCM server imports is no secret.
  ASSERT_EQ(RunFlash(b.s, {"/daship", "10.0.0.5"}).exitCode, 0);
  EXPECT_EQ(Mode(b.s.dir().Path("sccm.csv")), 0644u);
}

// A cut between a replacement's temporary file and its rename leaves the
// file behind; the next run in the folder removes it, unless a running
// process still holds it.
TEST(FlashOutputFiles, TemporaryFilesOfACutRunAreRemovedByTheNextRun) {
  WrittenBoard b;
  for (const char* left : {"G7SPI.cfg.new-Ab3dE9", "sccm.csv.new-x0Y1z2", "flash.bin.new-QQ12ab"})
    b.s.Write(left, "left by a cut");
  b.s.Write("held.new-aaaaaa", "a replacement under way");
  b.s.Write("notes.new-kept", "not a temporary name");
  const int held = open(b.s.dir().Path("held.new-aaaaaa").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  auto r = RunFlash(b.s, {"/verify"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const char* left : {"G7SPI.cfg.new-Ab3dE9", "sccm.csv.new-x0Y1z2", "flash.bin.new-QQ12ab"})
    EXPECT_FALSE(b.s.dir().Exists(left)) << left;
  EXPECT_TRUE(b.s.dir().Exists("held.new-aaaaaa"));
  EXPECT_TRUE(b.s.dir().Exists("notes.new-kept"));
  close(held);

  // Nothing of the program's own replacements stays either.
  ASSERT_EQ(RunFlash(b.s, {"/wr"}).exitCode, 0);
  for (const std::string& name : testsupport::ListDir(b.s.dir().path())) {
    if (name == "notes.new-kept" || name == "held.new-aaaaaa") continue;
    EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
  }
}

}  // namespace
