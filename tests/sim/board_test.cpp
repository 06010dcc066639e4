// The board as a whole: virtual time, the stats file, saving the parts'
// images, and the power cut.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim_test_util.h"

namespace {

TEST(Board, TimeRunsOnTheVirtualClock) {
  auto board = simtest::MakeBoard(R"({"start_time": 1767225600, "port_access_ns": 1000})");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Time(), 1767225600);
  // Time() counts whole seconds and drops the fraction: 2.5 s after 1767225600 it gives
  // 1767225602.
  board->DelayMs(2500);
  EXPECT_EQ(board->Time(), 1767225602);
  // An access costs port_access_ns even when no device answers the port. NowNs() counts from zero,
  // not from start_time: 2500 ms plus 1000 ns is 2,500,001,000.
  board->PortIn(0x80, 1);
  EXPECT_EQ(board->clock().NowNs(), 2'500'001'000u);
}

TEST(Board, StatsFileHoldsTheCounts) {
  testsupport::TempDir dir;
  dir.Write("board.json", R"({"devices": [{"dev": 0, "model": "VXF3"}], "stats": "stats.json"})");
  std::string error;
  auto board = sim::Board::Load(dir.Path("board.json"), &error);
  ASSERT_NE(board, nullptr) << error;
  // Accesses are counted, not bytes: a 4-byte and a 1-byte read make port_reads 2. The PCI BIOS
  // call goes to its own counter and doesn't add to the port counts.
  board->PortIn(0xE048, 4);
  board->PortIn(0xE052, 1);
  board->PortOut(0xE050, 1, 0);
  board->PciBiosRead(0, 0, 0, 2);
  board->DelayMs(3);
  EXPECT_TRUE(board->BiosInt15(0x9707));
  // Set by hand, so the test needs no programming sequence to get a count that isn't zero.
  board->mutable_stats().eeprom_word_writes = 2;
  ASSERT_TRUE(board->Save(&error)) << error;
  nlohmann::json stats = nlohmann::json::parse(dir.Read("stats.json"));
  EXPECT_EQ(stats["virtual_us"], board->clock().NowNs() / 1000);
  EXPECT_EQ(stats["port_reads"], 2);
  EXPECT_EQ(stats["port_writes"], 1);
  EXPECT_EQ(stats["pci_bios_calls"], 1);
  EXPECT_EQ(stats["eeprom_word_writes"], 2);
  EXPECT_EQ(stats["bios_notifications"], 1);
  // Counters that never moved must still be written as 0. A missing key would come back as null,
  // which doesn't equal 0.
  for (const char* key : {"efuse_burns", "flash_page_programs", "flash_sector_erases"}) EXPECT_EQ(stats[key], 0);
}

TEST(Board, SavesWrittenImagesOnlyAndAtomically) {
  testsupport::TempDir dir;
  // Neither image file exists yet. The parts then start out blank, which is why byte 2 of the
  // saved EEPROM image is 0xFF below.
  dir.Write("board.json", R"({"devices": [{"dev": 0, "model": "VXG8",
      "eeprom": {"type": "93c46", "file": "eeprom.bin"}, "efuse": {"file": "efuse.bin"}}]})");
  std::string error;
  auto board = sim::Board::Load(dir.Path("board.json"), &error);
  ASSERT_NE(board, nullptr) << error;
  sim::Controller* c = board->ControllerAt(0);
  c->eeprom_image()->Set(0, 0x37);
  c->eeprom_image()->Set(1, 0x6E);
  for (int i = 0; i < 2; ++i) {  // saving twice changes nothing
    ASSERT_TRUE(board->Save(&error)) << error;
    std::string image = dir.Read("eeprom.bin");
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(image.substr(0, 3), std::string("\x37\x6E\xFF", 3));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("efuse.bin"))) << "never written";
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  // The two files are board.json and eeprom.bin.
  EXPECT_EQ(files, 2u) << "no temporary file left";

  // The saved image is what the next run loads.
  auto again = sim::Board::Load(dir.Path("board.json"), &error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->ControllerAt(0)->eeprom_image()->Get(1), 0x6E);
}

TEST(Board, PowerCutComesBeforeTheNthAccess) {
  auto board = simtest::MakeBoard(R"({"power_cut_after": 5,
      "devices": [{"dev": 0, "model": "VXF3", "mac": "00 00 00 00 00 00"}]})");
  ASSERT_NE(board, nullptr);
  int cuts = 0;
  uint64_t at = 0;
  // Replaces the default action, which would end the process, so that the test can examine the
  // board after the cut.
  board->SetPowerCutHandler([&] {
    ++cuts;
    at = board->port_accesses();
  });
  board->PortOut(0xE050, 1, 0xC0);  // 1
  board->PortOut(0xE000, 1, 0x11);  // 2
  board->PortOut(0xE001, 1, 0x22);  // 3
  board->PortIn(0xE001, 1);         // 4
  EXPECT_EQ(cuts, 0);
  board->PortOut(0xE002, 1, 0x33);  // 5: the power goes first
  EXPECT_EQ(cuts, 1);
  // The access counter already includes the access that is cut, while the port_writes statistic
  // below stays at the 3 writes that went through.
  EXPECT_EQ(at, 5u);
  EXPECT_FALSE(board->powered());
  // The third byte is still 0: the write of 0x33 was dropped when the power went.
  EXPECT_EQ(board->ControllerAt(0)->Mac(), (std::array<uint8_t, 6>{0x11, 0x22, 0, 0, 0, 0}));
  EXPECT_EQ(board->PortIn(0xE000, 4), 0xFFFFFFFFu) << "the board stays off";
  EXPECT_EQ(board->PciBiosRead(0, 0, 0, 2), 0xFFFF);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(board->stats().port_writes, 3u);
}

// EXPECT_EXIT runs the block in a child process, so the parent can judge it only by its exit code
// and the files it leaves. Codes 1 and 2 tell a failed load and a cut that never came apart from
// the expected 137.
TEST(Board, DefaultPowerCutSavesAndExitsWith137) {
  testsupport::TempDir dir;
  dir.Write("board.json", R"({"power_cut_after": 2, "stats": "stats.json",
      "devices": [{"dev": 0, "model": "VXF3", "eeprom": {"file": "eeprom.bin"}}]})");
  EXPECT_EXIT(
      {
        std::string error;
        auto board = sim::Board::Load(dir.Path("board.json"), &error);
        if (!board) _Exit(1);
        board->ControllerAt(0)->eeprom_image()->Set(4, 0x42);
        board->PortIn(0xE000, 1);
        board->PortIn(0xE000, 1);
        _Exit(2);
      },
      ::testing::ExitedWithCode(137), "");
  // The child never calls Save() itself, so this byte can reach the file only through the power
  // cut.
  EXPECT_EQ(dir.Read("eeprom.bin").substr(4, 1), "\x42");
  // The second read triggers the cut before it is counted, which leaves one.
  EXPECT_EQ(nlohmann::json::parse(dir.Read("stats.json"))["port_reads"], 1);
}

}  // namespace
