// The rules every configuration file of serial production follows, in the
// EEPROM (F3.cfg), eFuse (G8EF.cfg) and flash (G7SPI.cfg) writes alike: a
// line is read whole or refused, a NODEID line names exactly one board's
// address, and a file the advance could not keep as one (a FIFO, a hard link
// under a second name) is refused. Every refusal comes before the board is
// touched and leaves the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "scenario/eeprom_harness.h"
#include "scenario/efuse_harness.h"
#include "scenario/flash_harness.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunResult;
using testsupport::Scenario;

enum FlowKind { EEPROM_WRITE, EFUSE_WRITE, FLASH_WRITE };

// One write of serial production, and how it ends when it refuses.
struct Flow {
  const char* name;
  FlowKind kind;
  const char* cfg;         // its configuration file (a sample's)
  const char* sample;      // the sample's folder
  const char* part;        // the file the board saves its written part to
  unsigned nodeIdLine;     // the sample's NODEID line
  unsigned lineLimit;      // the longest line its reader takes
  int refusedLineStatus;   // a line refused (too long, a bad NODEID)
  int notOpenedStatus;     // a file that cannot be opened
  int notAdvancedStatus;   // a file the advance could not keep as one
};

const Flow kFlows[] = {
    {"EEPROM", EEPROM_WRITE, "F3.cfg", "f3", "eeprom.bin", 4, 159, 11, 11, 11},
    {"eFuse", EFUSE_WRITE, "G8EF.cfg", "g8ef", "efuse.bin", 6, 160, 3, 5, 5},
    // A flash file that cannot be opened marks no setting: 55.
    {"flash", FLASH_WRITE, "G7SPI.cfg", "g7b", "flash.bin", 3, 159, 3, 55, 1},
};

std::string Sample(const Flow& f) {
  return testsupport::ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + f.sample + "/" + f.cfg);
}

std::string BoardOf(const Flow& f) {
  switch (f.kind) {
    case EEPROM_WRITE: return eepromtest::Board("VXF3", "93c46");
    case EFUSE_WRITE: return efusetest::Board("VXG8");
    case FLASH_WRITE: return flashtest::Board("VXG7revB");
  }
  return "";
}

// A station of the flow's line: its board, the image a flash write needs,
// and the configuration file given.
struct Station {
  Station(const Flow& f, const std::string& cfg) : flow(f), s(BoardOf(f)) {
    if (f.kind == FLASH_WRITE) s.WriteBytes("G7SPI.bin", flashimage::Build(flashtest::ImageRecipe('B', 17, 0)));
    if (!cfg.empty()) s.Write(f.cfg, cfg);
  }
  RunResult Run() {
    switch (flow.kind) {
      case EEPROM_WRITE: return s.Run("f1burn", {"/eeprom", "/w"});
      case EFUSE_WRITE: return s.Run("g1burn", {"/efuse", "/w"});
      case FLASH_WRITE: return flashtest::RunFlash(s, {"/wr"});
    }
    return {};
  }
  // The board's part was never written (a written part is saved at exit).
  bool Untouched() const { return !s.dir().Exists(flow.part); }

  const Flow& flow;
  Scenario s;
};

// The sample with its NODEID line's values replaced.
std::string WithNodeId(const std::string& cfg, const std::string& values) {
  return std::regex_replace(cfg, std::regex("\nNODEID[^\n]*"), "\nNODEID  = " + values);
}

std::string LineError(const Flow& f, unsigned line, const std::string& what) {
  return "\n Error: line " + std::to_string(line) + " of " + f.cfg + ": " + what + ".\n";
}

void ExpectRefused(Station& st, const RunResult& r, int status, const std::string& message, const std::string& cfg) {
  EXPECT_EQ(r.exitCode, status) << r.out;
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_TRUE(st.Untouched()) << r.out;
  EXPECT_EQ(st.s.Read(st.flow.cfg), cfg);
}

