/*
 * Models one network controller: its configuration space, its I/O registers and the chips reached
 * through them. A register write is merged into the stored value and, for a command, starts a busy
 * period on the shared virtual clock. CompleteDue later carries out what has run its time, and
 * Complete puts the result and the flipped flag where the program polls for them. Parts are loaded
 * first, then PowerUp sets the registers and runs the first autoload. Code outside can hook
 * registers and add autoload steps.
 */
#include "sim/controller.h"

#include <algorithm>

#include "sim/regs.h"

namespace sim {

namespace {

constexpr uint16_t kVpdFlag = 0x8000;

constexpr uint32_t kExtGmacStrapWord = 0xE4;  // holds register 0xE6 in bits 16-31

// LaneBits of every 4-bit lane mask, looked up on each register write.
constexpr std::array<uint32_t, 16> kLaneBits = [] {
  std::array<uint32_t, 16> bits{};
  for (unsigned m = 0; m < 16; ++m) bits[m] = LaneBits(static_cast<uint8_t>(m));
  return bits;
}();

}  // namespace

Controller::Controller(const DeviceConfig& config, Clock* clock, Stats* stats)
    : config_(config),
      clock_(clock),
      stats_(stats),
      timer_mode_(config.timer),
      timer_gated_(config.model->timer_gated),
      pci_express_(config.model->pci_express),
      gphy_(Phy::Kind::kGigabit, config.phy_regs_equal),
      ephy_(Phy::Kind::kPciExpress, false) {
  // -1 marks an offset without a register. This must precede InitIo, which enters indexes here and
  // tests for free offsets.
  register_at_.fill(-1);
  vpd_space_.fill(0xFF);
  // The lambdas keep this, so a Controller must stay at its address. An address is rounded down to
  // a multiple of 4 and wraps at the end of the space: address 6 starts at byte 4, lowest byte
  // first.
  vpd_storage_.read = [this](uint16_t address) {
    uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) v |= uint32_t{vpd_space_[((address & ~3u) + i) % vpd_space_.size()]} << (8 * i);
    return v;
  };
  vpd_storage_.write = [this](uint16_t address, uint32_t data) {
    for (unsigned i = 0; i < 4; ++i) {
      vpd_space_[((address & ~3u) + i) % vpd_space_.size()] = static_cast<uint8_t>(data >> (8 * i));
    }
  };
  // A stuck operation starts but CompleteDue passes over it, so its flag never flips.
  stuck_[kOpVpd] = config.vpd_stuck;
  InitConfigSpace();
  InitIo();
}

void Controller::InitConfigSpace() {
  ConfigSpace& cs = config_space_;
  InitHeader(&cs, config_.vendor_id, config_.device_id, config_.class_code, config_.revision, 0x00);
  cs.Set(0x06, 2, 0x0010);  // capabilities list
  cs.Set(0x10, 4, config_.io_base | 1u);
  // The low byte is fixed, so sizing by writing all ones reads back 0xFFFFFF01: bit 0 still says
  // I/O, and the lowest writable bit gives the 256 bytes.
  cs.SetWritable(0x10, 4, 0xFFFFFF00);  // 256 bytes of I/O space
  cs.Set(0x18, 4, config_.mem_bar2);
  cs.SetWritable(0x18, 4, 0xFFFFF000);  // 4 KB of memory space
  cs.Set(0x1C, 4, config_.mem_bar3);
  cs.SetWritable(0x1C, 4, 0xFFFFC000);  // 16 KB of memory space
  cs.Set(0x2C, 2, config_.subsystem_vendor_id);
  cs.Set(0x2E, 2, config_.subsystem_id);
  cs.Set(0x3C, 1, config_.irq);
  cs.Set(0x3D, 1, 0x01);  // INTA
  // The VPD capability: identifier and next pointer just below the address
  // register.
  uint8_t cap = static_cast<uint8_t>(model().vpd_reg - 2);
  // The header points to a list of one entry: identifier 3 is VPD and a next pointer of 0 ends it.
  cs.Set(0x34, 1, cap);
  cs.Set(cap, 1, 0x03);
  cs.Set(cap + 1, 1, 0x00);
  cs.SetWritable(model().vpd_reg, 2, 0xFFFF);
  cs.SetWritable(model().vpd_data, 4, 0xFFFFFFFF);
  // The VPD flag is polled through configuration space and not the I/O block, so this path must
  // finish due operations too.
  cs.SetAccessHook([this] { Update(); });
  cs.SetWriteHook([this](uint8_t reg, int width) { OnConfigWrite(reg, width); });
}

