// The EEPROM side files and the node-ID bookkeeping against a simulated
// board: the text and binary dumps, loading a dump, the controller's ID
// registers, and the reader's keep-what-is-programmed switches.
#include "eeprom/eeprom_dump_files.h"
#include "eeprom/node_id_update.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eeprom/config_reader.h"
#include "support/board_adapter.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using testsupport::BoardAdapter;

// A VXF3 with a 93C46 holding a known image.
class SideFiles : public testing::Test {
 protected:
  void SetUp() override {
    b_ = std::make_unique<BoardAdapter>(testsupport::OneControllerBoard("VXF3", R"("eeprom": {"type": "93c46"})"));
    ASSERT_TRUE(b_->ok());
    a_ = b_->adapter();
    ASSERT_EQ(b_->DetectEeprom(), 0);
    // The factor is odd, so the 128 byte values all differ and a misplaced byte shows. Values wrap
    // at 256: byte 24 is 267, stored as 0x0B.
    for (unsigned i = 0; i < 128; ++i) content_.push_back(static_cast<uint8_t>(i * 11 + 3));
    b_->SetEepromBytes(content_);
  }
  // The dump format: a blank after each number and a line feed before each further group of
  // sixteen, so the text ends in a blank.
  std::string Text(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
      char number[8];
      snprintf(number, sizeof number, "%02X ", bytes[i]);
      if (i && i % 16 == 0) text += "\n";
      text += number;
    }
    return text;
  }
  // Tests compare this count before and after a call, which also reveals writes that put the same
  // content back.
  uint64_t WordWrites() { return b_->parts().microwire()->word_writes(); }

  std::unique_ptr<BoardAdapter> b_;
  PMP_ADAPTER a_ = nullptr;
  std::vector<uint8_t> content_;
  testsupport::TempDir dir_;
};

TEST_F(SideFiles, TextDumpIsSixteenBytesALineInStorageOrder) {
  std::string path = dir_.Path("F3.map");
  EXPECT_EQ(testsupport::CaptureOutput([&] { DumpEEPROM_SC(a_, path.c_str()); }), "");
  std::string dump = dir_.Read("F3.map");
  EXPECT_EQ(dump, Text(content_));
  // Eight lines of 16 numbers at 3 characters each, and 7 line feeds between them: 391 characters.
  ASSERT_EQ(dump.size(), 8 * 48 + 7u);
  for (size_t line = 0; line < 8; ++line) {
    // A line starts each 49 characters, 48 of text and its line feed, and its first number is byte
    // 16 * line.
    EXPECT_EQ(dump.substr(line * 49, 3), Text({content_[16 * line]}));
    if (line < 7) {
      EXPECT_EQ(dump[line * 49 + 48], '\n');
    }
  }
  EXPECT_EQ(dump.back(), ' ') << "no line feed at the end";
}

TEST_F(SideFiles, BinaryDumpIsTheWordsLowByteFirst) {
  std::string path = dir_.Path("F3.bin");
  EXPECT_EQ(testsupport::CaptureOutput([&] { DumpBinEEPROM_SC(a_, path.c_str()); }), "");
  EXPECT_EQ(dir_.Read("F3.bin"), std::string(content_.begin(), content_.end()));
}

// Both dumps report a file they cannot create on the console and return; the text names the path
// as it was given.
TEST_F(SideFiles, DumpIntoAFolderThatIsNotThere) {
  std::string path = dir_.Path("missing/F3.map");
  EXPECT_EQ(testsupport::CaptureOutput([&] { DumpEEPROM_SC(a_, path.c_str()); }),
            "\n Error: Failed to open the file, " + path + ".\n");
  EXPECT_EQ(testsupport::CaptureOutput([&] { DumpBinEEPROM_SC(a_, path.c_str()); }),
            "\n Error: Failed to open the file, " + path + ".\n");
}

TEST_F(SideFiles, LoadProgramsTheDumpWithSignatureAndChecksum) {
  a_->EepRegChecksum = 0x32;
  std::vector<uint8_t> loaded(128);
  // Counts down from F0 to 71, so the first two bytes differ from the signature that must replace
  // them.
  for (unsigned i = 0; i < 128; ++i) loaded[i] = static_cast<uint8_t>(0xF0 - i);
  // Numbers as an operator may leave them: lower case, one digit, any blanks.
  std::string text = "f0 EF\tee\n";
  // Starts at 3 because the text above already holds the first three numbers.
  for (unsigned i = 3; i < 128; ++i) {
    char number[8];
    snprintf(number, sizeof number, "%x  ", loaded[i]);
    text += number;
  }
  std::string path = dir_.Write("F3.map", text);
  std::string out = testsupport::CaptureOutput([&] { LoadEEPROM_SC(a_, path.c_str()); });
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;

  // The signature 0x6E37, low byte first, takes the place of the F0 EF from the file. It has to be
  // in before the sum is taken, as word 0 is part of it.
  loaded[0] = 0x37;
  loaded[1] = 0x6E;
  USHORT sum = 0;
  // Adds words 0 to 0x18, bytes 0x00 to 0x31, which end just before the checksum at 0x32. Bytes
  // from 0x34 on are not covered.
  for (unsigned k = 0; k < 0x19; ++k) sum = static_cast<USHORT>(sum + (loaded[2 * k] | (loaded[2 * k + 1] << 8)));
  // The two's complement of the sum: adding the checksum to the 25 words gives 0 in 16 bits. A sum
  // of 0 gives 0x10000, which the cast turns into 0.
  const USHORT checksum = static_cast<USHORT>(0x10000 - sum);
  loaded[0x32] = static_cast<uint8_t>(checksum);
  loaded[0x33] = static_cast<uint8_t>(checksum >> 8);
  EXPECT_EQ(b_->EepromBytes(), loaded);
}

