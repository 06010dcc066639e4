/*
 * Routes configuration accesses to the register bytes of simulated PCI functions. Port accesses
 * take their target from the address latch, BIOS calls pass it directly, and both go through
 * PciBus::Read and Write to a lookup by bus and devfn. The ConfigSpace found there runs its hooks
 * and applies the write masks, while Set and SetWritable bypass both for the device side.
 * Functions have to be attached before MarkMultiFunctionDevices runs, since it looks only at those
 * already in the map.
 */
#include "sim/pci_bus.h"

#include "sim/regs.h"

namespace sim {

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint16_t kBridgeVendor = 0xC0DE;
constexpr uint16_t kBridgeDevice = 0xB001;
constexpr uint32_t kBridgeClass = 0x060400;
// Command register bits software may set: I/O, memory, bus master, parity
// error response, SERR, interrupt disable.
constexpr uint32_t kCommandWritable = 0x0547;

// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; width 2 gives
// 0xFFFF.
uint32_t WidthMask(int width) { return width >= 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1; }

}  // namespace

uint32_t ConfigSpace::Read(uint8_t reg, int width) {
  if (access_hook_) access_hook_();
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    // Wider than reg, so an access at 0xFE runs on to 0x100 instead of wrapping to register 0.
    unsigned at = reg + static_cast<unsigned>(i);
    uint32_t b = at < 256 ? bytes_[at] : 0xFF;
    v |= b << (8 * i);
  }
  return v;
}

void ConfigSpace::Write(uint8_t reg, int width, uint32_t value) {
  if (access_hook_) access_hook_();
  for (int i = 0; i < width; ++i) {
    unsigned at = reg + static_cast<unsigned>(i);
    if (at >= 256) break;
    uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    // Masked bits come from the write, the others stay. With 0x07 stored and mask 0x47, writing
    // 0xFF leaves 0x47.
    bytes_[at] = static_cast<uint8_t>((bytes_[at] & ~writable_[at]) | (b & writable_[at]));
  }
  // Runs after the bytes are stored, so the hook can read the merged result.
  if (write_hook_) write_hook_(reg, width);
}

// Takes what the inline Get does not, such as width 3 or a read across the end. Bytes past 0xFF
// count as zero here, unlike in Read.
uint32_t ConfigSpace::GetSlow(uint8_t reg, int width) const {
  uint32_t v = 0;
  for (int i = 0; i < width && reg + i < 256; ++i) v |= uint32_t{bytes_[reg + i]} << (8 * i);
  return v;
}

void ConfigSpace::Set(uint8_t reg, int width, uint32_t value) {
  for (int i = 0; i < width && reg + i < 256; ++i) bytes_[reg + i] = static_cast<uint8_t>(value >> (8 * i));
}

void ConfigSpace::SetWritable(uint8_t reg, int width, uint32_t mask) {
  // Replaces the earlier mask of these bytes rather than adding to it.
  for (int i = 0; i < width && reg + i < 256; ++i) writable_[reg + i] = static_cast<uint8_t>(mask >> (8 * i));
}

void InitHeader(ConfigSpace* space, uint16_t vendor, uint16_t device, uint32_t classCode, uint8_t revision,
                uint8_t headerType) {
  space->Set(0x00, 2, vendor);
  space->Set(0x02, 2, device);
  space->Set(0x04, 2, 0x0007);  // enabled by the BIOS at boot
  space->SetWritable(0x04, 2, kCommandWritable);
  space->Set(0x08, 1, revision);
  // Three bytes, lowest first: 0x060400 puts 0x00 at 0x09, 0x04 at 0x0A and 0x06 at 0x0B.
  space->Set(0x09, 3, classCode);
  space->SetWritable(0x0C, 2, 0xFFFF);  // cache line size, latency timer
  space->Set(0x0E, 1, headerType);
  space->SetWritable(0x3C, 1, 0xFF);    // interrupt line
}

void PciBus::Attach(uint8_t bus, uint8_t dev, uint8_t fun, ConfigSpace* space) {
  // Stores the bare pointer, so the space must outlive its use through the bus. A second function
  // at the same address replaces the first.
  functions_[Key(bus, static_cast<uint8_t>((dev << 3) | fun))] = space;
}

