// This computer: Linux on x86. Ports through iopl with in/out, the PCI BIOS
// service through the kernel's configuration-space files under the sysfs
// root, mechanism #1 (/direct) through ports 0xCF8/0xCFC.
//
// Port accesses reach only the configuration ports and the I/O ranges that
// the kernel assigned to PCI functions: anything else could belong to the
// machine's own legacy devices, and reads all ones here. A controller whose
// I/O decoding is off (a kernel driver may use only its memory BAR) gets it
// switched on at its first port access and switched back off at the end.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/file_replace.h"
#include "platform/host_access.h"
#include "platform/platform.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define ETHBURN_HAVE_PORT_IO 1
#endif

namespace {

const uint16_t kConfigPortsFirst = 0xCF8;
const uint16_t kConfigPortsLast = 0xCFF;
const unsigned long kIoResourceFlag = 0x100;  // IORESOURCE_IO in a sysfs resource line
const uint8_t kCommandRegister = 0x04;
const uint8_t kIoSpaceEnable = 0x01;

PortOps MachinePorts() {
  PortOps ops;
#ifdef ETHBURN_HAVE_PORT_IO
  ops.in = [](uint16_t port, int width) -> uint32_t {
    switch (width) {
      case 1: return inb(port);
      case 2: return inw(port);
      default: return inl(port);
    }
  };
  ops.out = [](uint16_t port, int width, uint32_t value) {
    switch (width) {
      case 1: outb(static_cast<uint8_t>(value), port); break;
      case 2: outw(static_cast<uint16_t>(value), port); break;
      default: outl(value, port); break;
    }
  };
#endif
  return ops;
}

struct IoRange {
  uint32_t first, last;
  uint8_t bus, devfn;
  bool checked = false;  // I/O decoding looked at (and switched on if needed)
};

struct DecodingChange {
  uint8_t bus, devfn, command;  // the command register's low byte before
};

struct Unbound {
  std::string function;  // 0000:BB:DD.F
  std::string driver;
  bool powerWasAuto;     // runtime power management was on ("auto") before
};

bool ParseFunctionName(const char* name, uint8_t* bus, uint8_t* devfn) {
  unsigned domain, b, d, f;
  char tail;
  if (sscanf(name, "%x:%x:%x.%x%c", &domain, &b, &d, &f, &tail) != 4) return false;
  if (domain != 0 || b > 0xFF || d > 31 || f > 7) return false;
  *bus = static_cast<uint8_t>(b);
  *devfn = static_cast<uint8_t>((d << 3) | f);
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC);  // as a shell's "echo VALUE > FILE"
  if (fd < 0) return false;
  ssize_t n = write(fd, text.data(), text.size());
  bool ok = n == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok;
}

class InternalBackend;
InternalBackend* g_liveInternal = nullptr;
void ReleaseAtExit();

class InternalBackend : public PlatformBackend {
 public:
  explicit InternalBackend(const InternalOptions& options) : options_(options) {
    ScanIoRanges();
    g_liveInternal = this;
    static bool registered = false;
    if (!registered) {
      atexit(ReleaseAtExit);
      registered = true;
    }
  }
  ~InternalBackend() override {
    Release();
    for (auto& entry : fds_) {
      if (entry.second >= 0) close(entry.second);
    }
    if (g_liveInternal == this) g_liveInternal = nullptr;
  }

  uint32_t PortIn(uint16_t port, int width) override {
    if (!Reachable(port, width)) return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    return options_.ports.in(port, width);
  }
  void PortOut(uint16_t port, int width, uint32_t value) override {
    if (!Reachable(port, width)) return;
    options_.ports.out(port, width, value);
  }

  uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) override {
    uint8_t buf[2] = {0xFF, 0xFF};
    int fd = ConfigFd(bus, devfn);
    if (fd >= 0 && pread(fd, buf, width, reg) != width) buf[0] = buf[1] = 0xFF;
    return width == 1 ? buf[0] : static_cast<uint16_t>(buf[0] | (buf[1] << 8));
  }
  void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) override {
    uint8_t buf[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    int fd = ConfigFd(bus, devfn);
    // The BIOS service reports nothing either; the callers verify.
    if (fd >= 0 && pwrite(fd, buf, width, reg) != width) {
    }
  }
  void DelayMs(uint32_t ms) override {
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  // A Linux host does not reach the system BIOS services.
  bool BiosInt15(uint16_t) override { return false; }
  time_t Time() override { return time(nullptr); }

  int ClaimFunction(uint8_t bus, uint8_t devfn) override {
    std::string driver = BoundDriver(options_.sysfsRoot, bus, devfn);
    if (driver.empty()) return 0;
    std::string name = PciFunctionName(bus, devfn);
    std::string nets = NetInterfaces(options_.sysfsRoot, bus, devfn);
    std::string where = nets.empty() ? "" : " (interface " + nets + ")";
    if (!options_.unbind) {
      PlatPrintf("\n The controller at %s is in use by the kernel driver %s%s.", name.c_str() + 5, driver.c_str(),
                 where.c_str());
      PlatPrintf("\n Nothing was changed. Give the platform option --unbind to release it for this run: the");
      PlatPrintf("\n driver is bound again at the end, and the interface comes back with the new settings.\n");
      return 1;
    }
    // Without a driver the kernel may put the controller to sleep (D3),
    // where its registers do not answer: it stays awake for the run.
    std::string power = SysfsFunctionDir(options_.sysfsRoot, bus, devfn) + "/power/control";
    std::string control;
    bool powerWasAuto = ReadWholeFile(power.c_str(), &control) && control.rfind("auto", 0) == 0;
    if (powerWasAuto) WriteText(power, "on");
    std::string unbind = SysfsFunctionDir(options_.sysfsRoot, bus, devfn) + "/driver/unbind";
    if (!WriteText(unbind, name)) {
      if (powerWasAuto) WriteText(power, "auto");
      PlatPrintf("\n The kernel driver %s could not be unbound from %s (%s: %s).\n", driver.c_str(), name.c_str() + 5,
                 unbind.c_str(), strerror(errno));
      return 1;
    }
    unbound_.push_back({name, driver, powerWasAuto});
    PlatPrintf("\n Kernel driver %s unbound from %s%s for this run.", driver.c_str(), name.c_str() + 5,
               where.c_str());
    return 0;
  }

  // I/O decoding first, then the drivers, last unbound first: a driver
  // finds its controller as it left it.
  void Release() override {
    while (!decoding_.empty()) {
      DecodingChange c = decoding_.back();
      decoding_.pop_back();
      PciBiosWrite(c.bus, c.devfn, kCommandRegister, 1, c.command);
    }
    while (!unbound_.empty()) {
      Unbound u = unbound_.back();
      unbound_.pop_back();
      std::string bind = options_.sysfsRoot + "/bus/pci/drivers/" + u.driver + "/bind";
      bool bound = WriteText(bind, u.function);
      if (u.powerWasAuto) {
        WriteText(options_.sysfsRoot + "/bus/pci/devices/" + u.function + "/power/control", "auto");
      }
      if (bound) {
        PlatPrintf("\n Kernel driver %s bound again to %s.\n", u.driver.c_str(), u.function.c_str() + 5);
      } else {
        fflush(stdout);
        fprintf(stderr, "Could not bind the kernel driver %s to %s again (%s: %s); do it with:\n  echo %s > %s\n",
                u.driver.c_str(), u.function.c_str(), bind.c_str(), strerror(errno), u.function.c_str(),
                bind.c_str());
      }
    }
  }

 private:
  // Every I/O BAR the kernel assigned, from the functions' resource files.
  void ScanIoRanges() {
    std::string dir = options_.sysfsRoot + "/bus/pci/devices";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
      uint8_t bus, devfn;
      if (!ParseFunctionName(e->d_name, &bus, &devfn)) continue;
      std::string text;
      if (!ReadWholeFile((dir + "/" + e->d_name + "/resource").c_str(), &text)) continue;
      size_t at = 0;
      for (int line = 0; line < 6 && at < text.size(); ++line) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        unsigned long long first = 0, last = 0, flags = 0;
        if (sscanf(text.substr(at, end - at).c_str(), "%llx %llx %llx", &first, &last, &flags) == 3 &&
            (flags & kIoResourceFlag) && first != 0 && last >= first && last <= 0xFFFF) {
          ranges_.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last), bus, devfn});
        }
        at = end + 1;
      }
    }
    closedir(d);
  }

  bool Reachable(uint16_t port, int width) {
    if (!options_.ports.in || !options_.ports.out) return false;
    uint32_t last = port + static_cast<uint32_t>(width) - 1;
    if (port >= kConfigPortsFirst && last <= kConfigPortsLast) return true;
    for (IoRange& r : ranges_) {
      if (port < r.first || last > r.last) continue;
      if (!r.checked) EnableIoDecoding(r);
      return true;
    }
    return false;
  }

  void EnableIoDecoding(IoRange& r) {
    r.checked = true;
    uint8_t command = static_cast<uint8_t>(PciBiosRead(r.bus, r.devfn, kCommandRegister, 1));
    if (command & kIoSpaceEnable) return;
    decoding_.push_back({r.bus, r.devfn, command});
    PciBiosWrite(r.bus, r.devfn, kCommandRegister, 1, command | kIoSpaceEnable);
  }

  int ConfigFd(uint8_t bus, uint8_t devfn) {
    uint16_t key = static_cast<uint16_t>((bus << 8) | devfn);
    auto it = fds_.find(key);
    if (it != fds_.end()) return it->second;
    std::string path = SysfsFunctionDir(options_.sysfsRoot, bus, devfn) + "/config";
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    fds_[key] = fd;  // an absent function stays absent for the run
    return fd;
  }

  InternalOptions options_;
  std::vector<IoRange> ranges_;
  std::vector<DecodingChange> decoding_;
  std::vector<Unbound> unbound_;
  std::map<uint16_t, int> fds_;
};

void ReleaseAtExit() {
  if (g_liveInternal) g_liveInternal->Release();
}

}  // namespace

std::unique_ptr<PlatformBackend> MakeInternalBackendUnchecked(const InternalOptions& options) {
  return std::make_unique<InternalBackend>(options);
}

std::unique_ptr<PlatformBackend> MakeInternalBackend(const InternalOptions& options) {
  HostAccessFacts facts =
      ReadHostAccessFacts("/proc/self/status", options.sysfsRoot + "/kernel/security/lockdown");
  std::string refusal = InternalAccessRefusal(facts);
  if (!refusal.empty()) {
    fprintf(stderr, "%s\n", refusal.c_str());
    return nullptr;
  }
  InternalOptions granted = options;
  if (!granted.ports.in || !granted.ports.out) granted.ports = MachinePorts();
#ifdef ETHBURN_HAVE_PORT_IO
  if (iopl(3) != 0) {
    fprintf(stderr,
            "--programmer internal: the kernel refused I/O port access (iopl: %s).\n"
            "It needs root or the CAP_SYS_RAWIO capability, and a kernel that is not in lockdown.\n",
            strerror(errno));
    return nullptr;
  }
#endif
  return MakeInternalBackendUnchecked(granted);
}
