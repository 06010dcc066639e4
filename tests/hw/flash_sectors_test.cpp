// Flash identification and the sector and page services on each flash
// part a G7 board can carry: the printed maker and part, the sector count,
// round trips with the 4-byte header convention, the Atmel protection
// wrapping, the length statuses, the eFuse configuration version, a flash
// that never gets ready, and what the data-sheet timing changes.
#include "hw/flash_sectors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/flash_efuse_version.h"
#include "hw/spi_flash.h"
#include "sim/controller_parts.h"
#include "support/board_adapter.h"
#include "support/board_bench.h"
#include "support/scenario.h"

namespace {

using testsupport::BoardBench;
using testsupport::CaptureOutput;

// The text in extra lands inside the flash object right after the jedec value, so it has to start
// with a comma. The text in topKeys is handed on separately and becomes keys of the scenario
// itself.
std::string G7Board(const std::string& jedec, const std::string& extra = "", const std::string& topKeys = "") {
  return testsupport::OneControllerBoard("VXG7revB", R"("flash": {"jedec": ")" + jedec + "\"" + extra + "}", topKeys);
}

// A G7 board with the flash taken over.
struct FlashBench {
  // Takes the flash over at once, because the sector and page services are called directly and
  // nothing in the bench hands it back. Both steps depend on a board that came up, so tests that
  // can't be sure of it check bench.ok() themselves.
  explicit FlashBench(const std::string& jedec, const std::string& extra = "", const std::string& topKeys = "")
      : bench(G7Board(jedec, extra, topKeys)) {
    // A power cut leaves the board off and this process running.
    if (bench.ok()) bench.board().SetPowerCutHandler([] {});
    if (bench.ok()) EnableFlashConfiguration(adapter());
  }
  PMP_ADAPTER adapter() { return bench.adapter(); }
  sim::SpiFlash& flash() { return *bench.board().PartsAt(0)->flash(); }
  // Looks into the simulated part directly, so a fault in the read services can't hide a fault in
  // the write services.
  std::vector<uint8_t> Content(uint32_t from, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(flash().Peek(static_cast<uint32_t>(from + i)));
    return out;
  }
  // Returns the printed text and passes the status out through the pointer, which must not be
  // null.
  std::string Identify(ULONG* status) {
    UCHAR id[4] = {};
    ULONG length = sizeof id;
    return CaptureOutput([&] { *status = GetFlashInfo(adapter(), id, &length); });
  }

  BoardBench bench;
};

// The i >> 8 term makes the pages differ: 13 * 256 is a multiple of 256, so without it each page
// would hold the same bytes and swapped pages would go unnoticed. With seed 5, byte 0 is 5 and
// byte 256 is 6.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
  return v;
}

// What identification must find for one part. The code is made of the last two JEDEC bytes, so 1F
// 45 01 gives 0x4501, and sectors counts units of 4096 bytes.
struct Part {
  const char* jedec;
  const char* maker;
  const char* device;  // the part text as printed
  USHORT code;
  ULONG sectors;
  bool atmel;
};

const Part kParts[] = {
    {"1F 00 60", "ATMEL", " AT25F512A", 0x0060, 16, true},
    {"1F 45 01", "ATMEL", " AT26DF081A", 0x4501, 256, true},
    {"C2 20 14", "MXIC", " MX25L805D", 0x2014, 256, false},
    {"C2 20 15", "MXIC", " MX25L1605D", 0x2015, 512, false},
    {"C2 20 16", "MXIC", " MX25L3205D", 0x2016, 1024, false},
    {"C2 20 17", "MXIC", " MX25L6405D", 0x2017, 2048, false},
    {"EF 30 15", "Winbond", " W25X16", 0x3015, 256, false},
    {"EF 30 14", "Winbond", " W25X80A", 0x3014, 256, false},
    {"20 71 14", "Numonyx", " M25PX80", 0x7114, 256, false},
    {"BF 8E 00", "SST", " SST25VF080B", 0x8E00, 256, false},
};

// Builds the expected text. The code is a USHORT, so four hex digits and the terminator fit the
// buffer; the newline flag adds the blank line that is printed unless identification fails.
std::string InfoText(const std::string& maker, USHORT code, const std::string& device, bool newline) {
  char codeText[8];
  snprintf(codeText, sizeof codeText, "%04X", code);
  return " Flash Manufacturer: " + maker + "\n Device Code : " + codeText + "     Flash ID: " + device + "\n" +
         (newline ? "\n" : "");
}

