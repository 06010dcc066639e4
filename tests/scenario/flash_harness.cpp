#include "scenario/flash_harness.h"

namespace flashtest {

std::string Board(const std::string& model, const std::string& jedec, const std::string& flashKeys,
                  const std::string& deviceKeys) {
  std::string flash = R"("flash": {"jedec": ")" + jedec + R"(", "file": "flash.bin")" +
                      (flashKeys.empty() ? "" : ", " + flashKeys) + "}";
  return R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}], "stats": "stats.json",
  "devices": [{"bus": 1, "dev": 0, "model": ")" +
         model + "\", " + flash + (deviceKeys.empty() ? "" : ", " + deviceKeys) + "}]}";
}

std::string Model(char revision) { return std::string("VXG7rev") + revision; }

std::vector<uint8_t> PartContent(const std::vector<uint8_t>& bytes, size_t partBytes) {
  std::vector<uint8_t> content(partBytes, 0xFF);
  std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), partBytes), content.begin());
  return content;
}

std::vector<uint8_t> SectorOf(const std::vector<uint8_t>& content, size_t i) {
  if ((i + 1) * kSector > content.size()) return {};
  return std::vector<uint8_t>(content.begin() + i * kSector, content.begin() + (i + 1) * kSector);
}

std::vector<uint8_t> Flash(const testsupport::Scenario& s) { return s.ReadBytes("flash.bin"); }

testsupport::RunResult RunFlash(testsupport::Scenario& s, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"/flash"};
  all.insert(all.end(), args.begin(), args.end());
  return s.Run("ethburn", all);
}

}  // namespace flashtest
