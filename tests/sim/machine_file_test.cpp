// Loading machine files: every refusal names the file and the key; every key
// of the format is kept; defaults.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "sim/model_table.h"
#include "sim_test_util.h"

namespace {

using simtest::MakeBoard;

// One machine file that must be refused, with the text its error has to carry.
struct BadFile {
  const char* json;
  const char* key;       // the error starts with "board.json: " + key
  // An empty fragment is found in every string, so such a row checks the prefix alone.
  const char* fragment;  // and contains this
};

// Most rows change one thing in an otherwise small file, so the key in the error can only come
// from that change. Some values need working out: 57344 is 0xE000, so the overlap must be seen
// between a string and a plain number; 0x0C00 covers ports up to 0x0CFF and with them 0xCF8;
// device 28 appears as 1C in the address; weak bit 0x100 is one past the last of 256 eFuse bytes.
const BadFile kBadFiles[] = {
    {R"({"devices": [})", "malformed JSON", "parse error"},
    {R"([1, 2])", "not an object", ""},
    {R"({"devicez": []})", "devicez", "unknown key"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "colour": 1}]})", "devices[0].colour", "unknown key"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "eeprom": {"size": 1}}]})", "devices[0].eeprom.size", "unknown key"},
    {R"({"bridges": [{"dev": 1, "secondary": 1, "subordinate": 1, "bus": 0}]})", "bridges[0].bus", "unknown key"},
    {R"({"devices": [{"dev": 0, "model": "VXF3"}, {"dev": 1, "model": "VXF3", "io_base": "0xZZ"}]})",
     "devices[1].io_base", "not a number: \"0xZZ\""},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "irq": "017"}]})", "devices[0].irq", "not a number"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "irq": 1.5}]})", "devices[0].irq", "not a number"},
    {R"({"devices": [{"dev": 32, "model": "VXF3"}]})", "devices[0].dev", "out of range"},
    {R"({"devices": [{"dev": 0, "bus": -1, "model": "VXF3"}]})", "devices[0].bus", "out of range"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "config1": "0x100"}]})", "devices[0].config1", "out of range"},
    {R"({"port_access_ns": 0})", "port_access_ns", "out of range"},
    {R"({"devices": [{"model": "VXF3"}]})", "devices[0].dev", "missing"},
    {R"({"devices": [{"dev": 0, "model": "VXQ9"}]})", "devices[0].model", "unknown model \"VXQ9\""},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "timer": "slow"}]})", "devices[0].timer", "not one of"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "eeprom": {"type": "24c02"}}]})", "devices[0].eeprom.type",
     "not one of"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "vpd_stuck": "yes"}]})", "devices[0].vpd_stuck", "not true or false"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "mac": "02 11 22 33 44"}]})", "devices[0].mac", "needs 6 bytes"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "mac": "02 11 22 33 44 5G"}]})", "devices[0].mac", "hexadecimal"},
    {R"({"devices": [{"bus": 1, "dev": 0, "model": "VXF3"}, {"bus": 1, "dev": 0, "model": "VXG8"}]})", "devices[1]",
     "01:00.0 is taken by devices[0]"},
    {R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}], "devices": [{"dev": 28, "model": "VXF3"}]})",
     "devices[0]", "00:1C.0 is taken by bridges[0]"},
    {R"({"devices": [{"dev": 3, "fun": 1, "model": "VXF3"}]})", "devices[0]", "without its function 0"},
    {R"({"bridges": [{"dev": 2, "fun": 1, "secondary": 1, "subordinate": 1}]})", "bridges[0]",
     "without its function 0"},
    {R"({"bridges": [{"dev": 2, "secondary": 3, "subordinate": 2}]})", "bridges[0].subordinate", "out of range"},
    {R"({"bridges": [{"dev": 2, "secondary": 0, "subordinate": 2}]})", "bridges[0].secondary", "out of range"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "io_base": "0xE000"},
                     {"dev": 1, "model": "VXF3", "io_base": 57344}]})", "devices[1].io_base",
     "0xE000-0xE0FF overlaps devices[0]"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "io_base": "0xE010"}]})", "devices[0].io_base", "multiple of 0x100"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "io_base": "0x0C00"}]})", "devices[0].io_base", "0xCF8"},
    {R"({"devices": [{"dev": 0, "class": "0x020000", "mac": "02 11 22 33 44 55"}]})", "devices[0].mac",
     "only a device with a model"},
    {R"({"devices": [{"dev": 0, "vendor_id": "0x1234"}]})", "devices[0]", "needs \"class\""},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "eeprom": {"fail_words": [64]}}]})",
     "devices[0].eeprom.fail_words[0]", "out of range"},
    {R"({"devices": [{"dev": 0, "model": "VXF3", "eeprom": {"type": "none", "file": "e.bin"}}]})",
     "devices[0].eeprom.file", "type none"},
    {R"({"devices": [{"dev": 0, "model": "VXG8", "efuse": {"weak_bits": {"0x100": 1}}}]})",
     "devices[0].efuse.weak_bits.0x100", "out of range"},
    {R"({"devices": [{"dev": 0, "model": "VXG8", "efuse": {"fail_burns": [{"times": 1}]}}]})",
     "devices[0].efuse.fail_burns[0].pos", "missing"},
    {R"({"devices": [{"dev": 0, "model": "VXG7revA", "flash": {"jedec": "EF 30 77"}}]})", "devices[0].flash.jedec",
     "capacity"},
};