// Every byte of the register maps to its entry, by an index that stays valid while registers_
// grows. An overlap would take bytes from the earlier register, so callers check for free offsets
// first.
void Controller::AddRegister(uint8_t first, uint8_t size, Kind kind) {
  registers_.push_back({first, size, kind, {}});
  for (int i = 0; i < size; ++i) register_at_[first + i] = static_cast<int16_t>(registers_.size() - 1);
}

void Controller::InitIo() {
  AddRegister(REG_1C, 4, Kind::kFixed1C);
  AddRegister(REG_TIMER, 4, Kind::kTimer);
  AddRegister(REG_EEPROM_CMD, 1, Kind::kEepromCommand);
  AddRegister(REG_TIMER_CLOCK, 1, Kind::kTimerMultiplier);
  AddRegister(REG_TIMER_ENABLE, 4, Kind::kTimerGate);
  AddRegister(REG_GPHY_ACCESS, 4, Kind::kGphy);
  AddRegister(REG_EXT_GMAC_CMD, 4, Kind::kExtGmacCommand);
  AddRegister(REG_EPHY_ACCESS, 4, Kind::kEphy);
  AddRegister(REG_OCP_CMD, 4, Kind::kOcpCommand);
  AddRegister(REG_TWI_CMD, 1, Kind::kStorage);
  AddRegister(REG_EFUSE_ACCESS, 4, Kind::kStorage);
  uint8_t sw = model().efuse_switch;
  // A switch offset of 0 means the model has none; one inside a register already added keeps that
  // register's behaviour.
  if (sw != 0 && register_at_[sw] < 0) AddRegister(sw, 1, Kind::kStorage);
}

bool Controller::LoadParts(const std::string& displayName, std::string* error) {
  auto load = [&](std::unique_ptr<PartImage>& part, size_t size, const std::string& file, const char* key) {
    // The image is made even when no file is named, so the controller then has a part with its
    // initial contents. A part that the controller lacks stays null.
    part = std::make_unique<PartImage>(size);
    if (file.empty()) return true;
    std::string why;
    if (part->Load(file, &why)) return true;
    *error = displayName + ": " + config_.key + "." + key + ".file: " + why;
    return false;
  };
  if (config_.eeprom.type != EepromType::kNone &&
      !load(eeprom_, EepromBytes(config_.eeprom.type), config_.eeprom.file, "eeprom")) {
    return false;
  }
  if (model().efuse_generation > 0 && !load(efuse_, kEfuseBytes, config_.efuse.file, "efuse")) return false;
  if (model().has_mgmt && !load(flash_, FlashBytesFromJedec(config_.flash.jedec), config_.flash.file, "flash")) {
    return false;
  }
  return true;
}

bool Controller::SaveParts(std::string* error) const {
  bool ok = true;
  for (const auto* part : {&eeprom_, &efuse_, &flash_}) {
    std::string why;
    // All parts are tried even after a failure, and the first reason is the one reported. Null
    // pointers are parts this controller does not have.
    if (*part && !(*part)->SaveIfWritten(&why)) {
      if (ok) *error = why;
      ok = false;
    }
  }
  return ok;
}

void Controller::PowerUp() {
  // Clearing comes first; the straps and configured values below would otherwise be lost.
  io_.fill(0);
  SetStoredIo(REG_TCR, 4, config_.tcr);
  bool bigEeprom = config_.eeprom.type == EepromType::k93C56 || config_.eeprom.type == EepromType::k93C66;
  io_[REG_RCR] = bigEeprom ? RCR_EEPROM_LARGE : 0;
  io_[REG_CONFIG1] = config_.config1;
  io_[REG_STRAP] = config_.strap_f9 ? 0x01 : 0x00;
  timer_base_ns_ = clock_->NowNs();
  timer_base_count_ = 0;
  gphy_.PowerUp();
  ephy_.PowerUp();
  bool strappedAsG8 = model().strap_g8_capable && config_.strap_g8;
  // The strap register is the upper half of this word, so 0x00010000 makes it read 1. It reads 0
  // only if the model can be strapped that way and the machine file asks for it.
  ext_gmac_.Set(kExtGmacStrapWord, strappedAsG8 ? 0 : 0x00010000);
  for (Pending& p : pending_) p = Pending{};
  // Zero counts as already due, which leaves CompleteDue to work out the true earliest end.
  next_done_ns_ = 0;
  // At power-up the autoload is done at once, without the busy period that a command to the EEPROM
  // register starts.
  Autoload();
}

