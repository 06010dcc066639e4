// Every node ID and MAC address in the sample, fixture and seed files of the
// repository is locally administered (bit 1 of its first byte set), so that
// no file handed to a line or copied from the tests names a maker's block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Up to six bytes of a value text: each blank-separated token counts with
// its first two hexadecimal digits, as the configuration reader reads them;
// a machine file may also write the pairs without blanks.
std::vector<unsigned> Bytes(const std::string& value, bool pairsMayTouch) {
  std::vector<unsigned> bytes;
  std::istringstream in(value);
  std::string token;
  while (bytes.size() < 6 && in >> token) {
    for (size_t at = 0; at < token.size() && bytes.size() < 6; at += 2) {
      const std::string pair = token.substr(at, 2);
      if (!isxdigit(static_cast<unsigned char>(pair[0])) ||
          (pair.size() > 1 && !isxdigit(static_cast<unsigned char>(pair[1])))) {
        return bytes;
      }
      bytes.push_back(static_cast<unsigned>(std::stoul(pair, nullptr, 16)));
      if (!pairsMayTouch) break;
    }
  }
  return bytes;
}

// Whether an identity value is one a file may carry: locally administered,
// or the all-zero node ID that a file uses for "none yet".
bool Acceptable(const std::vector<unsigned>& bytes) {
  if (bytes.empty()) return true;  // nothing readable to judge
  bool allZero = true;
  for (unsigned b : bytes) allZero = allZero && b == 0;
  return (bytes[0] & 0x02) != 0 || (allZero && bytes.size() == 6);
}

// The numbers (from 1) of the lines of a configuration or machine file whose
// NODEID, ENDID or "mac" value is globally administered.
std::vector<int> GloballyAdministeredLines(const std::string& text) {
  static const std::regex keywordLine(R"(^[ \t]*([A-Za-z_]*NODEID|ENDID)\w*[ \t]*=([^;]*))", std::regex::icase);
  static const std::regex macKey(R"re("mac"\s*:\s*"([^"]*)")re");
  std::vector<int> lines;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    bool bad = false;
    std::smatch m;
    if (std::regex_search(line, m, keywordLine)) bad = !Acceptable(Bytes(m[2], false));
    for (auto it = std::sregex_iterator(line.begin(), line.end(), macKey); it != std::sregex_iterator(); ++it) {
      bad = bad || !Acceptable(Bytes((*it)[1], true));
    }
    if (bad) lines.push_back(number);
  }
  return lines;
}

TEST(SampleIdentities, TheCheckerFindsEveryGloballyAdministeredLine) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"the examples' block", "NODEID  = 02 C0 DE 30 00 01\nENDID   = 02 C0 DE 30 FF FF\n", {}},
      {"another local block", "NODEID = 0E 11 22 33 44 55\n", {}},
      {"a global node ID", "VERSION = 1.004\nNODEID = 0C C0 DE 30 00 01\n", {2}},
      {"a global end ID", "NODEID = 02 C0 DE 30 00 01\nENDID = 04 C0 DE 30 FF FF\n", {2}},
      {"lower case, indented, tabs", "  nodeid\t=\t00 00 00 00 00 01\n", {1}},
      {"only the first two digits count", "NODEID = 0011 22 33 44 55 66\nNODEID = 0211 22 33 44 55 66\n", {1}},
      {"the console node ID", "CP_CONSOLE_NODEID = 08 11 22 33 44 55\n", {1}},
      {"the all-zero node ID is none yet", "NODEID = 00 00 00 00 00 00\n", {}},
      {"comments and remarks", "; NODEID = 00 11 22 33 44 55\nNODEID = 02 11 22 33 44 55 ; was 00 11\n", {}},
      {"other keywords", "VID = C0 DE\nMACDBG = 00\nSN = 00 00 00 00 00 00 00 01\n", {}},
      {"no readable value", "NODEID =\nNODEID = zz 11\n", {}},
      {"machine files", R"({"devices": [{"dev": 0, "model": "VXF3", "mac": "02 11 22 33 44 55"},)"
                        "\n"
                        R"(  {"dev": 1, "model": "VXF3", "mac": "02 11 22 33 44 56"}, {"dev": 2, "mac": "0A1122334455"},)"
                        "\n"
                        R"(  {"dev": 3, "model": "VXG8", "mac": "001122334455"}]})",
       {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(GloballyAdministeredLines(c.text), c.lines) << c.name;
}

bool Sample(const fs::path& p) { return p.extension() == ".cfg" || p.extension() == ".json"; }

TEST(SampleIdentities, EverySampleFixtureAndSeedFileIsLocallyAdministered) {
  const fs::path top = fs::path(ETHBURN_EXAMPLES_DIR).parent_path();
  std::vector<std::string> found;
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    // Hidden folders and build trees are not part of the sources.
    if (it->is_directory() && (name[0] == '.' || (it.depth() == 0 && name.rfind("build", 0) == 0))) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !Sample(it->path())) continue;
    const std::string relative = fs::relative(it->path(), top).string();
    files.push_back(relative);
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    for (int line : GloballyAdministeredLines(text.str())) found.push_back(relative + ":" + std::to_string(line));
  }
  // The walk reached the samples, the fixtures and the fuzz seeds.
  for (const char* expected : {"examples/f3/F3.cfg", "examples/f3/board.json", "tests/fixtures/G9.cfg",
                               "tests/fixtures/flash/all_keywords.cfg", "fuzz/corpus/machine_file/all_keys.json"}) {
    EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
  }
  std::string list;
  for (const std::string& f : found) list += "\n  " + f;
  EXPECT_TRUE(found.empty()) << "globally administered node IDs or MAC addresses at:" << list;
}

}  // namespace