void PciBus::AddBridge(const BridgeConfig& b) {
  auto space = std::make_unique<ConfigSpace>();
  InitHeader(space.get(), kBridgeVendor, kBridgeDevice, kBridgeClass, 0x01, 0x01);
  space->Set(0x18, 1, 0);  // primary bus
  space->Set(0x19, 1, b.secondary);
  space->Set(0x1A, 1, b.subordinate);
  space->SetWritable(0x18, 4, 0xFFFFFFFF);  // bus numbers, secondary latency
  space->SetWritable(0x1C, 2, 0xF0F0);      // I/O base and limit
  space->SetWritable(0x20, 4, 0xFFF0FFF0);  // memory base and limit
  space->SetWritable(0x24, 4, 0xFFF0FFF0);  // prefetchable base and limit
  space->SetWritable(0x3E, 2, 0x0FFF);      // bridge control
  Attach(0, b.dev, b.fun, space.get());
  // Moving the unique_ptr leaves the space where it is, so the pointer just attached stays valid.
  owned_.push_back(std::move(space));
}

void PciBus::AddPlainFunction(const DeviceConfig& d) {
  auto space = std::make_unique<ConfigSpace>();
  InitHeader(space.get(), d.vendor_id, d.device_id, d.class_code, d.revision, 0x00);
  Attach(d.bus, d.dev, d.fun, space.get());
  owned_.push_back(std::move(space));
}

void PciBus::MarkMultiFunctionDevices() {
  for (auto& [key, space] : functions_) {
    if ((key & 7) == 0) continue;
    // Clearing the low three bits gives function 0 of the same device: key 0x19 (device 3,
    // function 1) leads to devfn 0x18.
    ConfigSpace* fun0 = Find(static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key & 0xF8));
    if (fun0) fun0->Set(0x0E, 1, fun0->Get(0x0E, 1) | 0x80);
  }
}

ConfigSpace* PciBus::Find(uint8_t bus, uint8_t devfn) const {
  auto it = functions_.find(Key(bus, devfn));
  return it == functions_.end() ? nullptr : it->second;
}

uint32_t PciBus::Read(uint8_t bus, uint8_t devfn, uint8_t reg, int width) {
  ConfigSpace* space = Find(bus, devfn);
  return space ? space->Read(reg, width) : kAllOnes & WidthMask(width);
}

void PciBus::Write(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint32_t value) {
  if (ConfigSpace* space = Find(bus, devfn)) space->Write(reg, width, value);
}

uint32_t PciBus::PortIn(uint16_t port, int width) {
  if (port == PCI_CONFIG_ADDRESS_PORT) return latch_;
  // The latch supplies the dword, the port the byte within it. Latch 0x80001844 read at port 0xCFE
  // means bus 0, devfn 0x18, register 0x46.
  uint8_t reg = static_cast<uint8_t>((latch_ & 0xFC) | (port & 3));
  return Read(static_cast<uint8_t>(latch_ >> 16), static_cast<uint8_t>(latch_ >> 8), reg, width);
}

void PciBus::PortOut(uint16_t port, int width, uint32_t value) {
  if (port == PCI_CONFIG_ADDRESS_PORT) {
    latch_ = value;
    return;
  }
  uint8_t reg = static_cast<uint8_t>((latch_ & 0xFC) | (port & 3));
  Write(static_cast<uint8_t>(latch_ >> 16), static_cast<uint8_t>(latch_ >> 8), reg, width, value & WidthMask(width));
}

uint16_t PciBus::BiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) {
  // Any width other than 2 is treated as a byte, so only words can be refused.
  if (width == 2 && (reg & 1)) return 0xFFFF;
  return static_cast<uint16_t>(Read(bus, devfn, reg, width == 2 ? 2 : 1));
}

void PciBus::BiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) {
  if (width == 2 && (reg & 1)) return;
  // A byte write drops the upper half of value.
  Write(bus, devfn, reg, width == 2 ? 2 : 1, width == 2 ? value : (value & 0xFF));
}

}  // namespace sim