// ---- I/O block

bool Controller::RouteRegister(uint8_t offset, int size, RegisterHook hook) {
  // The sum is made as int, so an offset near the end of the block cannot wrap round and pass.
  if (size < 1 || size > 4 || offset + size > kIoBytes) return false;
  int16_t at = register_at_[offset];
  if (at >= 0) {
    IoRegister& r = registers_[static_cast<size_t>(at)];
    // An existing register is hooked only on an exact match: asking for 2 bytes of a 4-byte
    // register fails. A second hook replaces the first.
    if (r.first != offset || r.size != size) return false;
    r.hook = std::move(hook);
    return true;
  }
  for (int i = 0; i < size; ++i) {
    if (register_at_[offset + i] >= 0) return false;
  }
  AddRegister(offset, static_cast<uint8_t>(size), Kind::kStorage);
  registers_.back().hook = std::move(hook);
  return true;
}

// The end of an autoload clears the mode field, which locks the registers again.
bool Controller::IdUnlocked() const { return (io_[REG_EEPROM_CMD] & EECMD_MODE_MASK) == EECMD_MODE_CONFIG_WRITE; }

uint32_t Controller::PeekIo(uint8_t offset, int width) {
  // Operations whose time has come are finished first, so their results show in the value.
  Update();
  return ReadBytes(offset, width);
}

// Bytes past the end of the block read as 0.
uint32_t Controller::ReadSpanning(uint8_t offset, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width && offset + i < kIoBytes; ++i) {
    v |= ReadBytes(static_cast<uint8_t>(offset + i), 1) << (8 * i);
  }
  return v;
}

void Controller::WriteSpanning(uint8_t offset, int width, uint32_t value) {
  // Bytes go in rising order, so a command's lower bytes are stored before its top byte, which
  // holds the flag, starts it.
  for (int i = 0; i < width && offset + i < kIoBytes; ++i) {
    WriteBytes(static_cast<uint8_t>(offset + i), 1, (value >> (8 * i)) & 0xFF);
  }
}

void Controller::WriteRegister(IoRegister& r, uint32_t value, uint8_t laneMask) {
  uint32_t bits = kLaneBits[laneMask & 0xF];
  uint32_t stored = StoredIo(r.first, r.size);
  // Only the lanes in the mask change: with mask 0x3, stored 0x11223344 and value 0xAAAABBBB give
  // 0x1122BBBB.
  uint32_t merged = (stored & ~bits) | (value & bits);
  switch (r.kind) {
    // The write is dropped and a hook on this register is not called.
    case Kind::kFixed1C: return;
    case Kind::kTimer:
      // Loading the counter: it runs on from the value written.
      timer_base_count_ = (RunningCount() & ~bits) | (value & bits);
      // Set after RunningCount, which still needs the old base to tell the count so far.
      timer_base_ns_ = clock_->NowNs();
      break;
    case Kind::kTimerGate:
    case Kind::kTimerMultiplier:
      // Rebasing comes before the store so that time already passed is counted under the old
      // setting.
      RebaseTimer();
      SetStoredIo(r.first, r.size, merged);
      break;
    case Kind::kEepromCommand: {
      bool busy = autoload_busy();
      if (busy) merged = (merged & ~EECMD_MODE_MASK) | (stored & EECMD_MODE_MASK);  // a reload runs to its end
      SetStoredIo(r.first, 1, merged);
      // During a reload the mode field still says autoload, so without the busy test any write to
      // this register would start the reload again.
      if (!busy && (merged & EECMD_MODE_MASK) == EECMD_MODE_AUTOLOAD) Start(kOpAutoload, 0, kAutoloadNs);
      break;
    }
    case Kind::kGphy:
    case Kind::kEphy:
    case Kind::kExtGmacCommand:
    case Kind::kOcpCommand: {
      SetStoredIo(r.first, r.size, merged);
      if (!(laneMask & 0x8)) break;  // commands start with the byte that holds the flag
      Op op = r.kind == Kind::kGphy ? kOpGphy : r.kind == Kind::kEphy ? kOpEphy
              : r.kind == Kind::kOcpCommand ? kOpOcp : kOpExtGmac;
      uint64_t busyNs = op == kOpGphy || op == kOpEphy ? kPhyAccessNs : op == kOpOcp ? kOcpAccessNs
                                                                                     : kExtGmacAccessNs;
      // The command is the whole merged register, including lower bytes left by earlier, narrower
      // writes.
      Start(op, merged, busyNs);
      break;
    }
    case Kind::kStorage: SetStoredIo(r.first, r.size, merged); break;
  }
  if (r.hook.write) r.hook.write(StoredIo(r.first, r.size));
}

