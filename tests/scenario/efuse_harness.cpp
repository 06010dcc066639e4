/*
 * Builds the text and byte inputs of the eFuse scenarios: board description, 256-byte array images
 * and configuration file.
 */
#include "scenario/efuse_harness.h"

#include "support/scenario.h"

namespace efusetest {

std::string Board(const std::string& model, const std::string& efuseKeys, const std::string& deviceKeys) {
  // The object stays open until efuseKeys is in, so those keys land inside "efuse"; empty keys add
  // no stray comma.
  std::string efuse = R"("eeprom": {"type": "none"}, "efuse": {"file": "efuse.bin")" +
                      (efuseKeys.empty() ? "" : ", " + efuseKeys) + "}";
  return testsupport::OneControllerBoard(model, efuse + (deviceKeys.empty() ? "" : ", " + deviceKeys),
                                         R"("stats": "stats.json")");
}

Bytes Array(unsigned at, const Bytes& records) {
  Bytes cells(256, 0xFF);
  // Bytes past the last cell are dropped, so the image keeps its size.
  for (size_t k = 0; k < records.size() && at + k < cells.size(); ++k) cells[at + k] = records[k];
  return cells;
}

Bytes FilledArray(unsigned records) {
  Bytes cells = Array(0, {});
  for (unsigned k = 0; k < records; ++k) {
    // With 81 records the last fills 248 to 250; more than 82 would write past the vector.
    cells[8 + 3 * k] = 0x10;
    cells[9 + 3 * k] = 0x00;
    cells[10 + 3 * k] = 0x00;
  }
  return cells;
}

Bytes Span(const Bytes& cells, unsigned at, unsigned n) {
  Bytes out;
  for (unsigned k = 0; k < n && at + k < cells.size(); ++k) out.push_back(cells[at + k]);
  return out;
}

std::string Cfg(const std::string& lines) { return "VERSION = 1.004\n" + lines; }

}  // namespace efusetest
