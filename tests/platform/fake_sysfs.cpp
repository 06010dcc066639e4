/*
 * Lays out sysfs files in a temporary folder and reads back what the code under test wrote to
 * them. Paths are kept relative to the root and come from the same SysfsFunctionDir() rule for
 * writing and reading. CopyBoard() feeds a simulated board's functions through AddFunction(), and
 * Bind() then adds driver links to such a function. The port helpers keep a reference or pointer
 * to their target, which must outlive the PortOps.
 */
#include "platform/fake_sysfs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/host_access.h"
#include "sim/controller.h"

namespace testsupport {

std::string FakeSysfs::FunctionDir(uint8_t bus, uint8_t devfn) const {
  // Cuts off the root and the slash after it, since TempDir adds the root again.
  return SysfsFunctionDir(root(), bus, devfn).substr(root().size() + 1);
}

void FakeSysfs::AddFunction(uint8_t bus, uint8_t devfn, const std::array<uint8_t, 256>& config, uint16_t ioFirst) {
  std::string dir = FunctionDir(bus, devfn);
  dir_.Write(dir + "/config", std::string(config.begin(), config.end()));
  std::string resource;
  char line[80];
  for (int bar = 0; bar < 6; ++bar) {
    if (bar == 0 && ioFirst) {
      // The end address is inclusive: ioFirst 0xE000 gives the range 0xE000 to 0xE0FF.
      snprintf(line, sizeof line, "0x%016x 0x%016x 0x%016x\n", ioFirst, ioFirst + 0xFF, 0x40101);
    } else {
      snprintf(line, sizeof line, "0x%016x 0x%016x 0x%016x\n", 0, 0, 0);
    }
    resource += line;
  }
  dir_.Write(dir + "/resource", resource);
}

void FakeSysfs::CopyBoard(sim::Board& board) {
  // Bus 0 is scanned even without a controller on it; the set keeps a bus shared by several
  // controllers from being copied twice.
  std::set<uint8_t> buses = {0};
  for (size_t i = 0; i < board.ControllerCount(); ++i) buses.insert(board.ControllerAt(i)->bus());
  for (uint8_t bus : buses) {
    for (int devfn = 0; devfn < 256; ++devfn) {
      uint8_t df = static_cast<uint8_t>(devfn);
      // A vendor ID of all ones means that no function answers there.
      if (board.PciBiosRead(bus, df, 0, 2) == 0xFFFF) continue;
      std::array<uint8_t, 256> config;
      for (int reg = 0; reg < 256; reg += 2) {
        uint16_t w = board.PciBiosRead(bus, df, static_cast<uint8_t>(reg), 2);
        // Configuration space is little-endian: the word 0x8086 is stored as 0x86, 0x80.
        config[reg] = static_cast<uint8_t>(w);
        config[reg + 1] = static_cast<uint8_t>(w >> 8);
      }
      // devfn holds the device in its upper five bits and the function in the lower three, so 0x11
      // is device 2, function 1. Other functions get 0, hence no I/O range.
      sim::Controller* c = board.FindController(bus, df >> 3, df & 7);
      AddFunction(bus, df, config, c ? static_cast<uint16_t>(c->io_base()) : 0);
    }
  }
}

void FakeSysfs::Bind(uint8_t bus, uint8_t devfn, const std::string& driver, const std::string& interface) {
  std::string drv = "bus/pci/drivers/" + driver;
  dir_.Write(drv + "/bind", "");
  dir_.Write(drv + "/unbind", "");
  std::string fn = FunctionDir(bus, devfn);
  // The link climbs four folders to the root, so it depends on the depth of FunctionDir(). The
  // function's folder must already exist, so AddFunction() or CopyBoard() comes first.
  std::filesystem::create_symlink("../../../../" + drv, dir_.Path(fn + "/driver"));
  std::filesystem::create_directories(dir_.Path(fn + "/net/" + interface));
}

void FakeSysfs::SetLockdown(const std::string& text) { dir_.Write("kernel/security/lockdown", text); }

void FakeSysfs::SetPowerControl(uint8_t bus, uint8_t devfn, const std::string& text) {
  dir_.Write(FunctionDir(bus, devfn) + "/power/control", text);
}

std::string FakeSysfs::PowerControl(uint8_t bus, uint8_t devfn) const {
  return dir_.Read(FunctionDir(bus, devfn) + "/power/control");
}

std::vector<uint8_t> FakeSysfs::Config(uint8_t bus, uint8_t devfn) const {
  std::string s = dir_.Read(FunctionDir(bus, devfn) + "/config");
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string FakeSysfs::DriverFile(const std::string& driver, const std::string& file) const {
  return dir_.Read("bus/pci/drivers/" + driver + "/" + file);
}

PortOps BoardPorts(sim::Board& board) {
  PortOps ops;
  ops.in = [&board](uint16_t port, int width) { return board.PortIn(port, width); };
  ops.out = [&board](uint16_t port, int width, uint32_t value) { board.PortOut(port, width, value); };
  return ops;
}

PortOps RecordingPorts(FakeBackend* record) {
  PortOps ops;
  ops.in = [record](uint16_t port, int width) { return record->PortIn(port, width); };
  ops.out = [record](uint16_t port, int width, uint32_t value) { record->PortOut(port, width, value); };
  return ops;
}

}  // namespace testsupport