TEST(FlashSectors, EachPartIsIdentifiedAndRoundTripsWholeAndShortSectors) {
  for (const Part& p : kParts) {
    SCOPED_TRACE(p.device);
    FlashBench b(p.jedec);
    ASSERT_TRUE(b.bench.ok());
    // 99 is neither of the expected statuses, so a status that was never stored is noticed.
    ULONG status = 99;
    EXPECT_EQ(b.Identify(&status), InfoText(p.maker, p.code, p.device, true));
    EXPECT_EQ(status, STATUS_WORD_SUCCESS);
    EXPECT_EQ(b.adapter()->SectorSize, p.sectors);
    EXPECT_EQ(b.adapter()->SPISectorProtection, p.atmel ? 1 : 0);

    // A whole sector: 4100 bytes with the header, exactly 4096 programmed.
    std::vector<uint8_t> buffer = Pattern(FLASH_SECTOR_WRITE_BYTES, 5);
    ULONG length = FLASH_SECTOR_WRITE_BYTES;
    EXPECT_TRUE(SetFlashSectorData(b.adapter(), 2, buffer.data(), &length));
    // The length goes in with the header counted and comes back as the number of bytes programmed.
    EXPECT_EQ(length, 4096u);
    // Sector 2 starts at 2 * 4096 = 0x2000. The first four bytes of the buffer are the header and
    // must not appear in the flash.
    EXPECT_EQ(b.Content(0x2000, 4096), std::vector<uint8_t>(buffer.begin() + 4, buffer.end()));
    EXPECT_EQ(b.flash().Peek(0x1FFF), 0xFF);
    EXPECT_EQ(b.flash().Peek(0x3000), 0xFF) << "the next sector is untouched";
    if (p.atmel) {
      EXPECT_TRUE(b.flash().SectorProtected(0x2000)) << "protected again after the write";
    }

    std::vector<uint8_t> back(4096, 0);
    length = 4096;
    // Reading has no header convention: the 4096 bytes land at the start of the buffer, unlike the
    // layout that the write takes.
    EXPECT_TRUE(GetFlashSectorData(b.adapter(), 2, back.data(), &length));
    EXPECT_EQ(length, 4096u);
    EXPECT_EQ(back, std::vector<uint8_t>(buffer.begin() + 4, buffer.end()));

    // A length of 4096 counts the header too: 4092 bytes, the last four erased.
    std::vector<uint8_t> other = Pattern(4096, 77);
    length = 4096;
    EXPECT_TRUE(SetFlashSectorData(b.adapter(), 2, other.data(), &length));
    EXPECT_EQ(length, 4092u);
    std::vector<uint8_t> want(other.begin() + 4, other.end());
    // The whole sector was erased first, so the part that the short write doesn't reach reads 0xFF
    // rather than the earlier pattern.
    want.insert(want.end(), 4, 0xFF);
    EXPECT_EQ(b.Content(0x2000, 4096), want);
  }
}

TEST(FlashSectors, UnknownPartsAndTheSstTypeRule) {
  struct Case {
    const char* jedec;
    std::string text;
    ULONG status;
    ULONG sectors;
  };
  // The maker and the device are looked up separately. Either one being known is enough for
  // success, an unknown device gives 0 sectors, and only both unknown is a failure. For the SST
  // part the last byte doesn't matter: 8E 14 gives the same part as 8E 00.
  const Case kCases[] = {
      {"BF 8E 14", InfoText("SST", 0x8E14, " SST25VF080B", true), STATUS_WORD_SUCCESS, 256},
      {"EF 40 14", InfoText("Winbond", 0x4014, "Unknown Device", true), STATUS_WORD_SUCCESS, 0},
      {"12 20 14", InfoText("Unknown Manufacturer", 0x2014, " MX25L805D", true), STATUS_WORD_SUCCESS, 256},
      {"12 34 14", InfoText("Unknown Manufacturer", 0x3414, "Unknown Device", false), STATUS_WORD_FAILURE, 0},
  };
  for (const Case& c : kCases) {
    FlashBench b(c.jedec);
    ASSERT_TRUE(b.bench.ok());
    // A leftover value that fits no case, so the expected 0 proves that an unknown device resets
    // the sector count.
    b.adapter()->SectorSize = 7;
    ULONG status = 99;
    EXPECT_EQ(b.Identify(&status), c.text) << c.jedec;
    EXPECT_EQ(status, c.status) << c.jedec;
    EXPECT_EQ(b.adapter()->SectorSize, c.sectors) << c.jedec;
  }
}

