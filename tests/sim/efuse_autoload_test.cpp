// The controller's eFuse autoload: record streams and the register writes
// they make, in stream order.
#include "sim/efuse_autoload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace sim {
namespace {

// Turns each register write of a walk into one line of text, so a test can compare a whole
// stream's effect, order and grouping included, with a list of strings. A run of bytes stays on
// one line: cfg0 108 with four bytes is one entry, not four.
class RecordingSink : public AutoloadSink {
 public:
  std::vector<std::string> calls;

  void WriteGphy(unsigned reg, uint16_t value) override { Add("gphy %02X=%04X", reg, value); }
  void WriteEphy(unsigned reg, uint16_t value) override { Add("ephy %02X=%04X", reg, value); }
  void WriteConfig(unsigned function, unsigned addr, const uint8_t* bytes, unsigned n) override {
    Add("cfg%u %03X:", function, addr);
    AddBytes(bytes, n);
  }
  void WriteIo(unsigned reg, const uint8_t* bytes, unsigned n) override {
    Add("io %02X:", reg);
    AddBytes(bytes, n);
  }
  void WriteIdr(unsigned k, uint8_t byte) override { Add("idr %u=%02X", k, byte); }

 private:
  template <typename... Args>
  void Add(const char* format, Args... args) {
    char line[64];
    std::snprintf(line, sizeof line, format, args...);
    calls.emplace_back(line);
  }
  // Extends the entry that Add has just pushed, so Add must run first; calls.back() on an empty
  // vector is undefined. Each byte takes a space, two digits and the terminating NUL, which fills
  // b exactly.
  void AddBytes(const uint8_t* bytes, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, " %02X", bytes[i]);
      calls.back() += b;
    }
  }
};

// A blank array with the hex bytes placed from `at`.
std::vector<uint8_t> Array(unsigned at, const std::string& hex) {
  std::vector<uint8_t> bytes(256, 0xFF);
  std::istringstream in(hex);
  // The hex numbers are read into an unsigned because extraction into a uint8_t would take a
  // single character. A stream that runs past byte 255 makes at() throw instead of writing outside
  // the array.
  unsigned v;
  while (in >> std::hex >> v) bytes.at(at++) = static_cast<uint8_t>(v);
  return bytes;
}