// ---- Busy periods

void Controller::Start(Op op, uint32_t command, uint64_t busyNs) {
  Pending& p = pending_[op];
  p.active = true;  // a new command replaces one that has not finished
  p.done_ns = clock_->NowNs() + busyNs;
  p.command = command;
  // The data is taken at the start, so a later write to the data register does not alter the
  // running operation.
  if (op == kOpOcp) p.data = StoredIo(REG_OCP_DATA, 4);
  if (op == kOpVpd) p.data = config_space_.Get(model().vpd_data, 4);
  // A replaced command may leave its earlier time here; CompleteDue then finds nothing due and
  // works the time out again.
  next_done_ns_ = std::min(next_done_ns_, p.done_ns);
}

void Controller::CompleteDue() {
  uint64_t now = clock_->NowNs();
  for (;;) {
    int next = -1;
    for (int i = 0; i < kOpCount; ++i) {
      const Pending& p = pending_[i];
      if (!p.active || stuck_[i] || p.done_ns > now) continue;
      // The earliest end goes first: at time 500, an operation due at 200 is completed before one
      // due at 300. On a tie the lower index wins.
      if (next < 0 || p.done_ns < pending_[next].done_ns) next = i;
    }
    if (next < 0) break;
    // Cleared before Complete, so that an operation started again by an autoload step is not
    // cancelled afterwards.
    pending_[next].active = false;
    Complete(static_cast<Op>(next));
  }
  // Stuck operations are left out; with nothing else running the time stays at its maximum.
  next_done_ns_ = UINT64_MAX;
  for (int i = 0; i < kOpCount; ++i) {
    if (pending_[i].active && !stuck_[i]) next_done_ns_ = std::min(next_done_ns_, pending_[i].done_ns);
  }
}

void Controller::Complete(Op op) {
  const Pending& p = pending_[op];
  uint32_t cmd = p.command;
  bool write = (cmd & WINDOW_FLAG) != 0;
  switch (op) {
    case kOpGphy:
    case kOpEphy: {
      Phy& phy = op == kOpGphy ? gphy_ : ephy_;
      uint8_t reg = static_cast<uint8_t>((cmd >> 16) & 0x1F);
      uint8_t at = op == kOpGphy ? REG_GPHY_ACCESS : REG_EPHY_ACCESS;
      if (write) {
        phy.Write(reg, static_cast<uint16_t>(cmd));
        SetStoredIo(at, 4, cmd & ~WINDOW_FLAG);
      } else {
        // The register number stays in the upper half and the value read fills the lower: register
        // 5 holding 0x1234 gives 0x00051234 plus the flag. A read ends with the flag set, a write
        // with it clear.
        SetStoredIo(at, 4, (cmd & 0x7FFF0000) | phy.Read(reg) | WINDOW_FLAG);
      }
      break;
    }
    case kOpOcp:
      if (write) {
        // The low 12 bits are the address and the next 4 the byte lanes: 0x3A40 writes lanes 0x3
        // at 0xA40.
        ocp_.Write(cmd & 0xFFF, p.data, static_cast<uint8_t>((cmd >> 12) & 0xF));
        SetStoredIo(REG_OCP_CMD, 4, cmd & ~WINDOW_FLAG);
      } else {
        SetStoredIo(REG_OCP_DATA, 4, ocp_.Read(cmd & 0xFFF));
        SetStoredIo(REG_OCP_CMD, 4, cmd | WINDOW_FLAG);
      }
      break;
    case kOpExtGmac:
      // Read-only registers: a write command completes and changes nothing.
      if (write) {
        SetStoredIo(REG_EXT_GMAC_CMD, 4, cmd & ~WINDOW_FLAG);
      } else {
        SetStoredIo(REG_EXT_GMAC_DATA, 4, ext_gmac_.Read(cmd & 0xFFF));
        SetStoredIo(REG_EXT_GMAC_CMD, 4, cmd | WINDOW_FLAG);
      }
      break;
    case kOpVpd: {
      // VPD has its own flag, bit 15 of the address word. A write started with 0x8010 ends as
      // 0x0010, and a read started with 0x0010 ends as 0x8010.
      uint16_t word = static_cast<uint16_t>(cmd);
      uint16_t address = word & 0x7FFF;
      if (word & kVpdFlag) {
        vpd_storage_.write(address, p.data);
        config_space_.Set(model().vpd_reg, 2, address);
      } else {
        config_space_.Set(model().vpd_data, 4, vpd_storage_.read(address));
        config_space_.Set(model().vpd_reg, 2, address | kVpdFlag);
      }
      break;
    }
    case kOpAutoload:
      Autoload();
      io_[REG_EEPROM_CMD] &= static_cast<uint8_t>(~EECMD_MODE_MASK);
      break;
    case kOpCount: break;
  }
}