TEST(FlashSectors, AtmelWritesUnprotectAndProtectTheirSector) {
  FlashBench b("1F 45 01");
  ULONG status = 0;
  // Must come before the write, since identification sets SPISectorProtection and the write wraps
  // the sector only when that is set.
  b.Identify(&status);
  b.bench.ClearRecords();
  std::vector<uint8_t> buffer = Pattern(FLASH_SECTOR_WRITE_BYTES, 1);
  ULONG length = FLASH_SECTOR_WRITE_BYTES;
  ASSERT_TRUE(SetFlashSectorData(b.adapter(), 0x13, buffer.data(), &length));
  // The opcodes of the commands, as the flash saw them: the first byte
  // shifted out after each select.
  std::vector<uint8_t> opcodes;
  const std::vector<uint32_t> pins = b.bench.WritesTo(static_cast<uint16_t>(b.adapter()->ioaddr + 0x51), 1);
  // One opcode takes 24 writes after the select, three for each bit. The bound keeps the last
  // index used, i + 23, inside the record.
  for (size_t i = 0; i + 24 <= pins.size(); ++i) {
    // A command starts where 0x80 follows 0xC0, or at the very first record, which has no
    // predecessor.
    if (pins[i] != 0x80 || (i > 0 && pins[i - 1] != 0xC0)) continue;
    uint8_t op = 0;
    // The data bit is bit 4 of the middle write of each group of three, highest bit first, so
    // shifting left rebuilds the opcode.
    for (int bit = 0; bit < 8; ++bit) op = static_cast<uint8_t>((op << 1) | ((pins[i + 1 + 3 * bit + 1] >> 4) & 1));
    // 0x05 reads the status register. How often it is sent depends on how long the flash is busy,
    // so it is left out of the comparison.
    if (op != 0x05) opcodes.push_back(op);
  }
  // Four opcodes are compared at the front and two at the back; with fewer than six the ranges
  // would overlap or leave the vector.
  ASSERT_GE(opcodes.size(), 6u);
  // Write enable, unprotect sector, write enable again, then the 4 KB erase. The enable is
  // repeated because the flash drops it after each such command.
  EXPECT_EQ(std::vector<uint8_t>(opcodes.begin(), opcodes.begin() + 4), (std::vector<uint8_t>{0x06, 0x39, 0x06, 0x20}));
  // The last command protects the sector again, also after its own write enable.
  EXPECT_EQ(std::vector<uint8_t>(opcodes.end() - 2, opcodes.end()), (std::vector<uint8_t>{0x06, 0x36}));
  EXPECT_EQ(b.Content(0x13000, 4096), std::vector<uint8_t>(buffer.begin() + 4, buffer.end()));
  EXPECT_TRUE(b.flash().SectorProtected(0x13000));

  // Without the identification the sector stays protected and nothing changes.
  b.adapter()->SPISectorProtection = 0;
  length = FLASH_SECTOR_WRITE_BYTES;
  // Programming can clear any bit, so zeros would show up in the pattern if anything got through.
  // The return value is not checked, only the content.
  std::vector<uint8_t> zeros(FLASH_SECTOR_WRITE_BYTES, 0);
  SetFlashSectorData(b.adapter(), 0x13, zeros.data(), &length);
  EXPECT_EQ(b.Content(0x13000, 4096), std::vector<uint8_t>(buffer.begin() + 4, buffer.end()));
}