// Colons, 0x prefixes, one-digit bytes, five or seven values: no reader
// guesses an address from them; and a multicast or all-ones address names no
// one board.
TEST(ConfigFileRules, ANodeIdLineNamesExactlyOneBoardsAddress) {
  struct Case {
    const char* values;
    const char* what;
  };
  const Case cases[] = {
      {"02:C0:DE:30:00:01", "the NODEID value \"02:C0:DE:30:00:01\" is not two hexadecimal digits"},
      {"0x02 C0 DE 30 00 01", "the NODEID value \"0x02\" is not two hexadecimal digits"},
      {"02 C0 DE 30 00 1", "the NODEID value \"1\" is not two hexadecimal digits"},
      {"02 C0 DE 30 00", "NODEID takes six values, the line holds 5"},
      {"02 C0 DE 30 00 01 02", "NODEID takes six values, the line holds more"},
      {"03 00 00 00 00 00", "NODEID 03 00 00 00 00 00 is a multicast address, which no board may carry"},
      {"FF FF FF FF FF FF", "NODEID FF FF FF FF FF FF is the broadcast address, which no board may carry"},
  };
  for (const Flow& f : kFlows) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.values);
      const std::string cfg = WithNodeId(Sample(f), c.values);
      Station st(f, cfg);
      ExpectRefused(st, st.Run(), f.refusedLineStatus, LineError(f, f.nodeIdLine, c.what), cfg);
    }
  }
}

// A line longer than the reader takes was read in pieces: the tail of a long
// comment read as a NODEID line of its own, and a NODEID line lost the
// values past the cut. Now the line is refused, by number.
TEST(ConfigFileRules, ALineLongerThanTheReaderTakesIsRefused) {
  for (const Flow& f : kFlows) {
    const std::string sample = Sample(f);
    const std::string pad(f.lineLimit, ' ');
    struct Case {
      const char* name;
      std::string cfg;
      unsigned line;
    };
    const Case cases[] = {
        {"a comment whose tail reads as a NODEID line", "; remark" + pad + "NODEID = 02 C0 DE 77 77 77\n" + sample, 1},
        {"NODEID values past the limit", WithNodeId(sample, pad + "02 C0 DE 30 00 01"), f.nodeIdLine},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      Station st(f, c.cfg);
      ExpectRefused(st, st.Run(), f.refusedLineStatus,
                    "\n Error: line " + std::to_string(c.line) + " of " + f.cfg + " is longer than " +
                        std::to_string(f.lineLimit) + " characters.\n",
                    c.cfg);
    }
  }
}

// The advance replaces the file by a rename: a second name of the same file
// (another station's folder) would keep the old NODEID and give it to the
// next board there. Such a file is refused; a symbolic link is the way to
// share one.
TEST(ConfigFileRules, AFileUnderASecondNameIsRefusedBeforeTheBoard) {
  for (const Flow& f : kFlows) {
    SCOPED_TRACE(f.name);
    const std::string cfg = Sample(f);
    Station st(f, cfg);
    const std::string other = st.s.dir().Path("station2");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(link(st.s.dir().Path(f.cfg).c_str(), (other + "/" + f.cfg).c_str()), 0);
    ExpectRefused(st, st.Run(), f.notAdvancedStatus,
                  std::string("\n Error: ") + f.cfg +
                      " is one file under 2 names (hard links): each advance replaces it, so the other names would "
                      "hand its identity out again.\n Let the stations share one path to it, or a symbolic link, "
                      "which is followed.\n",
                  cfg);
    struct stat both;
    ASSERT_EQ(stat((other + "/" + f.cfg).c_str(), &both), 0);
    EXPECT_EQ(both.st_nlink, 2u) << "still one file";
  }
}

// A FIFO in place of the file would hold the run for ever.
TEST(ConfigFileRules, AFileThatIsNotARegularFileIsNotOpened) {
  for (const Flow& f : kFlows) {
    SCOPED_TRACE(f.name);
    Station st(f, "");
    ASSERT_EQ(mkfifo(st.s.dir().Path(f.cfg).c_str(), 0644), 0);
    RunResult r = st.Run();
    EXPECT_EQ(r.exitCode, f.notOpenedStatus) << r.out;
    EXPECT_NE(r.out.find(std::string("\n\n\t Can't open ") + f.cfg + " !!\n " + f.cfg + " is not a regular file.\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(st.Untouched()) << r.out;
  }
}

// A line the flash reader does not know stopped it there: the settings after
// it, the NODEID among them, were never read, the board got the image's own
// node ID, and the file was advanced all the same.
TEST(ConfigFileRules, AnUnknownKeywordInTheFlashFileStopsTheWrite) {
  const Flow& f = kFlows[FLASH_WRITE];
  const std::string cfg = std::regex_replace(Sample(f), std::regex("\nNODEID"), "\nVLAN       = 5\nNODEID");
  Station st(f, cfg);
  ExpectRefused(st, st.Run(), 50,
                "\n Unknown keyword VLAN       \n It stands on line 3 of G7SPI.cfg.\n The board was not programmed.\n",
                cfg);
  EXPECT_FALSE(st.s.dir().Exists("sccm.csv"));
}

}  // namespace