TEST(MachineFile, RefusalsNameTheFileAndTheKey) {
  for (const BadFile& bad : kBadFiles) {
    // Fresh for each row, so a message left by the row before cannot satisfy the checks.
    std::string error;
    auto board = sim::Board::FromJson(bad.json, "", "board.json", &error);
    EXPECT_EQ(board, nullptr) << bad.json;
    std::string prefix = std::string("board.json: ") + bad.key;
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with test. A prefix found further along gives npos and fails.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << "error: " << error << "\nexpected to start with: " << prefix;
    EXPECT_NE(error.find(bad.fragment), std::string::npos) << "error: " << error << "\nwanted: " << bad.fragment;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(MachineFile, ImageOfWrongSizeAndMissingFileAreReported) {
  testsupport::TempDir dir;
  // The image exists but has a size that does not fit, so the error must give the key that named
  // it and the size found.
  dir.Write("eeprom.bin", std::string(100, 'x'));
  dir.Write("board.json", R"({"devices": [{"dev": 0, "model": "VXF3", "eeprom": {"file": "eeprom.bin"}}]})");
  std::string error;
  EXPECT_EQ(sim::Board::Load(dir.Path("board.json"), &error), nullptr);
  EXPECT_NE(error.find(dir.Path("board.json") + ": devices[0].eeprom.file: "), std::string::npos) << error;
  EXPECT_NE(error.find("100 bytes"), std::string::npos) << error;

  // The error string still holds the first message here. That one does not mention absent.json, so
  // the check below passes only if this load writes its own.
  EXPECT_EQ(sim::Board::Load(dir.Path("absent.json"), &error), nullptr);
  EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
}

TEST(MachineFile, EveryKeyIsKept) {
  testsupport::TempDir dir;
  // Values are chosen to differ from the defaults where a default could hide a dropped key: vendor
  // 0xC0DF against 0xC0DE, config1 0x0E against 0x0F, a stopped timer against a running one.
  // Numbers appear both as JSON numbers and as strings, decimal and hexadecimal.
  dir.Write("board.json", R"({
    "port_access_ns": 250, "start_time": "1000", "power_cut_after": 999999,
    "bridges": [ { "dev": 28, "fun": 0, "secondary": 1, "subordinate": 2 } ],
    "devices": [
      { "bus": 1, "dev": 0, "fun": 0, "model": "VXG8", "revision": 9,
        "vendor_id": "0xC0DF", "device_id": "0xD002", "io_base": "0xD000", "irq": 5, "config1": "0x0E",
        "strap_f9": true, "strap_g8": false, "mac": "02 11 22 33 44 55", "timer": "stopped",
        "phy_regs_equal": true, "vpd_stuck": true, "tcr": "0x2C100F00",
        "eeprom": { "type": "93c66", "file": "eeprom.bin", "fail_words": [3, "0x10"] },
        "efuse": { "file": "efuse.bin", "fail_burns": [ { "pos": "0x12", "times": 2, "keep": "0x04", "blow": "0x01" } ],
                   "weak_bits": { "0x40": "0x01" }, "flag_stuck": true } },
      { "bus": 2, "dev": 0, "model": "VXG7revF",
        "flash": { "jedec": "1F 44 01", "file": "flash.bin", "busy_stuck": true },
        "mgmt": { "running": false, "boots": false } },
      { "bus": 0, "dev": 3, "fun": 0, "class": "0x020000", "vendor_id": "0x1234", "device_id": "0x0001",
        "revision": 2 }
    ],
    "stats": "stats.json"
  })");
  std::string error;
  auto board = sim::Board::Load(dir.Path("board.json"), &error);
  ASSERT_NE(board, nullptr) << error;
  EXPECT_EQ(board->Time(), 1000);
  // Three devices are listed but only two have a model; the one given by class is not counted as a
  // controller. This is an ASSERT because the code below indexes controllers 0 and 1.
  ASSERT_EQ(board->ControllerCount(), 2u);

  // A reference into the controller's configuration, so the board has to outlive it.
  const sim::DeviceConfig& g8 = board->ControllerAt(0)->config();
  EXPECT_EQ(g8.revision, 9);
  EXPECT_EQ(g8.vendor_id, 0xC0DF);
  EXPECT_EQ(g8.device_id, 0xD002);
  EXPECT_EQ(g8.io_base, 0xD000);
  EXPECT_EQ(g8.irq, 5);
  EXPECT_EQ(g8.config1, 0x0E);
  EXPECT_TRUE(g8.strap_f9);
  EXPECT_EQ(g8.mac, (std::array<uint8_t, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(g8.timer, sim::TimerMode::kStopped);
  EXPECT_TRUE(g8.phy_regs_equal);
  EXPECT_TRUE(g8.vpd_stuck);
  EXPECT_EQ(g8.tcr, 0x2C100F00u);
  EXPECT_EQ(g8.eeprom.type, sim::EepromType::k93C66);
  // A relative name is resolved against the folder of the machine file. Only board.json was
  // written to that folder, so the successful load also shows that a missing image file is not an
  // error.
  EXPECT_EQ(g8.eeprom.file, dir.Path("eeprom.bin"));
  // The list mixes a number and a string, and both end up as plain integers: "0x10" becomes 16.
  EXPECT_EQ(g8.eeprom.fail_words, (std::vector<uint32_t>{3, 16}));
  EXPECT_EQ(g8.efuse.file, dir.Path("efuse.bin"));
  ASSERT_EQ(g8.efuse.fail_burns.size(), 1u);
  EXPECT_EQ(g8.efuse.fail_burns[0].pos, 0x12);
  EXPECT_EQ(g8.efuse.fail_burns[0].times, 2u);
  EXPECT_EQ(g8.efuse.fail_burns[0].keep, 0x04);
  EXPECT_EQ(g8.efuse.fail_burns[0].blow, 0x01);
  EXPECT_EQ(g8.efuse.weak_bits, (std::map<uint8_t, uint8_t>{{0x40, 0x01}}));
  EXPECT_TRUE(g8.efuse.flag_stuck);
  // A 93C66 holds 4 Kbit, which is 512 bytes. The size has to follow the configured type, as there
  // is no file to take it from.
  EXPECT_EQ(board->ControllerAt(0)->eeprom_image()->size(), 512u);
  EXPECT_EQ(board->ControllerAt(0)->efuse_image()->size(), 256u);
  // This device has no flash section, and it gets no flash image at all rather than an empty one.
  EXPECT_EQ(board->ControllerAt(0)->flash_image(), nullptr);

  const sim::DeviceConfig& g7 = board->ControllerAt(1)->config();
  EXPECT_EQ(g7.flash.jedec, (std::array<uint8_t, 3>{0x1F, 0x44, 0x01}));
  EXPECT_EQ(g7.flash.file, dir.Path("flash.bin"));
  EXPECT_TRUE(g7.flash.busy_stuck);
  EXPECT_FALSE(g7.mgmt.running);
  EXPECT_FALSE(g7.mgmt.boots);
  // With no flash.bin present, the 512 KiB must come from the configuration and not from a file's
  // length.
  EXPECT_EQ(board->ControllerAt(1)->flash_image()->size(), 512u * 1024);

  // The plain function answers in configuration space only.
  EXPECT_EQ(board->FindController(0, 3, 0), nullptr);
  // Offset 0x00 of PCI configuration space is the vendor ID, two bytes wide; offset 0x08 is the
  // revision ID, one byte.
  EXPECT_EQ(board->PciBiosRead(0, simtest::DevFn(3, 0), 0x00, 2), 0x1234);
  EXPECT_EQ(board->PciBiosRead(0, simtest::DevFn(3, 0), 0x08, 1), 2);
}

TEST(MachineFile, DefaultsGiveDistinctControllers) {
  auto board = MakeBoard(R"({"devices": [
      {"dev": 1, "model": "VXF3"}, {"dev": 2, "model": "VXG6revA", "io_base": "0xE100"},
      {"dev": 3, "model": "VXP4"}]})");
  ASSERT_NE(board, nullptr);
  // Sets drop duplicates, so three entries at the end prove that the three values differ, without
  // fixing what they are.
  std::set<uint32_t> irqs, macs;
  const uint16_t kBases[] = {0xE000, 0xE100, 0xE200};  // the given one is skipped by the others
  for (size_t i = 0; i < 3; ++i) {
    const sim::DeviceConfig& c = board->ControllerAt(i)->config();
    EXPECT_EQ(c.vendor_id, 0xC0DE);
    EXPECT_EQ(c.config1, 0x0F);
    EXPECT_EQ(c.timer, sim::TimerMode::kRunning);
    EXPECT_EQ(c.io_base, kBases[i]);
    irqs.insert(c.irq);
    // Comparing the last byte is enough: if it differs, the whole addresses differ.
    macs.insert(c.mac[5]);
  }
  EXPECT_EQ(irqs.size(), 3u);
  EXPECT_EQ(macs.size(), 3u);
}

TEST(MachineFile, DefaultDeviceIdsDifferByFamilyAndAvoidF10) {
  std::set<uint16_t> ids;
  for (const sim::ModelInfo* m = sim::ModelsBegin(); m != sim::ModelsEnd(); ++m) {
    EXPECT_NE(m->default_device_id, 0xD001) << m->name;
    ids.insert(m->default_device_id);
  }
  // Counts distinct IDs over the whole model table. A new model that brings a fourth default ID
  // breaks this, even if that ID is otherwise fine.
  EXPECT_EQ(ids.size(), 3u);
}

// The hardware-version decode of the TCR, written from the identification
// table, to check that every model's TCR bits name that model.
std::string DecodeTcr(uint32_t tcr) {
  // Splits the upper half of the register into a family part and a revision part. For 0x2C100F00
  // the upper half is 0x2C10, which gives hw 0x2C00 and ver 0x10 and so decodes to VXG8revB. Bits
  // outside the two masks are ignored.
  uint32_t hw = (tcr >> 16) & 0xFC80, ver = (tcr >> 16) & 0x0070;
  // Returns the name of the row whose revision equals ver, or the fallback. The fallback covers
  // every revision not listed: under 0x3C00, both 0x10 and 0x40 give VXG4revM.
  auto pick = [&](std::initializer_list<std::pair<uint32_t, const char*>> rows, const char* other) {
    for (auto& [v, name] : rows) {
      if (v == ver) return std::string(name);
    }
    return std::string(other);
  };
  switch (hw) {
    case 0x0000: return "VXP1";
    case 0x0080: return "VXP2A";
    case 0x0400: return "VXP2B";
    case 0x1000: return "VXP3";
    case 0x2000: case 0x3000: return "VXG1";
    // VXG3 is reached in two ways, by revision 0x50 here and by its own family value 0xB800 with
    // any revision.
    case 0x3800: return ver == 0x50 ? "VXG3" : "VXG2";
    case 0xB800: return "VXG3";
    case 0x3C00: return pick({{0x00, "VXG4revB"}, {0x20, "VXG4revG"}, {0x30, "VXG4revK"}}, "VXG4revM");
    case 0x2800: return pick({{0x00, "VXG6revA"}, {0x10, "VXG6revB"}, {0x20, "VXG6revC"}}, "VXG6revD");
    case 0x2880: return pick({{0x00, "VXG7revA"}, {0x10, "VXG7revB"}, {0x20, "VXG7revE"}}, "VXG7revF");
    case 0x2C00: return ver == 0 ? "VXG8" : "VXG8revB";
    case 0x3C80: return pick({{0x00, "VXG5revA"}, {0x10, "VXG5revB"}, {0x20, "VXG5revC"}}, "VXG5revD");
    case 0x3080: return "VXF1";
    case 0x3880: return "VXF2revE";
    // Revision 0x20 means VXF4 under this family value and under 0xB400 alike; the other revisions
    // are what separate VXF3 from VXF5.
    case 0x3400: return ver == 0x20 ? "VXF4" : "VXF3";
    case 0xB400: return ver == 0x20 ? "VXF4" : "VXF5";
    // The two family values differ in one bit that does not affect the name, so they share one
    // list of revisions.
    case 0x2480: case 0x3480:
      return pick({{0x00, "VXF6revA"}, {0x10, "VXF6revB"}, {0x20, "VXF6revC"}, {0x30, "VXF6revD"},
                   {0x40, "VXF7revA"}, {0x50, "VXF7revB"}}, "VXF7revC");
    case 0x2400: return "VXF8";
    case 0x4080: return "VXF9revC";
    case 0x1800: return "VXP4";
    case 0x9800: return "VXP5";
    case 0x2C80: return ver == 0 ? "VXG9revA" : "VXG9revB";
  }
  // A family value without a case ends here, and the comparison in the test below then fails for a
  // model not called that.
  return "unknown";
}

TEST(MachineFile, EveryModelsTcrDecodesToIt) {
  for (const sim::ModelInfo* m = sim::ModelsBegin(); m != sim::ModelsEnd(); ++m) {
    auto board = MakeBoard(testsupport::OneControllerBoard(m->name));
    ASSERT_NE(board, nullptr);
    // A 32-bit read at offset 0x40 from port base 0xE000, so the board built above must place its
    // controller at that base. The value goes through the simulated port access, not straight from
    // the model table.
    uint32_t tcr = board->PortIn(0xE040, 4);
    // DecodeTcr returns a std::string, so names are compared by content even where the table holds
    // plain character pointers.
    EXPECT_EQ(DecodeTcr(tcr), m->name) << std::hex << tcr;
  }
}

}  // namespace

