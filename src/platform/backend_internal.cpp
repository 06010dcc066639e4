// This computer: Linux on x86. Ports through ioperm/iopl, the PCI BIOS
// service through the kernel's configuration-space files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/backend.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define ETHBURN_HAVE_PORT_IO 1
#endif

namespace {

#ifdef ETHBURN_HAVE_PORT_IO

class InternalBackend : public PlatformBackend {
 public:
  uint32_t PortIn(uint16_t port, int width) override {
    switch (width) {
      case 1: return inb(port);
      case 2: return inw(port);
      default: return inl(port);
    }
  }
  void PortOut(uint16_t port, int width, uint32_t value) override {
    switch (width) {
      case 1: outb(static_cast<uint8_t>(value), port); break;
      case 2: outw(static_cast<uint16_t>(value), port); break;
      default: outl(value, port); break;
    }
  }
  uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) override {
    uint8_t buf[2] = {0xFF, 0xFF};
    int fd = OpenConfig(bus, devfn, O_RDONLY);
    if (fd >= 0) {
      if (pread(fd, buf, width, reg) != width) buf[0] = buf[1] = 0xFF;
      close(fd);
    }
    return width == 1 ? buf[0] : static_cast<uint16_t>(buf[0] | (buf[1] << 8));
  }
  void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) override {
    uint8_t buf[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    int fd = OpenConfig(bus, devfn, O_WRONLY);
    if (fd < 0) return;
    if (pwrite(fd, buf, width, reg) != width) {
      // The BIOS service reports nothing either; the caller verifies.
    }
    close(fd);
  }
  void DelayMs(uint32_t ms) override {
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  // A Linux host does not reach the system BIOS services.
  bool BiosInt15(uint16_t) override { return false; }
  time_t Time() override { return time(nullptr); }

 private:
  static int OpenConfig(uint8_t bus, uint8_t devfn, int flags) {
    char path[64];
    snprintf(path, sizeof path, "/sys/bus/pci/devices/0000:%02x:%02x.%x/config", bus, devfn >> 3, devfn & 7);
    return open(path, flags);
  }
};

#endif

}  // namespace

std::unique_ptr<PlatformBackend> MakeInternalBackend() {
#ifdef ETHBURN_HAVE_PORT_IO
  if (iopl(3) != 0) {
    fprintf(stderr,
            "--programmer internal: I/O port access was refused (%s); it needs root "
            "(or the CAP_SYS_RAWIO capability)\n",
            strerror(errno));
    return nullptr;
  }
  return std::make_unique<InternalBackend>();
#else
  fprintf(stderr, "--programmer internal: this build has no x86 port access on this machine\n");
  return nullptr;
#endif
}