TEST(FlashSectors, BufferLengthStatuses) {
  FlashBench b("EF 30 14");
  UCHAR buffer[FLASH_SECTOR_WRITE_BYTES] = {};

  // A short length is refused and replaced by the size needed.
  ULONG length = 3;
  EXPECT_EQ(GetFlashInfo(b.adapter(), buffer, &length), STATUS_WORD_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 4u);
  length = 4;
  // With a null buffer and enough length the call succeeds and only reports the size; the page and
  // sector reads below behave the same way.
  EXPECT_EQ(GetFlashInfo(b.adapter(), nullptr, &length), STATUS_WORD_SUCCESS);
  EXPECT_EQ(length, 4u);

  length = 255;
  EXPECT_EQ(GetFlashPageData(b.adapter(), 0, 0, buffer, &length), STATUS_WORD_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 256u);
  // A length above the page size is cut to 256 instead of being refused.
  length = 1000;
  EXPECT_EQ(GetFlashPageData(b.adapter(), 0, 0, nullptr, &length), STATUS_WORD_SUCCESS);
  EXPECT_EQ(length, 256u);

  length = 4095;
  EXPECT_FALSE(GetFlashSectorData(b.adapter(), 0, buffer, &length));
  EXPECT_EQ(length, 4096u);
  length = 5000;
  EXPECT_TRUE(GetFlashSectorData(b.adapter(), 0, nullptr, &length));
  EXPECT_EQ(length, 4096u);

  // Lengths that would wrap below the header or run past the sector write nothing.
  for (ULONG bad : {ULONG{0}, ULONG{3}, ULONG{4101}, ULONG{0xFFFFFFFF}}) {
    length = bad;
    EXPECT_FALSE(SetFlashSectorData(b.adapter(), 0, buffer, &length)) << bad;
  }
  // FlashWriteSector takes plain data without a header, so its limit is 4096 and not 4100.
  ULONG tooLong = 4097;
  EXPECT_FALSE(FlashWriteSector(b.adapter(), 0, buffer, &tooLong));
  // The counters show that a bad length is refused before the erase, when the old content would
  // already be lost.
  EXPECT_EQ(b.flash().sector_erases(), 0u);
  EXPECT_EQ(b.flash().page_programs(), 0u);
}

