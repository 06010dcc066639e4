// The board: the machine file's devices on the PCI bus, port dispatch, the
// BIOS services, virtual time, and what is saved at exit.
#include "sim/board.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/controller.h"
#include "sim/controller_parts.h"
#include "sim/machine_file.h"
#include "sim/part_image.h"
#include "sim/pci_bus.h"

namespace sim {

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint64_t kBiosCallPortAccesses = 2;  // the BIOS makes a configuration cycle itself

// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; width 2 gives
// 0xFFFF.
uint32_t WidthMask(int width) { return width >= 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1; }
// Ports are 8, 16 or 32 bits wide; anything else is taken as 32.
int PortWidth(int width) { return width == 1 || width == 2 ? width : 4; }

}  // namespace

// The members' order matters at destruction, which runs backwards: the parts go first, then the
// controllers, and only then the clock and statistics that the controllers point to.
struct Board::Impl {
  MachineConfig config;
  Clock clock;
  Stats stats;
  PciBus bus;
  std::vector<std::unique_ptr<Controller>> controllers;
  std::vector<std::unique_ptr<ControllerParts>> parts;  // one per controller
  std::function<void()> power_cut;
  std::function<void(int)> signal_hook;
  uint64_t accesses = 0;
  bool powered = true;

  // The next access count at which the file's signal comes or the power
  // goes (never when it sets neither).
  uint64_t event_at = UINT64_MAX;

  // Counts a port access; false once the power is off. On every access, so
  // the events are the one branch taken out of line.
  bool Access(Board* board) {
    // With the power off an access is neither counted nor charged to the clock.
    if (!powered) return false;
    if (++accesses == event_at) return Event(board);
    clock.Advance(config.port_access_ns);
    return true;
  }
  [[gnu::noinline]] bool Event(Board* board);  // out of the access path
  uint64_t NextEvent() const;
  // The bus is asked first, then a controller that takes the access whole; only then is it split
  // into bytes. A single byte that nobody claims reads 0xFF, which also ends the recursion through
  // InBytes.
  uint32_t In(uint16_t port, int width) {
    if (bus.ClaimsPort(port, width)) return bus.PortIn(port, width);
    if (Controller* c = Decoder(port, width)) return c->IoRead(static_cast<uint8_t>(port - c->io_base()), width);
    return width == 1 ? 0xFF : InBytes(port, width);
  }
  void Out(uint16_t port, int width, uint32_t value) {
    if (bus.ClaimsPort(port, width)) return bus.PortOut(port, width, value);
    if (Controller* c = Decoder(port, width)) return c->IoWrite(static_cast<uint8_t>(port - c->io_base()), width, value);
    if (width != 1) OutBytes(port, width, value);
  }
  uint32_t InBytes(uint16_t port, int width);
  void OutBytes(uint16_t port, int width, uint32_t value);
  Controller* Decoder(uint16_t port, int width) {
    for (auto& c : controllers) {
      if (c->DecodesPort(port, width)) return c.get();
    }
    return nullptr;
  }
};

bool Board::Impl::Event(Board* board) {
  // NextEvent looks only at counts above the present one, so the event now being handled drops
  // out.
  event_at = NextEvent();  // before the handlers, which may make accesses of their own
  if (config.signal_after != 0 && accesses == config.signal_after) {
    if (signal_hook) {
      signal_hook(config.signal);
    } else {
      raise(config.signal);
    }
  }
  if (config.power_cut_after != 0 && accesses == config.power_cut_after) {
    // This must come before powered is cleared, because Save skips Update once the power is off.
    for (auto& c : controllers) c->Update();  // what was done by now stays done
    powered = false;
    if (power_cut) {
      power_cut();
    } else {
      // _Exit does not flush the standard streams, so standard output is flushed by hand after the
      // parts are saved.
      std::string error;
      board->Save(&error);
      fflush(stdout);
      _Exit(137);
    }
    // False keeps the access from being made: PortIn then returns all ones and PortOut drops the
    // value.
    return false;
  }
  clock.Advance(config.port_access_ns);
  return true;
}

uint64_t Board::Impl::NextEvent() const {
  uint64_t next = UINT64_MAX;
  // An unset event is 0 and so never lies above accesses. With the signal at 5 and the power cut
  // at 9, the result is 5 at the start and 9 once access 5 is reached.
  for (uint64_t at : {config.signal_after, config.power_cut_after}) {
    if (at > accesses && at < next) next = at;
  }
  return next;
}

// An access that no single target takes whole is made byte by byte, so that
// one straddling a range's end reaches the bytes inside it.
uint32_t Board::Impl::InBytes(uint16_t port, int width) {
  uint32_t v = 0;
  // Each byte goes back through In and may find its own target. A 4-byte read two bytes before the
  // end of a controller's block takes its low half from the controller and, if nothing follows,
  // 0xFFFF as its high half.
  for (int i = 0; i < width; ++i) v |= In(static_cast<uint16_t>(port + i), 1) << (8 * i);
  return v;
}

void Board::Impl::OutBytes(uint16_t port, int width, uint32_t value) {
  for (int i = 0; i < width; ++i) Out(static_cast<uint16_t>(port + i), 1, (value >> (8 * i)) & 0xFF);
}

Board::Board(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Board::~Board() = default;

std::unique_ptr<Board> Board::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read: " + strerror(errno);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  size_t slash = path.rfind('/');
  // "dir/m.json" gives "dir", "/m.json" gives "/" and a bare "m.json" gives an empty folder.
  std::string baseDir = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  return FromJson(text.str(), baseDir, path, error);
}

