// Backends of the platform layer's hardware functions.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace sim {
class Board;
}

class PlatformBackend {
 public:
  virtual ~PlatformBackend() = default;
  // width is 1, 2 or 4 bytes
  virtual uint32_t PortIn(uint16_t port, int width) = 0;
  virtual void PortOut(uint16_t port, int width, uint32_t value) = 0;
  virtual uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) = 0;
  virtual void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) = 0;
  virtual void DelayMs(uint32_t ms) = 0;
  virtual bool BiosInt15(uint16_t ax) = 0;
  virtual time_t Time() = 0;
  // Fresh random bytes for the key generator: the operating system's source
  // unless a backend must repeat its runs.
  virtual bool FreshRandom(uint8_t* out, size_t n);
  // Before the run touches the controller at bus/devfn: 0 when it may, else
  // non-zero after a message (e.g. a kernel driver holds it).
  virtual int ClaimFunction(uint8_t /*bus*/, uint8_t /*devfn*/) { return 0; }
  // Puts back what the backend changed for the run. Idempotent.
  virtual void Release() {}
  // At the end of a run: saves what the backend keeps (a simulated board's
  // part images and stats file); false, with a message on standard error,
  // when that fails.
  virtual bool Finish() { return true; }
  // A simulated board's virtual time so far; false where time is real.
  virtual bool VirtualTimeUs(unsigned long long* /*us*/) { return false; }
};

// The bytes the key generator drew before it had a fresh source: the
// standard generator seeded with the clock's seconds, one byte per rand().
// Backends whose runs must repeat (a simulated board) draw these.
bool ClockSeededRandom(time_t now, uint8_t* out, size_t n);

// Installs a backend (tests attach simulated boards in-process this way).
void PlatformAttachBackend(std::unique_ptr<PlatformBackend> backend);
// Attaches a simulated board that the caller owns and keeps alive.
void PlatformAttachSimBoard(sim::Board* board);
// Back to the state without a programmer.
void PlatformDetach();

// The sim backend (its own library, the one part of src/ that sees sim/).
// A board it loads itself is saved at exit and on a simulated power cut.
std::unique_ptr<PlatformBackend> MakeSimBackend(sim::Board* board, bool owned);
// nullptr with the reason in *error when the machine file is refused.
std::unique_ptr<PlatformBackend> LoadSimBackend(const std::string& machineFile, std::string* error);

// The port instructions behind the internal backend. Tests put fakes here,
// so that no test performs real port I/O.
struct PortOps {
  std::function<uint32_t(uint16_t port, int width)> in;
  std::function<void(uint16_t port, int width, uint32_t value)> out;
};

struct InternalOptions {
  std::string sysfsRoot = "/sys";
  bool unbind = false;  // --unbind: release a bound kernel driver for the run
  PortOps ports;        // empty: this machine's port instructions (checked backend), none (unchecked)
};

// The backend for this computer after the checks of host_access.h and the
// grant of port access; nullptr with a printed message when one fails.
std::unique_ptr<PlatformBackend> MakeInternalBackend(const InternalOptions& options);
// The same backend without the checks and the grant (tests, on fake trees):
// without port instructions in the options no port is reached.
std::unique_ptr<PlatformBackend> MakeInternalBackendUnchecked(const InternalOptions& options);