TEST(FlashSectors, PagesAndErase) {
  FlashBench b("C2 20 15");
  std::vector<uint8_t> data = Pattern(256, 9);
  ULONG length = 10;
  ASSERT_TRUE(FlashWritePage(b.adapter(), 3, 5, data.data(), &length));
  EXPECT_EQ(length, 10u);
  // Cut to 256, because a page program that runs on past the end wraps to the start of the same
  // page.
  length = 300;
  ASSERT_TRUE(FlashWritePage(b.adapter(), 3, 6, data.data(), &length));
  EXPECT_EQ(length, 256u);
  // Sector 3, page 5 is 3 * 0x1000 + 5 * 0x100 = 0x3500. The eleventh byte is still erased, so
  // just the ten bytes asked for were programmed.
  EXPECT_EQ(b.Content(0x3500, 11), (std::vector<uint8_t>{data[0], data[1], data[2], data[3], data[4], data[5],
                                                          data[6], data[7], data[8], data[9], 0xFF}));
  std::vector<uint8_t> page(256);
  length = 256;
  EXPECT_EQ(GetFlashPageData(b.adapter(), 3, 6, page.data(), &length), STATUS_WORD_SUCCESS);
  EXPECT_EQ(page, data);

  // Both pages written above must be blank afterwards, as the erase works on the whole sector.
  EXPECT_TRUE(EraseFlashSectorData(b.adapter(), 3));
  EXPECT_EQ(b.Content(0x3500, 4), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(b.Content(0x3600, 4), std::vector<uint8_t>(4, 0xFF));
}

// The firmware takes sector 0 for a valid image by its first bytes: a sector
// write that the power cuts short must never leave them written over an
// unfinished rest.
TEST(FlashSectors, ASectorWriteCutShortNeverStartsWithItsData) {
  const std::vector<uint8_t> data = Pattern(FLASH_SECTOR_BYTES, 3);
  // Places the data behind the four header bytes, so sector 0 gets exactly the contents of data
  // when the write is complete.
  auto writeSector = [&](FlashBench& b) {
    std::vector<uint8_t> buffer(FLASH_SECTOR_WRITE_BYTES);
    std::copy(data.begin(), data.end(), buffer.begin() + FLASH_SECTOR_HEADER_BYTES);
    ULONG length = FLASH_SECTOR_WRITE_BYTES;
    return SetFlashSectorData(b.adapter(), 0, buffer.data(), &length);
  };
  uint64_t start = 0;
  uint64_t end = 0;
  {
    // An uncut run measures which port accesses belong to the write. Each later bench is set up in
    // the same way, so the same numbers fall inside its write.
    FlashBench b("EF 30 14");
    start = b.bench.board().port_accesses();
    ASSERT_TRUE(writeSector(b));
    end = b.bench.board().port_accesses();
    ASSERT_EQ(b.Content(0, FLASH_SECTOR_BYTES), data);
  }
  int whole = 0;
  // The step keeps the number of cuts at 80 or below: for a range of 8000 accesses it is 101,
  // which gives 80 cuts.
  for (uint64_t at = start + 1; at <= end; at += (end - start) / 80 + 1) {
    SCOPED_TRACE("power cut at port access " + std::to_string(at));
    FlashBench b("EF 30 14", "", R"("power_cut_after": )" + std::to_string(at));
    // The result is ignored, as the power fails during the call; the empty handler lets the test
    // go on and look at the flash.
    writeSector(b);
    ASSERT_FALSE(b.bench.board().powered());
    std::vector<uint8_t> content = b.Content(0, FLASH_SECTOR_BYTES);
    // An unfinished sector is allowed as long as it doesn't begin with the data. This holds only
    // if the first page is programmed after all the others.
    if (std::equal(data.begin(), data.begin() + 8, content.begin())) {
      ++whole;
      EXPECT_EQ(content, data) << "the sector starts with its data but is not whole";
    }
  }
  // Without a cut late enough to leave the first bytes written, the check inside the loop would
  // never have run.
  EXPECT_GT(whole, 0) << "no cut came after the last page";
}

TEST(FlashSectors, EfuseConfigurationVersionRoundTrip) {
  for (const char* jedec : {"EF 30 14", "1F 45 01"}) {
    SCOPED_TRACE(jedec);
    // A plain bench, which leaves the flash with the controller: WriteEfuseVersionToFlash has to
    // take it over and hand it back by itself, while the reads need the explicit enable and
    // disable around them.
    testsupport::BoardBench b(G7Board(jedec));
    ASSERT_TRUE(b.ok());
    sim::SpiFlash& flash = *b.board().PartsAt(0)->flash();
    EnableFlashConfiguration(b.adapter());
    // Two erased bytes make 0xFFFF, which is -1 as a signed 16-bit number and so can't be told
    // from a stored 0xFFFF.
    EXPECT_EQ(ReadEfuseVersionFromFlash(b.adapter()), -1) << "erased";
    DisableFlashConfiguration(b.adapter());

    // The eFuse flow stores it without having identified the flash.
    WriteEfuseVersionToFlash(b.adapter(), EFUSE_CONFIG_VERSION);
    // 1004 is 0x03EC, stored low byte first at offset 118 of sector 1.
    EXPECT_EQ(flash.Peek(0x1000 + 118), 0xEC);
    EXPECT_EQ(flash.Peek(0x1000 + 119), 0x03);
    EXPECT_FALSE(b.board().PartsAt(0)->host_owns_flash()) << "handed back";

    EnableFlashConfiguration(b.adapter());
    EXPECT_EQ(ReadEfuseVersionFromFlash(b.adapter()), 1004);
    DisableFlashConfiguration(b.adapter());

    // 0x8001 is 32769, and 32769 - 65536 = -32767 when read back with a sign.
    WriteEfuseVersionToFlash(b.adapter(), 0x8001);
    EnableFlashConfiguration(b.adapter());
    EXPECT_EQ(ReadEfuseVersionFromFlash(b.adapter()), -32767) << "signed 16 bits";
    DisableFlashConfiguration(b.adapter());
  }
}

TEST(FlashSectors, TheRestOfTheSettingsSectorSurvivesTheVersionWrite) {
  testsupport::BoardBench b(G7Board("EF 30 14"));
  // Each byte depends on its offset and goes straight into the image, so any byte lost or moved by
  // the erase of this sector shows.
  for (uint32_t i = 0; i < 4096; ++i) b.nic().flash_image()->Set(0x1000 + i, static_cast<uint8_t>(i));
  WriteEfuseVersionToFlash(b.adapter(), 1004);
  for (uint32_t i = 0; i < 4096; ++i) {
    // Only the two version bytes may change; the service must therefore save the sector before the
    // erase and write it all back.
    uint8_t want = i == 118 ? 0xEC : i == 119 ? 0x03 : static_cast<uint8_t>(i);
    ASSERT_EQ(b.nic().flash_image()->Get(0x1000 + i), want) << i;
  }
}

TEST(FlashSectors, AFlashThatStaysBusyIsReportedAsAFailure) {
  for (FLASH_TIMING timing : {FlashTimingStandard, FlashTimingDatasheet}) {
    SCOPED_TRACE(timing == FlashTimingStandard ? "standard" : "datasheet");
    FlashBench b("EF 30 14", R"(, "busy_stuck": true)");
    b.adapter()->FlashTiming = timing;
    std::vector<uint8_t> buffer = Pattern(FLASH_SECTOR_WRITE_BYTES, 3);
    uint64_t start = b.bench.NowNs();
    ULONG length = FLASH_SECTOR_WRITE_BYTES;
    EXPECT_FALSE(SetFlashSectorData(b.adapter(), 4, buffer.data(), &length));
    uint64_t waitedMs = (b.bench.NowNs() - start) / 1000000;
    EXPECT_GE(waitedMs, 400u) << "gave up only far beyond the longest erase time";
    EXPECT_LT(waitedMs, 10000u);
    EXPECT_EQ(b.flash().page_programs(), 0u) << "no page after the failed erase";
    EXPECT_EQ(b.flash().commands_while_busy(), 0u) << "only status polls while it was busy";
    EXPECT_FALSE(EraseFlashSectorData(b.adapter(), 5));
    length = 256;
    EXPECT_FALSE(FlashWritePage(b.adapter(), 6, 0, buffer.data(), &length));
  }
}

// ---- The data-sheet timing.

uint64_t Accesses(FlashBench& b) { return b.bench.board().stats().port_reads + b.bench.board().stats().port_writes; }

TEST(FlashTiming, PortAccessesPerBitAndTheWaitAfterAWriteEnable) {
  struct Case {
    FLASH_TIMING timing;
    uint64_t perBitSent, perBitRead;
    size_t enableDelays;
  };
  const Case kCases[] = {{FlashTimingStandard, 3, 4, 1}, {FlashTimingDatasheet, 2, 3, 0}};
  const std::vector<uint8_t> data = Pattern(FLASH_SECTOR_BYTES, 9);
  for (const Case& c : kCases) {
    FlashBench b("EF 30 14");
    for (uint32_t i = 0; i < FLASH_SECTOR_BYTES; ++i) b.bench.nic().flash_image()->Set(0x3000 + i, data[i]);
    b.adapter()->FlashTiming = c.timing;
    std::vector<uint8_t> back(FLASH_SECTOR_BYTES);
    ULONG length = FLASH_SECTOR_BYTES;
    uint64_t before = Accesses(b);
    ASSERT_TRUE(FlashReadSector(b.adapter(), 3, back.data(), &length));
    EXPECT_EQ(back, data);
    // Chip select and its release, opcode and address sent, the sector read.
    EXPECT_EQ(Accesses(b) - before, 2 + 32 * c.perBitSent + FLASH_SECTOR_BYTES * 8 * c.perBitRead);

    b.bench.ClearRecords();
    FlashWriteEnable(b.adapter());
    EXPECT_EQ(b.bench.delays.size(), c.enableDelays);
    EXPECT_TRUE(b.flash().write_enabled());
    EXPECT_EQ(b.flash().unstable_data_edges(), 0u);
  }
}

// Sectors 0..39 written under a plan, then sector 0 again, as a whole-image
// write does it: with the 64 KB erase the two whole blocks are erased once
// each, the rest sector by sector; on every part the flash ends as written.
TEST(FlashTiming, APlannedWriteErasesWholeBlocksOnceAndTheRestBySector) {
  struct Case {
    const char* jedec;
    ULONG sectors;  // written (the part may hold fewer)
    uint64_t blocks, sectorErases;
  };
  const Case kCases[] = {
      {"EF 30 14", 40, 2, 40 - 32 + 1},  // W25X80A
      {"1F 45 01", 40, 2, 40 - 32 + 1},  // AT26DF081A: unprotected around each write
      {"1F 00 60", 16, 0, 16 + 1},       // AT25F512A: no 64 KB erase
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.jedec);
    FlashBench b(c.jedec);
    ULONG status = 0;
    b.Identify(&status);
    b.adapter()->FlashTiming = FlashTimingDatasheet;
    for (uint32_t i = 0; i < c.sectors * FLASH_SECTOR_BYTES; ++i) b.bench.nic().flash_image()->Set(i, 0x5A);
    FlashPlanSectorWrites(b.adapter(), 0, c.sectors);
    auto write = [&](ULONG sector, uint8_t seed) {
      std::vector<uint8_t> buffer = Pattern(FLASH_SECTOR_WRITE_BYTES, seed);
      ULONG length = FLASH_SECTOR_WRITE_BYTES;
      EXPECT_TRUE(SetFlashSectorData(b.adapter(), sector, buffer.data(), &length)) << sector;
    };
    for (ULONG i = 0; i < c.sectors; ++i) write(i, static_cast<uint8_t>(i));
    write(0, 200);
    for (ULONG i = 0; i < c.sectors; ++i) {
      std::vector<uint8_t> want = Pattern(FLASH_SECTOR_WRITE_BYTES, static_cast<uint8_t>(i == 0 ? 200 : i));
      ASSERT_EQ(b.Content(i * FLASH_SECTOR_BYTES, FLASH_SECTOR_BYTES), std::vector<uint8_t>(want.begin() + 4, want.end()))
          << "sector " << i;
    }
    EXPECT_EQ(b.flash().block_erases(), c.blocks);
    EXPECT_EQ(b.flash().sector_erases(), c.sectorErases);
    EXPECT_EQ(b.flash().commands_while_busy(), 0u);
    EXPECT_EQ(b.flash().unstable_data_edges(), 0u);
  }
}

