// A fake sysfs tree for the internal programmer: the kernel's configuration
// files, resource files and driver links of PCI functions, in a temporary
// folder. A tree can be made from a simulated board, whose ports then stand
// in for the machine's port instructions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "sim/board.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace testsupport {

class FakeSysfs {
 public:
  const std::string& root() const { return dir_.path(); }

  // A function with this configuration space; ioFirst > 0 adds an I/O BAR
  // of 256 bytes at that port to its resource file.
  void AddFunction(uint8_t bus, uint8_t devfn, const std::array<uint8_t, 256>& config, uint16_t ioFirst = 0);
  // Every function of the board's buses as its configuration space reads
  // now, the controllers with their I/O ranges.
  void CopyBoard(sim::Board& board);
  // Binds a driver (and a network interface) to the function.
  void Bind(uint8_t bus, uint8_t devfn, const std::string& driver, const std::string& interface);
  void SetLockdown(const std::string& text);
  void SetPowerControl(uint8_t bus, uint8_t devfn, const std::string& text);
  std::string PowerControl(uint8_t bus, uint8_t devfn) const;

  std::vector<uint8_t> Config(uint8_t bus, uint8_t devfn) const;
  // What was written to a driver's bind or unbind file (empty when nothing).
  std::string DriverFile(const std::string& driver, const std::string& file) const;

 private:
  std::string FunctionDir(uint8_t bus, uint8_t devfn) const;
  TempDir dir_;
};

// Port instructions that reach a simulated board.
PortOps BoardPorts(sim::Board& board);
// Port instructions that record and answer from a map (all ones elsewhere).
PortOps RecordingPorts(FakeBackend* record);

}  // namespace testsupport
