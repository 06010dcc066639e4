// How the controller applies its eFuse record stream at power-up and on the
// autoload command: it walks the records in array order and performs each
// register write, so a later record for a register overwrites an earlier
// one. This is a pure function over the array bytes; the controller supplies
// the register writes through an AutoloadSink.
//
// Record kinds by first byte (x = any bit), per eFuse generation:
//
//   kind                         gen 1              gen 2              gen 3
//   end of stream                0xFF               0xFF               0xFF
//   GPHY register                000xxxxx           100xxxxx           100xxxxx
//   EPHY register                001xxxxx           101xxxxx           101xxxxx
//   configuration (12-bit addr)  01xxxxxx           01xxxxxx           -
//   ID registers                 11xxxxxx           11xxxxxx           -
//   Config0-Config5              101xxxxx           001xxxxx           -
//   I/O register                 100111xx           000111xx           00011xxx
//   bar mask (skipped)           -                  -                  00001xxx
//   configuration of function n  -                  -                  001xxxxx
//   function 0 configuration     -                  -                  010xxxxx, 011xxxxx
//   software defined (skipped)   -                  -                  110xxxxx
//   anything else: one unknown byte, stepped over (voided bytes are 0x00).
//
// Two-byte headers are stored high byte first; data values low byte first.
// A walk starts at a given position and reads headers while the position is
// at most the limit; it ends at the end marker, at a Config record that names
// no valid register run, or at a record that would run past the array.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

class AutoloadSink {
 public:
  virtual ~AutoloadSink() = default;
  // Ethernet PHY register 0-31.
  virtual void WriteGphy(unsigned reg, uint16_t value) = 0;
  // PCI Express PHY register 0-31.
  virtual void WriteEphy(unsigned reg, uint16_t value) = 0;
  // n bytes into configuration space of PCI function `function`, from addr up
  // (addr up to 12 bits; generation 3 function-n records give 8 bits).
  virtual void WriteConfig(unsigned function, unsigned addr, const uint8_t* bytes, unsigned n) = 0;
  // n bytes into the I/O register block from reg up (reg 0x00-0xFF; reg + n
  // may pass 0xFF, the sink decides what lies there). Config0-Config5 records
  // arrive here too, as writes to 0x51-0x56.
  virtual void WriteIo(unsigned reg, const uint8_t* bytes, unsigned n) = 0;
  // Byte k (0-5) of the ID registers (the MAC address).
  virtual void WriteIdr(unsigned k, uint8_t byte) = 0;
  // Every record walked, before its writes: where it starts and its bytes
  // (header included). For the tests that look at the stream's layout.
  virtual void Record(unsigned /*position*/, unsigned /*length*/) {}
};

enum class AutoloadEnd {
  Marker,         // the end marker at `position`
  Limit,          // the walk passed the limit (or the array) without a marker
  InvalidRecord,  // a Config0-Config5 record at `position` names no valid run
  Truncated,      // the record at `position` would run past the array
};

struct AutoloadWalk {
  AutoloadEnd end = AutoloadEnd::Limit;
  unsigned position = 0;  // where the walk stopped
};

// Walks one record stream from `start` while the position is <= `limit`.
// `generation` is 1, 2 or 3; any other value reads every byte as unknown.
AutoloadWalk WalkEfuseRecords(std::span<const uint8_t> bytes, unsigned generation, unsigned start,
                              unsigned limit, AutoloadSink& sink);

struct EfuseAutoloadLayout {
  unsigned generation = 0;     // 1, 2 or 3
  unsigned skipBytes = 8;      // the stream starts here (3 or 8)
  unsigned limit = 0xFC;       // last header position of the stream
  bool internalBlock = false;  // also apply the internal stream in bytes 192-255
};

// The whole autoload: the internal stream first when there is one (bytes
// 192-255), then the main stream, so that the main stream's records win.
// Returns how the main stream's walk ended.
AutoloadWalk ApplyEfuseAutoload(std::span<const uint8_t> bytes, const EfuseAutoloadLayout& layout,
                                AutoloadSink& sink);

}  // namespace sim