TEST(FlashTiming, WithoutAPlanOrOutsideItEachSectorIsErasedAlone) {
  FlashBench b("EF 30 14");
  ULONG status = 0;
  b.Identify(&status);
  b.adapter()->FlashTiming = FlashTimingDatasheet;
  std::vector<uint8_t> buffer = Pattern(FLASH_SECTOR_WRITE_BYTES, 1);
  ULONG length = FLASH_SECTOR_WRITE_BYTES;
  ASSERT_TRUE(SetFlashSectorData(b.adapter(), 16, buffer.data(), &length));
  FlashPlanSectorWrites(b.adapter(), 17, 16);  // no block lies wholly inside
  for (ULONG i = 17; i < 33; ++i) {
    length = FLASH_SECTOR_WRITE_BYTES;
    ASSERT_TRUE(SetFlashSectorData(b.adapter(), i, buffer.data(), &length));
  }
  EXPECT_EQ(b.flash().block_erases(), 0u);
  EXPECT_EQ(b.flash().sector_erases(), 17u);
  DisableFlashConfiguration(b.adapter());
  EXPECT_EQ(b.adapter()->FlashPlan.End, b.adapter()->FlashPlan.First) << "the hand-back ends the plan";
}

TEST(FlashTiming, ErasedPagesAreLeftAsTheyAre) {
  std::vector<uint8_t> buffer = Pattern(FLASH_SECTOR_WRITE_BYTES, 4);
  for (size_t page : {0, 3, 15}) {
    std::fill_n(buffer.begin() + FLASH_SECTOR_HEADER_BYTES + page * FLASH_PAGE_BYTES, FLASH_PAGE_BYTES, 0xFF);
  }
  std::vector<uint8_t> content[2];
  const uint64_t kPrograms[2] = {16, 13};
  for (FLASH_TIMING timing : {FlashTimingStandard, FlashTimingDatasheet}) {
    FlashBench b("EF 30 14");
    for (uint32_t i = 0; i < FLASH_SECTOR_BYTES; ++i) b.bench.nic().flash_image()->Set(0x5000 + i, 0x00);
    b.adapter()->FlashTiming = timing;
    ULONG length = FLASH_SECTOR_WRITE_BYTES;
    ASSERT_TRUE(SetFlashSectorData(b.adapter(), 5, buffer.data(), &length));
    EXPECT_EQ(b.flash().page_programs(), kPrograms[timing]);
    content[timing] = b.Content(0x5000, FLASH_SECTOR_BYTES);
  }
  EXPECT_EQ(content[FlashTimingStandard], std::vector<uint8_t>(buffer.begin() + 4, buffer.end()));
  EXPECT_EQ(content[FlashTimingDatasheet], content[FlashTimingStandard]);
}

}  // namespace
