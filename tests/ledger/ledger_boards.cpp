#include "ledger/ledger_boards.h"

#include "core/hex_text.h"
#include "support/run_tool.h"
#include "support/scenario.h"

namespace ledgertest {

std::string F3Cfg(const std::string& nodeId, const std::string& endId, const std::string& sn) {
  return "VERSION = 1.004\n"
         "NODEID = " + nodeId + "\n"
         "ENDID = " + endId + "\n"
         "VID = C0 DE\n"
         "DID = D0 2F\n"
         "SVID = C0 DE\n"
         "SMID = 12 34\n"
         "CONFIG1 = CF\n"
         "SN = " + sn + "\n";
}

std::string BoardJson(int k, const std::string& eepromKeys, const std::string& machineKeys) {
  std::string n = std::to_string(k);
  return testsupport::OneControllerBoard(
      "VXF3", R"("eeprom": {"type": "93c46", "file": "eeprom_)" + n + R"(.bin")" + eepromKeys + "}",
      R"("stats": "stats_)" + n + R"(.json")" + machineKeys);
}

std::string BoardIdentity(const testsupport::TempDir& station, int k) {
  std::string image = testsupport::ReadFile(station.Path("eeprom_" + std::to_string(k) + ".bin"));
  if (image.size() != 128 || static_cast<unsigned char>(image[0]) != 0x37 ||
      static_cast<unsigned char>(image[1]) != 0x6E) {
    return "";
  }
  const UCHAR* bytes = reinterpret_cast<const UCHAR*>(image.data());
  return HexPairs(bytes + 0x0E, 6, ':') + " " + HexPairs(bytes + 0x20, 8, '\0');
}

std::string ReservedMac(const std::string& out) {
  const std::string mark = "\n Ledger: NODEID ";
  size_t at = out.find(mark);
  return at == std::string::npos ? "" : out.substr(at + mark.size(), 17);
}

}  // namespace ledgertest
