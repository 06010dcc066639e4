// The boards and configuration files of the ledger's station tests.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace ledgertest {

// The F3 file of a line: a 93C46 board, the node ID at 0x0E and the serial
// number at 0x20 of the image, as the file writes them.
std::string F3Cfg(const std::string& nodeId, const std::string& endId, const std::string& sn);
// Board k of a station: its own EEPROM image and stats file, with the extra
// keys given for the EEPROM and the machine (each starting with a comma).
std::string BoardJson(int k, const std::string& eepromKeys = "", const std::string& machineKeys = "");
// What a board holds after its run: "02:C0:DE:30:00:F0 46332D30000000F0",
// or empty when its EEPROM has no valid image.
std::string BoardIdentity(const testsupport::TempDir& station, int k);
// The MAC address of the ledger line a run printed when it reserved.
std::string ReservedMac(const std::string& out);

}  // namespace ledgertest