// The sample board of the design notes, part sections on a G8 included.
TEST(MachineFile, TheDesignSampleLoads) {
  const char* text = R"({
  "port_access_ns": 500, "start_time": 1767225600, "power_cut_after": 0,
  "bridges": [ { "dev": 28, "fun": 0, "secondary": 1, "subordinate": 2 } ],
  "devices": [
    { "bus": 1, "dev": 0, "fun": 0, "model": "VXG8", "revision": 9,
      "vendor_id": "0xC0DE", "device_id": "0xD002", "io_base": "0xE000", "irq": 11,
      "config1": "0x0F", "strap_f9": false, "strap_g8": false, "mac": "02 11 22 33 44 55",
      "timer": "running", "phy_regs_equal": false, "vpd_stuck": false,
      "eeprom": { "type": "93c46", "file": "eeprom.bin", "fail_words": [] },
      "efuse":  { "file": "efuse.bin", "fail_burns": [ { "pos": "0x12", "times": 1 } ],
                  "weak_bits": { "0x40": "0x01" }, "flag_stuck": false },
      "flash":  { "jedec": "EF 30 14", "file": "flash.bin", "busy_stuck": false },
      "mgmt":   { "running": true, "boots": true } },
    { "bus": 0, "dev": 3, "fun": 0, "class": "0x020000", "vendor_id": "0x1234", "device_id": "0x0001" } ],
  "stats": "stats.json" })";
  std::string error;
  // The folder does not exist, so none of the three images named in the sample can be found, and
  // the board must be created all the same.
  std::unique_ptr<sim::Board> board = sim::Board::FromJson(text, "/nonexistent-folder", "board.json", &error);
  EXPECT_TRUE(board) << error;
}

