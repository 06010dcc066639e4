// What --programmer internal needs from this computer, checked before any
// port or configuration register is touched, and what the kernel's sysfs
// tells about a PCI function (its driver, its network interface).
//
// Every check reads its facts from files whose paths are parameters, so
// that tests run them against fake trees and fake process states.
#pragma once

#include <cstdint>
#include <string>

// Capability bits of the kernel's capability sets.
constexpr int kCapDacOverride = 1;
constexpr int kCapSysRawio = 17;
constexpr int kCapSysAdmin = 21;

struct HostAccessFacts {
  bool linuxX86 = false;   // a build with x86 port instructions on Linux
  bool root = false;       // effective user ID 0
  uint64_t capEffective = 0;
  std::string lockdown;    // the lockdown file's text; empty when there is none
};

// The effective capability set from the text of /proc/self/status (its
// "CapEff:" line); 0 when the line is missing.
uint64_t CapEffectiveFromStatus(const std::string& statusText);
// The active mode of the kernel's lockdown file ("none [integrity]
// confidentiality" -> "integrity"); "none" when the text shows none.
std::string ActiveLockdownMode(const std::string& lockdownText);

// The facts of this process. procStatus and lockdownPath name the files to
// read (normally /proc/self/status and SYSFS/kernel/security/lockdown).
HostAccessFacts ReadHostAccessFacts(const std::string& procStatus, const std::string& lockdownPath);

// Empty when the internal programmer may run; otherwise the message that
// names what is missing and how to get it (several lines, no trailing
// newline).
std::string InternalAccessRefusal(const HostAccessFacts& facts);

// A function's folder in sysfs: ROOT/bus/pci/devices/0000:BB:DD.F
std::string SysfsFunctionDir(const std::string& sysfsRoot, uint8_t bus, uint8_t devfn);
// "0000:BB:DD.F", the name sysfs and the driver files use.
std::string PciFunctionName(uint8_t bus, uint8_t devfn);
// The driver bound to the function (the last part of its driver link);
// empty when none is bound.
std::string BoundDriver(const std::string& sysfsRoot, uint8_t bus, uint8_t devfn);
// The network interfaces of the function (names in its net folder),
// separated by ", "; empty when it has none.
std::string NetInterfaces(const std::string& sysfsRoot, uint8_t bus, uint8_t devfn);