struct StreamCase {
  const char* name;
  unsigned generation;
  unsigned skip;
  // Last position at which a record may still start. With limit 14, records at 8, 11 and 14 are
  // all applied, and the walk stops at 17, the first start beyond it.
  unsigned limit;
  const char* stream;  // placed at skip
  std::vector<std::string> calls;
  AutoloadEnd end;
  // For Marker and InvalidRecord this is the position of the byte that ended the walk, not the one
  // after it: three record bytes from 3 put the marker at 6.
  unsigned endPos;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// The end position also checks the length of records that write nothing. In g3_kinds the 10, 08,
// C0 and E0 records make no call, yet the marker is found at 59 only if each is stepped over
// correctly. In g2_config_runs the last data bytes of the 35 and 37 records, 06 and 0E, reach no
// register but still count. A 00 starts a GPHY record in generation 1 and is skipped in generation
// 2.
const StreamCase kStreams[] = {
    {"g1_zero_is_gphy", 1, 3, 0xFC, "00 00 00 FF", {"gphy 00=0000"}, AutoloadEnd::Marker, 6},
    {"g1_kinds", 1, 3, 0xFC,
     "23 34 12  60 2C 34 12  41 08 01 02 03 04  9D F0 55  A8 1F  AE 77  80  C7 33 44 55  FF",
     {"ephy 03=1234", "cfg0 02C: 34 12", "cfg0 108: 01 02 03 04", "io F0: 55", "io 51: 1F", "io 55: 77",
      "idr 3=33", "idr 4=44", "idr 5=55"},
     AutoloadEnd::Marker, 28},
    {"g2_kinds", 2, 8, 0xFC,
     "84 E1 01  A1 0C 00  1D F0 55  C0 02 11 22 33 44 55  2E AA  2F 01 02  60 2C 34 12  FF",
     {"gphy 04=01E1", "ephy 01=000C", "io F0: 55", "idr 0=02", "idr 1=11", "idr 2=22", "idr 3=33", "idr 4=44",
      "idr 5=55", "io 55: AA", "io 55: 01 02", "cfg0 02C: 34 12"},
     AutoloadEnd::Marker, 33},
    {"g2_last_record_wins_in_order", 2, 8, 0xFC, "84 E1 01  84 E1 0D  FF", {"gphy 04=01E1", "gphy 04=0DE1"},
     AutoloadEnd::Marker, 14},
    {"g2_voided_bytes_skipped", 2, 8, 0xFC, "00 00 10 84 E1 01 00 FF", {"gphy 04=01E1"}, AutoloadEnd::Marker, 15},
    {"g2_data_then_command", 2, 8, 0xFC, "1C 70 11 22 33 44  1C 74 00 F0 00 80  FF",
     {"io 70: 11 22 33 44", "io 74: 00 F0 00 80"}, AutoloadEnd::Marker, 20},
    {"g2_config_runs", 2, 8, 0xFC, "35 01 02 03 04 05 06  22 0A 0B 0C  37 0D 0E  84 01 00  FF",
     {"io 52: 01 02 03 04 05", "io 54: 0A 0B 0C", "io 56: 0D", "gphy 04=0001"}, AutoloadEnd::Marker, 8 + 17},
    {"g2_invalid_config_ends_walk", 2, 8, 0xFC, "84 E1 01  3E AA  84 E1 0D  FF", {"gphy 04=01E1"},
     AutoloadEnd::InvalidRecord, 11},
    {"g2_invalid_config_origin0", 2, 8, 0xFC, "27 AA BB  84 E1 0D  FF", {}, AutoloadEnd::InvalidRecord, 8},
    {"g2_no_marker_stops_at_limit", 2, 8, 14, "84 01 00  84 02 00  84 03 00  84 04 00",
     {"gphy 04=0001", "gphy 04=0002", "gphy 04=0003"}, AutoloadEnd::Limit, 17},
    {"g3_kinds", 3, 8, 0xFC,
     "84 E1 01  A2 34 12  1A 5C 01 02 03  18 F0 55  10  08 00 01 02 03 04  C0 00 01 02 03 04  41 08 77  "
     "50 2C 34 12  60 10 01 02 03  71 00 01 02 03 04  25 2C 34 12  E0 00 FF",
     {"gphy 04=01E1", "ephy 02=1234", "io 5C: 01 02 03", "io F0: 55", "cfg0 108: 77", "cfg0 02C: 34 12",
      "cfg0 010: 01 02 03", "cfg0 100: 01 02 03 04", "cfg1 02C: 34 12"},
     AutoloadEnd::Marker, 59},
    {"other_generation_reads_unknown_bytes", 0, 8, 0x10, "84 E1 01 FF", {}, AutoloadEnd::Limit, 0x11},
};

class AutoloadStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AutoloadStreamTest, WritesInStreamOrder) {
  const StreamCase& c = GetParam();
  RecordingSink sink;
  std::vector<uint8_t> bytes = Array(c.skip, c.stream);
  AutoloadWalk walk = ApplyEfuseAutoload(bytes, {c.generation, c.skip, c.limit, false}, sink);
  EXPECT_EQ(sink.calls, c.calls);
  EXPECT_EQ(walk.end, c.end);
  EXPECT_EQ(walk.position, c.endPos);
}

INSTANTIATE_TEST_SUITE_P(Streams, AutoloadStreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EfuseAutoloadTest, InternalBlockFirstThenMainStream) {
  std::vector<uint8_t> bytes = Array(8, "84 02 00 FF");
  std::vector<uint8_t> internal = Array(192, "84 01 00 A3 05 00 FF");
  // Both streams end at their own marker, so the order of the calls alone shows which was walked
  // first.
  std::copy(internal.begin() + 192, internal.end(), bytes.begin() + 192);

  RecordingSink with;
  ApplyEfuseAutoload(bytes, {3, 8, 0xBC, true}, with);
  EXPECT_EQ(with.calls, (std::vector<std::string>{"gphy 04=0001", "ephy 03=0005", "gphy 04=0002"}));

  RecordingSink without;
  ApplyEfuseAutoload(bytes, {3, 8, 0xBC, false}, without);
  EXPECT_EQ(without.calls, (std::vector<std::string>{"gphy 04=0002"}));
}

TEST(EfuseAutoloadTest, RecordRunningPastTheArrayIsNotApplied) {
  // Filled with 00 because a blank FF would end the walk as a marker at 192. The record at 254
  // needs two data bytes, at 255 and 256, and the second lies outside the array.
  std::vector<uint8_t> bytes(256, 0x00);
  bytes[254] = 0x84;
  bytes[255] = 0xE1;
  RecordingSink sink;
  AutoloadWalk walk = WalkEfuseRecords(bytes, 3, 192, 255, sink);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(walk.end, AutoloadEnd::Truncated);
  EXPECT_EQ(walk.position, 254u);
}

}  // namespace
}  // namespace sim
