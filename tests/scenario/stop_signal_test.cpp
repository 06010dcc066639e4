// A stop signal in the middle of a write: the step under way finishes, the
// rest is left undone, the run ends with the flow's failure status, and
// every part and file is consistent. The simulated board delivers the
// signal at a chosen port access (machine-file key signal_after).
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "efuse/efuse_writers.h"
#include "hw/flash_ownership.h"
#include "hw/flash_sectors.h"
#include "hw/spi_flash.h"
#include "platform/platform.h"
#include "support/board_adapter.h"
#include "support/scenario.h"

namespace {

using testsupport::Scenario;

std::string Example(const std::string& folder, const std::string& name) {
  return testsupport::ReadFile(std::string(ETHBURN_EXAMPLES_DIR) + "/" + folder + "/" + name);
}

// The machine file with the stop signal at the given port access.
std::string WithSignal(const std::string& board, uint64_t at, const char* signal) {
  return "{\"signal_after\": " + std::to_string(at) + ", \"signal\": \"" + signal + "\"," + board.substr(1);
}

TEST(StopSignal, AnEepromWriteStopsBetweenWordsAndFails) {
  struct Case {
    const char* folder;
    const char* cfg;
    const char* edition;
    std::vector<std::string> write;
    const char* signal;
    unsigned unit;  // bytes of one write step's smallest piece (a word)
  } cases[] = {
      {"f3", "F3.cfg", "f1burn", {"/eeprom", "/w"}, "SIGINT", 2},
      {"g9", "G9.cfg", "g1burn", {"/eeprom", "/w"}, "SIGTERM", 2},
      {"f3", "F3.cfg", "f1burn", {"/eeprom", "/hw"}, "SIGHUP", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.write[1] + " " + c.signal);
    const std::string board = Example(c.folder, "board.json");
    const std::string cfg = Example(c.folder, c.cfg);
    // Where the write lies: after what a read takes, before what a write takes.
    Scenario read(board);
    ASSERT_EQ(read.Run(c.edition, {"/eeprom", "/r"}).exitCode, 0);
    Scenario full(board);
    full.Write(c.cfg, cfg);
    ASSERT_EQ(full.Run(c.edition, c.write).exitCode, 0);
    const std::vector<uint8_t> written = full.ReadBytes("eeprom.bin");
    const uint64_t r = PortAccesses(read), w = PortAccesses(full);
    ASSERT_GT(w, r);

    // Signals at points found by halving [a quarter of the read, the whole
    // write] until one lands inside the write. Every run leaves each piece
    // as it was or as the write gives it, and a finished run the whole image.
    bool stoppedInside = false;
    uint64_t lo = r / 4, hi = w;
    for (int tries = 0; tries < 12 && !stoppedInside; ++tries) {
      const uint64_t at = (lo + hi) / 2;
      SCOPED_TRACE("signal at port access " + std::to_string(at));
      Scenario s(WithSignal(board, at, c.signal));
      s.Write(c.cfg, cfg);
      auto run = s.Run(c.edition, c.write);
      EXPECT_NE(run.out.find("\n Stopped by signal"), std::string::npos) << run.out;
      std::vector<uint8_t> image = s.ReadBytes("eeprom.bin");
      if (image.empty()) image.assign(written.size(), 0xFF);  // nothing written: still blank
      ASSERT_EQ(image.size(), written.size());
      unsigned fresh = 0, old = 0;
      for (size_t p = c.unit; p < image.size(); p += c.unit) {
        std::vector<uint8_t> piece(image.begin() + p, image.begin() + p + c.unit);
        bool isNew = std::equal(piece.begin(), piece.end(), written.begin() + p);
        bool isOld = std::all_of(piece.begin(), piece.end(), [](uint8_t b) { return b == 0xFF; });
        EXPECT_TRUE(isNew || isOld) << "at " << p;
        if (isNew && !isOld) ++fresh;
        if (isOld && !isNew) ++old;
      }
      if (old == 0) hi = at;
      if (fresh == 0) lo = at;
      if (run.exitCode == 0) {
        EXPECT_EQ(image, written);
        continue;
      }
      EXPECT_EQ(run.exitCode, 1) << run.out;
      EXPECT_NE(image[0] | (image[1] << 8), 0x6E37);  // never valid after a stopped write
      // The configuration file moves on only past a board whose image was
      // written whole: an identity may be skipped, never given twice.
      if (s.Read(c.cfg) != cfg) {
        EXPECT_EQ(old, 0u);
      }
      if (fresh > 0 && old > 0) {
        stoppedInside = true;
        EXPECT_NE(run.out.find(" PG EEPROM is Failed!!!"), std::string::npos) << run.out;
        EXPECT_EQ(s.Read(c.cfg), cfg);
      }
    }
    EXPECT_TRUE(stoppedInside);
  }
}

// One record burned, the next one begun after the signal: the first is
// whole, the second not begun, the array as after the first alone.
TEST(StopSignal, AnEfuseWriteStopsBetweenRecords) {
  const std::string board = testsupport::OneControllerBoard("VXG8", R"("efuse": {})");
  auto burn1 = [](PMP_ADAPTER a) { return EfuseWriteGMacIOReg(a, 0xF0, 0x55, 1, 0); };
  auto burn2 = [](PMP_ADAPTER a) { return EfuseWriteEmacCfgReg(a, 0x74, 0x8CC1, 2, 0); };
  std::vector<uint8_t> afterFirst;
  uint64_t from = 0, to = 0;
  {
    testsupport::BoardAdapter ref(board, "", PG_MODE_EFUSE, ActionWriteEEPROM);
    ASSERT_TRUE(ref.ok());
    from = ref.board().port_accesses();
    ASSERT_TRUE(burn1(ref.adapter()));
    to = ref.board().port_accesses();
    afterFirst = ref.controller().efuse_image()->bytes();
    ASSERT_TRUE(burn2(ref.adapter()));
  }
  PlatformInstallStopSignals();
  PlatformResetStop();
  {
    testsupport::BoardAdapter b(WithSignal(board, (from + to) / 2, "SIGINT"), "", PG_MODE_EFUSE, ActionWriteEEPROM);
    ASSERT_TRUE(b.ok());
    EXPECT_TRUE(burn1(b.adapter()));
    EXPECT_EQ(PlatStopSignal(), SIGINT);
    EXPECT_FALSE(burn2(b.adapter()));
    EXPECT_EQ(b.controller().efuse_image()->bytes(), afterFirst);
    EXPECT_EQ(PlatRefusedWriteSteps(), 1u);
  }
  PlatformResetStop();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

// The eFuse mode stopped inside its write: the bytes burned so far form
// whole records, so that the same write run again completes without any
// repair. Skipped while this build has no eFuse programming mode.
TEST(StopSignal, AnEfuseModeWriteLeavesWholeRecords) {
  const std::string board = Example("g8", "board.json");
  const std::string cfg = Example("g8", "G8.cfg");
  Scenario read(board);
  ASSERT_EQ(read.Run("g1burn", {"/eeprom", "/r"}).exitCode, 0);
  Scenario full(board);
  full.Write("G8EF.cfg", cfg);
  auto done = full.Run("g1burn", {"/efuse", "/w"});
  if (done.out.find("not available in this build") != std::string::npos) {
    GTEST_SKIP() << "no eFuse programming mode in this build";
  }
  ASSERT_EQ(done.exitCode, 0) << done.out;
  const std::vector<uint8_t> burned = full.ReadBytes("efuse.bin");
  const uint64_t r = PortAccesses(read), w = PortAccesses(full);
  bool stoppedInside = false;
  uint64_t lo = r / 4, hi = w;
  for (int tries = 0; tries < 12 && !stoppedInside; ++tries) {
    const uint64_t at = (lo + hi) / 2;
    SCOPED_TRACE("signal at port access " + std::to_string(at));
    Scenario s(WithSignal(board, at, "SIGINT"));
    s.Write("G8EF.cfg", cfg);
    auto run = s.Run("g1burn", {"/efuse", "/w"});
    std::vector<uint8_t> cells = s.ReadBytes("efuse.bin");
    if (cells.empty()) cells.assign(256, 0xFF);
    unsigned fresh = 0, missing = 0;
    for (size_t k = 0; k < cells.size(); ++k) {
      if (cells[k] == burned[k] && burned[k] != 0xFF) ++fresh;
      if (cells[k] == 0xFF && burned[k] != 0xFF) ++missing;
    }
    if (missing == 0) hi = at;
    if (fresh == 0) lo = at;
    if (run.exitCode == 0 || fresh == 0 || missing == 0) continue;
    stoppedInside = true;
    EXPECT_NE(run.out.find("\n Stopped by signal 2"), std::string::npos) << run.out;
    // The same write again: the stream continues where it stopped.
    s.Write("board.json", board);
    auto again = s.Run("g1burn", {"/efuse", "/w"});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(again.out.find("Recovery"), std::string::npos) << again.out;
  }
  EXPECT_TRUE(stoppedInside);
}

// Two flash sectors written, the signal inside the first: the first is
// erased and programmed whole, the second left as it was.
TEST(StopSignal, AFlashWriteStopsBetweenSectors) {
  const std::string board = testsupport::OneControllerBoard(
      "VXG7revA", R"("eeprom": {"type": "none"}, "flash": {"jedec": "EF 30 11"})");
  std::vector<uint8_t> data(FLASH_SECTOR_WRITE_BYTES);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 5 + 1);
  auto write = [&](PMP_ADAPTER a, ULONG sector) {
    ULONG length = FLASH_SECTOR_WRITE_BYTES;
    return SetFlashSectorData(a, sector, data.data(), &length);
  };
  std::vector<uint8_t> afterFirst;
  uint64_t from = 0, to = 0;
  {
    testsupport::BoardAdapter ref(board, "", PG_MODE_FLASH, ActionWriteEEPROM);
    ASSERT_TRUE(ref.ok());
    FlashConfigEnable(ref.adapter());
    from = ref.board().port_accesses();
    ASSERT_TRUE(write(ref.adapter(), 0));
    to = ref.board().port_accesses();
    afterFirst = ref.controller().flash_image()->bytes();
    ASSERT_TRUE(write(ref.adapter(), 1));
  }
  PlatformInstallStopSignals();
  PlatformResetStop();
  {
    testsupport::BoardAdapter b(WithSignal(board, (from + to) / 2, "SIGTERM"), "", PG_MODE_FLASH, ActionWriteEEPROM);
    ASSERT_TRUE(b.ok());
    FlashConfigEnable(b.adapter());
    EXPECT_TRUE(write(b.adapter(), 0));
    EXPECT_EQ(PlatStopSignal(), SIGTERM);
    EXPECT_FALSE(write(b.adapter(), 1));
    EXPECT_EQ(b.controller().flash_image()->bytes(), afterFirst);
  }
  PlatformResetStop();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

// Ctrl-C at the adapter choice, typed on a terminal: the key wait ends at
// once as Esc (exit code 7) and the terminal is as it was.
TEST(StopSignal, AKeyWaitOnATerminalEndsAtOnceWithTheTerminalRestored) {
  Scenario s(Example("f3", "board.json"));
  const std::string exe = testsupport::BinPath("f1burn");
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(s.dir().path().c_str()) == 0) {
      execl(exe.c_str(), exe.c_str(), "--programmer", "sim:board.json", "/advance", static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  std::string out;
  char buf[4096];
  bool interrupted = false;
  for (;;) {
    struct pollfd pfd = {master, POLLIN, 0};
    if (poll(&pfd, 1, 20000) <= 0) break;  // a bound for a hung child, not a wait
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the child is gone
    out.append(buf, static_cast<size_t>(n));
    if (!interrupted && out.find("Card Select, or \"Esc\" to exit: ") != std::string::npos) {
      ASSERT_EQ(write(master, "\x03", 1), 1);  // the terminal's interrupt key
      interrupted = true;
    }
  }
  struct termios after;
  ASSERT_EQ(tcgetattr(master, &after), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(master);
  EXPECT_TRUE(interrupted) << out;
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 7) << out;
  EXPECT_NE(out.find("Stopped by signal 2"), std::string::npos) << out;
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

}  // namespace