void Controller::OnConfigWrite(uint8_t reg, int width) {
  // A VPD operation starts with the write of the byte that holds the flag.
  unsigned flagByte = model().vpd_reg + 1u;
  // Any write that covers the flag byte counts. With vpd_reg at 0xD2, two bytes at 0xD2 start an
  // operation but one byte there does not.
  if (reg > flagByte || reg + static_cast<unsigned>(width) <= flagByte) return;
  uint16_t word = static_cast<uint16_t>(config_space_.Get(model().vpd_reg, 2));
  Start(kOpVpd, word, (word & kVpdFlag) ? kVpdWriteNs : kVpdReadNs);
}

void Controller::SetWindowStuck(Window window, bool stuck) {
  stuck_[static_cast<int>(window)] = stuck;
  // The stored time leaves stuck windows out, so after a release it could hide an operation long
  // due; zero forces a new look.
  next_done_ns_ = 0;
}

uint64_t Controller::ReadCount(uint8_t offset, int width) const {
  static const int kWidths[3] = {1, 2, 4};
  uint64_t n = 0;
  for (int o = 0; o < kIoBytes; ++o) {
    for (int w = 0; w < 3; ++w) {
      // A read counts once if it overlaps the range at all: a 4-byte read at 0x60 counts for the
      // single byte 0x62.
      if (o < offset + width && offset < o + kWidths[w]) n += reads_[o][w];
    }
  }
  return n;
}

void Controller::ClearReadCounts() {
  for (auto& r : reads_) r.fill(0);
}

// ---- Timer

// ---- Autoload

bool Controller::autoload_busy() const { return pending_[kOpAutoload].active; }

void Controller::Autoload() {
  // The configured address goes in first, so that the steps, run in order, can replace it.
  LoadIdRegisters(config_.mac);
  for (auto& step : autoload_steps_) step(*this);
}

void Controller::LoadIdRegisters(const std::array<uint8_t, 6>& mac) {
  for (size_t i = 0; i < mac.size(); ++i) io_[REG_IDR0 + i] = mac[i];
}

std::array<uint8_t, 6> Controller::Mac() const {
  std::array<uint8_t, 6> mac;
  // These are the present register values, which may differ from the configured address.
  for (size_t i = 0; i < mac.size(); ++i) mac[i] = io_[REG_IDR0 + i];
  return mac;
}

// Only configuration space changes; config_ keeps the machine file's values, and PowerUp itself
// does not put them back.
void Controller::SetPciIds(uint16_t vendor, uint16_t device, uint16_t subsystemVendor, uint16_t subsystem) {
  config_space_.Set(0x00, 2, vendor);
  config_space_.Set(0x02, 2, device);
  config_space_.Set(0x2C, 2, subsystemVendor);
  config_space_.Set(0x2E, 2, subsystem);
}

}  // namespace sim