std::unique_ptr<Board> Board::FromJson(const std::string& jsonText, const std::string& baseDir,
                                       const std::string& displayName, std::string* error) {
  // Impl lives on the heap from the start, so the clock and statistics addresses handed to the
  // controllers stay valid when ownership passes to the Board.
  auto impl = std::make_unique<Impl>();
  if (!ParseMachineFile(jsonText, baseDir, displayName, &impl->config, error)) return nullptr;
  for (const BridgeConfig& b : impl->config.bridges) impl->bus.AddBridge(b);
  for (const DeviceConfig& d : impl->config.devices) {
    if (!d.model) {
      impl->bus.AddPlainFunction(d);
      continue;
    }
    auto c = std::make_unique<Controller>(d, &impl->clock, &impl->stats);
    if (!c->LoadParts(displayName, error)) return nullptr;
    // Parts and controllers are appended in the same pass, so one index serves PartsAt and
    // ControllerAt; functions without a model take no index.
    impl->parts.push_back(std::make_unique<ControllerParts>(*c));
    impl->bus.Attach(d.bus, d.dev, d.fun, c->config_space());
    impl->controllers.push_back(std::move(c));
  }
  impl->bus.MarkMultiFunctionDevices();
  // Until this is set event_at is UINT64_MAX and no event would fire.
  impl->event_at = impl->NextEvent();
  // Power comes last, when every part is loaded and attached, because PowerUp runs an autoload
  // with the steps registered by then.
  for (auto& c : impl->controllers) c->PowerUp();
  return std::unique_ptr<Board>(new Board(std::move(impl)));
}

uint32_t Board::PortIn(uint16_t port, int width) {
  width = PortWidth(width);
  // The access at which the power goes is counted in accesses but not in port_reads. The mask
  // makes a refused byte read 0xFF, not 0xFFFFFFFF.
  if (!impl_->Access(this)) return kAllOnes & WidthMask(width);
  ++impl_->stats.port_reads;
  return impl_->In(port, width) & WidthMask(width);
}

void Board::PortOut(uint16_t port, int width, uint32_t value) {
  width = PortWidth(width);
  if (!impl_->Access(this)) return;
  ++impl_->stats.port_writes;
  impl_->Out(port, width, value & WidthMask(width));
}

uint16_t Board::PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) {
  // BIOS calls do not pass through Access: they take time but do not bring the signal or the power
  // cut nearer.
  if (!impl_->powered) return static_cast<uint16_t>(WidthMask(width));
  ++impl_->stats.pci_bios_calls;
  impl_->clock.Advance(kBiosCallPortAccesses * impl_->config.port_access_ns);
  return impl_->bus.BiosRead(bus, devfn, reg, width);
}

void Board::PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) {
  if (!impl_->powered) return;
  ++impl_->stats.pci_bios_calls;
  impl_->clock.Advance(kBiosCallPortAccesses * impl_->config.port_access_ns);
  impl_->bus.BiosWrite(bus, devfn, reg, width, value);
}

void Board::DelayMs(uint32_t ms) {
  // The clock moves first so that Update sees the end of the wait. It moves with the power off
  // too, but then no controller is updated.
  impl_->clock.AdvanceMs(ms);
  // The product is made in 64 bits; in 32 bits it would overflow from 4,294,968 ms on.
  impl_->stats.delay_us += uint64_t{ms} * 1000;
  // What finishes during the wait is done, whether or not anyone looks.
  if (impl_->powered) {
    for (auto& c : impl_->controllers) c->Update();
  }
}

bool Board::BiosInt15(uint16_t) {
  ++impl_->stats.bios_notifications;
  return true;
}

time_t Board::Time() const {
  // The division drops the fraction: 1,999,999,999 ns count as one second.
  return static_cast<time_t>(impl_->config.start_time + impl_->clock.NowNs() / 1000000000u);
}

Clock& Board::clock() { return impl_->clock; }
const Stats& Board::stats() const { return impl_->stats; }
Stats& Board::mutable_stats() { return impl_->stats; }

// A failure does not stop the saving of the other parts or the statistics; *error keeps the first
// reason and the result is false.
bool Board::Save(std::string* error) {
  bool ok = true;
  auto note = [&](const std::string& why) {
    if (ok) *error = why;
    ok = false;
  };
  for (auto& c : impl_->controllers) {
    // After a power cut the clock may have run on, and an update would finish operations that the
    // cut interrupted.
    if (impl_->powered) c->Update();
    std::string why;
    if (!c->SaveParts(&why)) note(why);
  }
  if (!impl_->config.stats.empty()) {
    std::string why;
    std::string json = StatsJson(impl_->stats, impl_->clock.NowNs() / 1000);
    if (!WriteFileAtomically(impl_->config.stats, json, &why)) note(why);
  }
  return ok;
}

ControllerParts* Board::PartsAt(size_t index) {
  return index < impl_->parts.size() ? impl_->parts[index].get() : nullptr;
}

// An empty function brings back the default, since Event tests the handler before calling it; the
// same holds for the signal handler.
void Board::SetPowerCutHandler(std::function<void()> handler) { impl_->power_cut = std::move(handler); }
void Board::SetSignalHandler(std::function<void(int)> handler) { impl_->signal_hook = std::move(handler); }
bool Board::powered() const { return impl_->powered; }
uint64_t Board::port_accesses() const { return impl_->accesses; }

Controller* Board::FindController(uint8_t bus, uint8_t dev, uint8_t fun) {
  for (auto& c : impl_->controllers) {
    if (c->bus() == bus && c->dev() == dev && c->fun() == fun) return c.get();
  }
  return nullptr;
}

Controller* Board::ControllerAt(size_t index) {
  return index < impl_->controllers.size() ? impl_->controllers[index].get() : nullptr;
}

size_t Board::ControllerCount() const { return impl_->controllers.size(); }
uint32_t Board::PciAddressLatch() const { return impl_->bus.address_latch(); }

}  // namespace sim
