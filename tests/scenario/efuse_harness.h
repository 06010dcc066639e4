// Shared pieces of the eFuse scenarios: a board with one controller and its
// eFuse saved to efuse.bin, arrays built from record bytes, and the
// bookkeeping bytes of the plain layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace efusetest {

using Bytes = std::vector<uint8_t>;

// One controller of the model behind a bridge, no EEPROM, the eFuse in
// efuse.bin with the extra keys given for the "efuse" object (e.g. faults)
// and for the device (e.g. its flash).
std::string Board(const std::string& model, const std::string& efuseKeys = "", const std::string& deviceKeys = "");

// A blank array with the given bytes from position `at` on.
Bytes Array(unsigned at, const Bytes& records);
// A blank array filled from position 8 on with `records` three-byte GPHY
// records (register 0x10 := 0): 79 of them leave seven bytes before the
// limit (0xFC), 80 leave four, 81 one.
Bytes FilledArray(unsigned records);
// Bytes from `at`, n of them.
Bytes Span(const Bytes& cells, unsigned at, unsigned n);

// Generation 1 layouts: the error flags (active low) and the write counter.
const unsigned kErrorByte = 253;
const unsigned kCounterByte = 255;

// A configuration file with only these lines after the version line.
std::string Cfg(const std::string& lines);

inline bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

}  // namespace efusetest
