// Untrusted input never takes the readers out of their tables: random
// configuration files and random eFuse arrays, for every generation. (Run
// under the address and undefined-behaviour sanitizers to see an overrun.)
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "eeprom/config_reader.h"
#include "efuse/efuse_items.h"
#include "efuse/efuse_records.h"
#include "support/efuse_bench.h"
#include "support/temp_dir.h"

namespace {

// Feeds random text to the configuration file readers and random cells to the eFuse walkers,
// checking little more than that the calls return. RandomLine builds one line at a time, and the
// two file tests join up to 29 of them into a file for the reader. The third test skips text and
// hands 256 random cells to a simulated controller of each listed model. The generators have fixed
// seeds, so a failing input comes back on the next run with the same standard library.
const char* const kWords[] = {"NODEID", "VID",     "DID",     "SVID",     "SMID",   "CONFIG0", "CONFIG5", "SN",
                              "SNHIGH", "EPHY",    "ENDID",   "VERSION",  "PMC",    "LEDCFG",  "CISDATA", "PCIE1",
                              "C_EPHY", "CP_LSP7", "ROMBAR",  "CR_SDIO",  "MACDBG", "ROMCONF", "CP_EXTENDED_1E0"};

// A line of keywords, values, separators, comments and junk.
std::string RandomLine(std::mt19937& rng) {
  std::string line;
  std::uniform_int_distribution<int> pick(0, 99);
  if (pick(rng) < 10) line += std::string(pick(rng) % 8, ' ');
  // 100 picks over 23 words: the first eight come up 5 times in 100, the others 4.
  line += kWords[pick(rng) % (sizeof kWords / sizeof kWords[0])];
  if (pick(rng) < 90) line += pick(rng) < 50 ? " = " : "=";
  int values = pick(rng) % 70;
  for (int v = 0; v < values; ++v) {
    int kind = pick(rng);
    // The longest token, "1.004", needs 6 bytes with its terminator.
    char token[8];
    if (kind < 70) {
      // Gives odd values from 03 to C9, two digits each; the next branch prints 0 to 63 hex
      // without padding, so one-digit values occur too.
      snprintf(token, sizeof token, "%02X", pick(rng) * 2 + 3);
    } else if (kind < 80) {
      snprintf(token, sizeof token, "%X", pick(rng));
    } else if (kind < 85) {
      snprintf(token, sizeof token, "\\");
    } else if (kind < 90) {
      snprintf(token, sizeof token, ";x");
    } else {
      snprintf(token, sizeof token, "1.004");
    }
    line += token;
    line += pick(rng) < 80 ? " " : "\t";
  }
  if (pick(rng) < 5) line += std::string(300, 'A');
  // One line in twenty has no line end, so the next keyword runs on in the same line, or the file
  // stops without a newline.
  return line + (pick(rng) < 95 ? "\n" : "");
}

TEST(UntrustedInput, RandomConfigurationFiles) {
  testsupport::TempDir dir;
  std::mt19937 rng(20261222);
  for (int file = 0; file < 300; ++file) {
    std::string text;
    // The count can be 0, which gives an empty file.
    for (int l = 0, lines = static_cast<int>(rng() % 30); l < lines; ++l) text += RandomLine(rng);
    std::string name = dir.Write("x.cfg", text);
    for (GNIC_CHIP_TYPE model : {VXF3, VXG6revB, VXG9revA}) {
      MP_ADAPTER a{};
      a.GigChipType = model;
      a.PgMode = PG_MODE_EEPROM;
      a.PgAction = ActionWriteEEPROM;
      // Odd files run with the option and even ones without, so every model sees both.
      a.PgOptions = (file & 1) ? PG_OPT_CARDBUS : 0;
      a.EepromTableSize = 0x200;
      a.UseOtpEeprom = model == VXG9revA;
      a.HwSuppEfuseVer = model == VXG9revA ? 3 : 0;
      a.EepRegNodeId = 0x0E;
      a.EepRegSn = 0x4A;
      a.CfgFileName = name.c_str();
      settable(&a);
      testing::internal::CaptureStdout();
      SHORT status = readtxt(&a);
      testing::internal::GetCapturedStdout();
      // Junk may be refused or accepted; only a status outside these two fails.
      EXPECT_TRUE(status == 0 || status == 1);
    }
  }
}

TEST(UntrustedInput, RandomEfuseConfigurationFiles) {
  testsupport::TempDir dir;
  std::mt19937 rng(7);
  testsupport::EfuseBench bench(VXG8);
  PMP_ADAPTER a = bench.adapter();
  for (int file = 0; file < 300; ++file) {
    std::string text;
    for (int l = 0, lines = static_cast<int>(rng() % 30); l < lines; ++l) text += RandomLine(rng);
    std::string name = dir.Write("x.cfg", text);
    a->CfgFileName = name.c_str();
    a->PgAction = ActionWriteEEPROM;
    // One adapter serves all 300 files, so the table is set up again for each.
    InitEFuseTable(a);
    testing::internal::CaptureStdout();
    SetEFuseTableFromCfg(a);
    ChangedItemFind(a);
    testing::internal::GetCapturedStdout();
  }
}

TEST(UntrustedInput, RandomArraysOfEveryGeneration) {
  std::mt19937 rng(1);
  for (GNIC_CHIP_TYPE model : {VXF8, VXG6revA, VXG8, VXG9revA, VXG9revB}) {
    for (int round = 0; round < 25; ++round) {
      std::vector<uint8_t> cells(256);
      for (uint8_t& b : cells) b = static_cast<uint8_t>(rng());
      testsupport::EfuseBench bench(model, cells);
      PMP_ADAPTER a = bench.adapter();
      testing::internal::CaptureStdout();
      USHORT end = SeekEndOfOTPAutolaod(a, 0);
      SeekEndOfOTPAutolaod(a, 1);
      // The first argument runs from 1 to 6 and the last alternates, so odd numbers go with 0 and
      // even ones with 1.
      SeekChannelData(a, static_cast<UCHAR>(1 + round % 6), 0x10, 0x12345678, 4, round & 1);
      SetEFuseTableFromNic(a);
      ParseEFuseInfoFromNic(a);
      CheckNICEfuseContent(a);
      testing::internal::GetCapturedStdout();
      // The end is either a position within the 256 cells or the separate answer 999.
      EXPECT_TRUE(end <= 0xFF || end == 999) << end;
    }
  }
}

}  // namespace
