/*
 * Gathers facts about this process and the kernel and turns them into one verdict on direct
 * hardware access; separately, it looks up a PCI function in a sysfs tree. ReadHostAccessFacts
 * does the file reading and fills a HostAccessFacts, which InternalAccessRefusal then judges
 * without touching the system, so the two run in that order. The sysfs lookups build their paths
 * through SysfsFunctionDir and report a missing entry as an empty string. No state is kept between
 * calls.
 */
#include "platform/host_access.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file_replace.h"

uint64_t CapEffectiveFromStatus(const std::string& statusText) {
  const std::string key = "CapEff:";
  size_t at = statusText.find(key);
  if (at == std::string::npos) return 0;
  // strtoull skips the tab after the key and stops at the end of the line; base 16 because the
  // kernel prints the mask in hex without a prefix.
  return strtoull(statusText.c_str() + at + key.size(), nullptr, 16);
}

std::string ActiveLockdownMode(const std::string& lockdownText) {
  size_t open = lockdownText.find('[');
  size_t close = open == std::string::npos ? open : lockdownText.find(']', open);
  if (close == std::string::npos) return "none";
  // In "none [integrity] confidentiality" the brackets are at 5 and 15, so 9 characters from
  // position 6 are taken.
  return lockdownText.substr(open + 1, close - open - 1);
}

HostAccessFacts ReadHostAccessFacts(const std::string& procStatus, const std::string& lockdownPath) {
  HostAccessFacts facts;
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
  facts.linuxX86 = true;
#endif
  facts.root = geteuid() == 0;
  std::string status;
  // An unreadable status file leaves capEffective at 0, so a process that is not root is then
  // refused with all three capabilities named.
  if (ReadWholeFile(procStatus.c_str(), &status)) facts.capEffective = CapEffectiveFromStatus(status);
  ReadWholeFile(lockdownPath.c_str(), &facts.lockdown);
  return facts;
}

std::string InternalAccessRefusal(const HostAccessFacts& facts) {
  if (!facts.linuxX86) {
    return "--programmer internal: this computer is not Linux on x86, so the controller's I/O ports cannot be\n"
           "reached from here. Run on the machine that holds the controller, or use --programmer sim:FILE.";
  }
  if (!facts.root) {
    // Ports need CAP_SYS_RAWIO; the whole configuration space (the VPD
    // registers lie past its first 64 bytes) needs CAP_SYS_ADMIN, and the
    // root-owned configuration and driver files need CAP_DAC_OVERRIDE.
    struct Need {
      int bit;
      const char* name;
    };
    static const Need kNeeds[] = {
        {kCapSysRawio, "CAP_SYS_RAWIO"}, {kCapSysAdmin, "CAP_SYS_ADMIN"}, {kCapDacOverride, "CAP_DAC_OVERRIDE"}};
    std::string missing;
    for (const Need& need : kNeeds) {
      // The 64-bit one keeps the shift as wide as the mask; bit 17, for example, tests 0x20000.
      if (facts.capEffective & (uint64_t{1} << need.bit)) continue;
      if (!missing.empty()) missing += ", ";
      missing += need.name;
    }
    if (!missing.empty()) {
      return "--programmer internal: not running as root, and the capabilities " + missing +
             " are missing\n"
             "(I/O ports, the whole PCI configuration space and the kernel's device files need them).\n"
             "Run it as root, e.g. sudo ethburn --programmer internal ..., or grant them once with\n"
             "sudo setcap cap_sys_rawio,cap_sys_admin,cap_dac_override+ep <the executable>.";
    }
  }
  // Root gets here too, since lockdown overrides both root and capabilities.
  std::string mode = ActiveLockdownMode(facts.lockdown);
  if (mode != "none") {
    return "--programmer internal: the kernel is in lockdown (mode " + mode +
           "): it refuses I/O port access and\n"
           "configuration-space writes even to root. Boot a kernel without lockdown (lockdown is switched on\n"
           "with Secure Boot: turn Secure Boot off in the firmware set-up), then run again.";
  }
  return "";
}

std::string PciFunctionName(uint8_t bus, uint8_t devfn) {
  char name[16];
  // On bus 2, devfn 0x1a gives 0000:02:03.2: device 0x1a >> 3 = 3, function 0x1a & 7 = 2. The PCI
  // domain is fixed at 0000.
  snprintf(name, sizeof name, "0000:%02x:%02x.%x", bus, devfn >> 3, devfn & 7);
  return name;
}

std::string SysfsFunctionDir(const std::string& sysfsRoot, uint8_t bus, uint8_t devfn) {
  return sysfsRoot + "/bus/pci/devices/" + PciFunctionName(bus, devfn);
}

std::string BoundDriver(const std::string& sysfsRoot, uint8_t bus, uint8_t devfn) {
  std::string link = SysfsFunctionDir(sysfsRoot, bus, devfn) + "/driver";
  char target[4096];
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  // readlink writes no terminating NUL, so the length has to come from n.
  std::string path(target, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NetInterfaces(const std::string& sysfsRoot, uint8_t bus, uint8_t devfn) {
  std::string dir = SysfsFunctionDir(sysfsRoot, bus, devfn) + "/net";
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(d);
  // readdir promises no order; sorting makes the text repeatable.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
  return joined;
}
