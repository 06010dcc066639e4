// What the controller's autoload does with the bench's array: every register
// write in stream order, and the value each register ends with.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "sim/efuse_autoload.h"
#include "support/efuse_bench.h"

namespace efusetest {

// One register write of the autoload. kind: 'G' PHY, 'E' PCI Express PHY,
// 'C' configuration space, 'I' I/O registers, 'D' one ID register byte.
struct Load {
  char kind = 0;
  unsigned reg = 0;
  uint32_t value = 0;
  unsigned n = 2;      // bytes (PHY records: 2)
  unsigned fn = 0;     // PCI function of configuration writes
  bool operator==(const Load&) const = default;
};

inline Load G(unsigned reg, uint32_t v) { return {'G', reg, v, 2, 0}; }
inline Load E(unsigned reg, uint32_t v) { return {'E', reg, v, 2, 0}; }
inline Load C(unsigned reg, uint32_t v, unsigned n, unsigned fn = 0) { return {'C', reg, v, n, fn}; }
inline Load I(unsigned reg, uint32_t v, unsigned n) { return {'I', reg, v, n, 0}; }
inline Load D(unsigned k, uint8_t v) { return {'D', k, v, 1, 0}; }

inline std::ostream& operator<<(std::ostream& os, const Load& l) {
  os << l.kind << std::hex << std::uppercase << l.reg << "=" << l.value;
  if (l.kind == 'C' || l.kind == 'I') os << "/" << l.n;
  if (l.fn) os << "@f" << l.fn;
  return os << std::dec;
}

class AutoloadRecorder : public sim::AutoloadSink {
 public:
  void WriteGphy(unsigned reg, uint16_t value) override {
    log.push_back(G(reg, value));
    gphy[reg] = value;
  }
  void WriteEphy(unsigned reg, uint16_t value) override {
    log.push_back(E(reg, value));
    ephy[reg] = value;
  }
  void WriteConfig(unsigned function, unsigned addr, const uint8_t* bytes, unsigned n) override {
    log.push_back(C(addr, Value(bytes, n), n, function));
    for (unsigned k = 0; k < n; ++k) config[{function, addr + k}] = bytes[k];
  }
  void WriteIo(unsigned reg, const uint8_t* bytes, unsigned n) override {
    log.push_back(I(reg, Value(bytes, n), n));
    for (unsigned k = 0; k < n; ++k) io[reg + k] = bytes[k];
  }
  void WriteIdr(unsigned k, uint8_t byte) override {
    log.push_back(D(k, byte));
    idr[k] = byte;
  }

  std::vector<Load> log;
  std::map<unsigned, uint16_t> gphy;
  std::map<unsigned, uint16_t> ephy;
  std::map<std::pair<unsigned, unsigned>, uint8_t> config;
  std::map<unsigned, uint8_t> io;
  std::map<unsigned, uint8_t> idr;
  sim::AutoloadWalk walk;

 private:
  static uint32_t Value(const uint8_t* bytes, unsigned n) {
    uint32_t v = 0;
    for (unsigned k = 0; k < n && k < 4; ++k) v |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    return v;
  }
};

// The autoload of the bench's array, with the layout of its model.
inline AutoloadRecorder Autoload(testsupport::EfuseBench& bench) {
  PMP_ADAPTER a = bench.adapter();
  sim::EfuseAutoloadLayout layout;
  layout.generation = a->HwSuppEfuseVer;
  layout.skipBytes = a->EfuseSkipByte;
  layout.limit = a->EfuseWrByteLimit;
  layout.internalBlock = a->HwSuppInternalEfuseVer >= 2;
  AutoloadRecorder r;
  std::vector<uint8_t> cells = bench.Cells();
  r.walk = sim::ApplyEfuseAutoload(cells, layout, r);
  return r;
}

}  // namespace efusetest