// The file holds zeros only, so bytes that keep their old values stand out. The zeros at 0x02 and
// 0x14 show that the rest was programmed, up to the byte right behind the node ID.
TEST_F(SideFiles, LoadKeepsTheProgrammedNodeIdAndSerialWhenAsked) {
  a_->EepRegChecksum = 0x32;
  a_->KeepCurMacAddr = 1;
  a_->KeepCurSn = 1;
  std::string path = dir_.Write("F3.map", Text(std::vector<uint8_t>(128, 0x00)));
  testsupport::CaptureOutput([&] { LoadEEPROM_SC(a_, path.c_str()); });
  std::vector<uint8_t> part = b_->EepromBytes();
  EXPECT_EQ(std::vector<uint8_t>(part.begin() + 0x0E, part.begin() + 0x14),
            std::vector<uint8_t>(content_.begin() + 0x0E, content_.begin() + 0x14));
  EXPECT_EQ(std::vector<uint8_t>(part.begin() + 0x20, part.begin() + 0x28),
            std::vector<uint8_t>(content_.begin() + 0x20, content_.begin() + 0x28));
  EXPECT_EQ(part[0x02], 0x00);
  EXPECT_EQ(part[0x14], 0x00);
}

TEST_F(SideFiles, LoadOfABadFileProgramsNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* lastNumber;
  };
  // Twenty-nine good numbers, so that the oversized one comes thirtieth.
  std::vector<uint8_t> zeros(29, 0x01);
  const Case cases[] = {
      {"30th number 100", Text(zeros) + " 100 02 03", "0"},
      {"too short", Text(std::vector<uint8_t>(127, 0x42)), "42"},
      {"not a number", "11 22 zz 33", "22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.Write("bad.map", c.text);
    const uint64_t writes = WordWrites();
    std::string out = testsupport::CaptureOutput([&] { LoadEEPROM_SC(a_, path.c_str()); });
    EXPECT_EQ(out, std::string("\ndata ") + c.lastNumber + " \n Error: Error file format.\n");
    // The content check alone would miss a load that wrote words and put the old values back.
    EXPECT_EQ(WordWrites(), writes);
    EXPECT_EQ(b_->EepromBytes(), content_);
  }
  std::string missing = dir_.Path("none.map");
  EXPECT_EQ(testsupport::CaptureOutput([&] { LoadEEPROM_SC(a_, missing.c_str()); }),
            "\n\n Error: Failed to open the file, " + missing + ".\n");
}

TEST_F(SideFiles, TheControllerTakesTheNodeIdJustProgrammed) {
  const UCHAR id[6] = {0x02, 0xC0, 0xDE, 0x12, 0x34, 0x56};
  memcpy(a_->EepromTable + a_->EepRegNodeId, id, 6);
  Update_MAC_NODEID(a_);
  std::array<uint8_t, 6> mac = b_->controller().Mac();
  EXPECT_EQ(std::vector<uint8_t>(mac.begin(), mac.end()), std::vector<uint8_t>(id, id + 6));
  // Locked again.
  b_->controller().IoWrite(0x00, 1, 0xAA);
  EXPECT_EQ(b_->controller().Mac()[0], 0x02);
}

TEST_F(SideFiles, ReaderKeepsTheProgrammedNodeIdAndSerialWhenAsked) {
  std::string cfg = dir_.Write("F3.cfg",
                               "NODEID = 02 11 22 33 44 55\n"
                               "SN = 01 02 03 04 05 06 07 08\n"
                               "VID = 12 34\n");
  struct Case {
    BOOLEAN keepMac;
    BOOLEAN keepSn;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << int{c.keepMac} << int{c.keepSn});
    memset(a_->EepromTable, 0xFF, sizeof a_->EepromTable);
    a_->KeepCurMacAddr = c.keepMac;
    a_->KeepCurSn = c.keepSn;
    a_->CfgFileName = cfg.c_str();
    settable(a_);
    testsupport::CaptureOutput([&] { EXPECT_EQ(readtxt(a_), 0); });
    const std::vector<uint8_t> fileId = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const std::vector<uint8_t> fileSn = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> id(a_->EepromTable + 0x0E, a_->EepromTable + 0x14);
    std::vector<uint8_t> sn(a_->EepromTable + 0x20, a_->EepromTable + 0x28);
    EXPECT_EQ(id, c.keepMac ? std::vector<uint8_t>(content_.begin() + 0x0E, content_.begin() + 0x14) : fileId);
    EXPECT_EQ(sn, c.keepSn ? std::vector<uint8_t>(content_.begin() + 0x20, content_.begin() + 0x28) : fileSn);
    EXPECT_EQ(a_->EepromTable[0x02], 0x34);
  }
}

}  // namespace