// A damaged machine file is refused with a line that names the file, or, if
// it still reads, loads; nothing else happens.
TEST(MachineFile, DamagedFilesAreRefusedWithOneLine) {
  const std::string good = R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 2}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXG8", "io_base": "0xE000", "mac": "02 11 22 33 44 55",
                 "eeprom": {"type": "93c66", "fail_words": [1, 2]},
                 "efuse": {"fail_burns": [{"pos": "0x12", "times": 2}], "weak_bits": {"0x40": "0x01"}}},
                {"bus": 0, "dev": 3, "class": "0x020000"}]})";
  // Mostly characters with a meaning in JSON or in hex numbers, so that many edits damage the
  // structure or a value instead of only the spelling of a word.
  const char junk[] = "{}[]\",:0x19Fz -";
  // A fixed seed makes std::mt19937 produce the same sequence in every run, so a failing round can
  // be repeated. Changing the number or order of the rng() calls changes all later damage.
  std::mt19937 rng(4);
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
      // The text cannot become empty, which would make this a division by zero: three edits remove
      // at most twelve characters.
      size_t at = rng() % text.size();
      if (rng() % 2) {
        // The array size includes the terminating NUL, which is left out so that it is never
        // written into the text.
        text[at] = junk[rng() % (sizeof junk - 1)];
      } else {
        // Removes one to four characters; erase stops at the end of the string, so a position near
        // the end needs no special care.
        text.erase(at, 1 + rng() % 4);
      }
    }
    std::string error;
    std::unique_ptr<sim::Board> board = sim::Board::FromJson(text, "/nonexistent", "board.json", &error);
    // An edit may leave a valid file, for example by changing one digit of the MAC address, so a
    // created board is accepted without further checks. Only a refusal has to carry a proper
    // message.
    if (!board) {
      EXPECT_EQ(error.rfind("board.json", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
}
