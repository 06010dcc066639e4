/*
 * Builds simulated EEPROM, eFuse, SPI flash and management CPU models from a controller's
 * configuration and connects them to its registers through read and write hooks. A register write
 * drives pins or commands on a model, and a register read merges the model's answer into the
 * stored value. The parts must exist before the hooks are used, and the hooks capture this object,
 * so it has to outlive their use. At autoload the EEPROM contents are applied first and the eFuse
 * records second, both bypassing the pin protocols. Ownership of the flash is a single flag,
 * shared by the host's pin path and the management CPU.
 */
#include "sim/controller_parts.h"

#include <vector>

#include "sim/efuse_autoload.h"
#include "sim/model_table.h"
#include "sim/regs.h"

namespace sim {

namespace {

// Chip-type values (the order of the model table) that decide layouts and
// the management firmware's image signature.
constexpr int kVXF6revA = 12, kVXF8 = 19, kVXF9revC = 20, kVXG4revB = 24, kVXG7revA = 36, kVXG7revF = 39;
constexpr int kVXG9revA = 42, kVXG9revB = 43;

// The low nibble of Config1 reports fixed capabilities of the chip: no
// reload changes it.
uint8_t ReloadedConfig1(const Controller& c, uint8_t loaded) {
  // The high nibble comes from the loaded byte and the low nibble from the register: loaded 0xCF
  // over a stored 0x0D gives 0xCD.
  return static_cast<uint8_t>((loaded & 0xF0) | (c.StoredIo(REG_CONFIG1, 1) & 0x0F));
}

constexpr uint64_t kTwiResetNs = 2'000;

// Compared with the first word of the image, low byte first, so a valid image begins with the
// bytes 0x37, 0x6E.
constexpr uint16_t kSignature = 0x6E37;
constexpr unsigned kOtpRecordStart = 0x1C;

// Where the controller finds its settings in the EEPROM image.
struct EepromLayout {
  // All numbers are byte offsets into the image; the identifiers are 16-bit words with the low
  // byte first, the config fields single bytes.
  unsigned nodeId, vid, did, svid, smid;
  unsigned config0, config1, configx, config3, config4, config5;
  bool otpRecords;  // from 0x1C on, a stream of autoload records
};

EepromLayout LayoutOf(int chip) {
  // Newest chips are tested first, so the range check below only ever sees values up to 41. With
  // otpRecords set, the config offsets go unread, because EepromAutoload walks the records
  // instead.
  if (chip >= kVXG9revA) return {0x02, 0x08, 0x0A, 0x0C, 0x0E, 0x14, 0x15, 0x0C, 0x0D, 0x18, 0x19, true};
  bool extended = (chip >= kVXF6revA && chip <= kVXF9revC) || (chip >= kVXG4revB && chip <= kVXG9revB);
  // This layout differs from the last one only in the offsets of config4 and config5: 0x18 and
  // 0x19 here, 0x19 and 0x1F there.
  if (extended) return {0x0E, 0x02, 0x04, 0x06, 0x08, 0x14, 0x15, 0x0C, 0x0D, 0x18, 0x19, false};
  return {0x0E, 0x02, 0x04, 0x06, 0x08, 0x14, 0x15, 0x0C, 0x0D, 0x19, 0x1F, false};
}

EfuseProtocol ProtocolOf(const ModelInfo& m) {
  // Generation 3 decides the protocol by itself; the 16+1 property matters only for the other
  // generations.
  if (m.efuse_generation == 3) return EfuseProtocol::Gen3;
  return m.efuse_16plus1 ? EfuseProtocol::Gen12SixteenPlusOne : EfuseProtocol::Gen12Plain;
}

// The autoload's view of the controller: register writes land device-side.
class ControllerSink : public AutoloadSink {
 public:
  explicit ControllerSink(Controller& c) : c_(c) {}

  void WriteGphy(unsigned reg, uint16_t value) override {
    Phy& phy = c_.gphy();
    // The write lands on whichever page the PHY has selected at that moment, so the result depends
    // on the page left by earlier accesses.
    phy.Set(phy.page(), static_cast<uint8_t>(reg), value);
  }
  void WriteEphy(unsigned reg, uint16_t value) override { c_.ephy().Set(0, static_cast<uint8_t>(reg), value); }
  void WriteConfig(unsigned function, unsigned addr, const uint8_t* bytes, unsigned n) override {
    // Records addressed to another PCI function are dropped, since this controller models one
    // function.
    if (function != c_.fun()) return;
    for (unsigned k = 0; k < n; ++k) {
      unsigned a = addr + k;
      // The target is chosen per byte, so a record may straddle the boundary: four bytes at 0xFE
      // fill 0xFE and 0xFF in config space, then 0x100 and 0x101 in the extended area. That area
      // is indexed by the full address, and bytes past its end are ignored.
      if (a < 0x100) {
        c_.config_space()->Set(static_cast<uint8_t>(a), 1, bytes[k]);
      } else if (a < c_.extended_config().size()) {
        c_.extended_config()[a] = bytes[k];
      }
    }
  }
  void WriteIo(unsigned reg, const uint8_t* bytes, unsigned n) override {
    uint32_t value = 0;
    // Assembled low byte first and capped at four bytes, which keeps the shift within 32 bits. The
    // value serves only the command test below; the plain path stores from the byte array.
    for (unsigned k = 0; k < n && k < 4; ++k) value |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    // A command to an indirect window runs at once on the data latched before it.
    if ((reg == REG_OCP_CMD || reg == REG_EXT_GMAC_CMD) && n == 4 && (value & WINDOW_FLAG)) {
      WordSpace& space = reg == REG_OCP_CMD ? c_.ocp() : c_.ext_gmac();
      // The data register sits four bytes below its command register, so a record stream has to
      // load the data before the command.
      uint32_t data = c_.StoredIo(static_cast<uint8_t>(reg - 4), 4);
      // Bits 12 to 15 are the byte enables and the address is aligned down to four: low command
      // bits 0x30D6 write address 0x0D4 with enables 0x3.
      if (reg == REG_OCP_CMD) space.Write(value & 0xFFC, data, static_cast<uint8_t>((value >> 12) & 0xF));
      c_.SetStoredIo(static_cast<uint8_t>(reg), 4, value & ~WINDOW_FLAG);
      return;
    }
    // Stored byte by byte so that Config1 keeps its fixed nibble even in the middle of a longer
    // record; bytes beyond the register space are dropped.
    for (unsigned k = 0; k < n && reg + k < Controller::kIoBytes; ++k) {
      uint8_t b = bytes[k];
      if (reg + k == REG_CONFIG1) b = ReloadedConfig1(c_, b);
      c_.SetStoredIo(static_cast<uint8_t>(reg + k), 1, b);
    }
  }
  void WriteIdr(unsigned k, uint8_t byte) override {
    // The station address occupies registers 0 to 5, so higher indices would overwrite unrelated
    // registers.
    if (k < 6) c_.SetStoredIo(static_cast<uint8_t>(k), 1, byte);
  }

 private:
  Controller& c_;
};

}  // namespace

ControllerParts::ControllerParts(Controller& controller) : controller_(controller) {
  const DeviceConfig& config = controller.config();
  PartImage* eeprom = controller.eeprom_image();
  if (eeprom) {
    if (config.eeprom.type == EepromType::kTwoWire) {
      TwiOptions options;
      options.fail_words.assign(config.eeprom.fail_words.begin(), config.eeprom.fail_words.end());
      twi_ = std::make_unique<TwiEeprom>(controller.clock(), *eeprom, options);
    } else {
      // Any type other than two-wire, 93C46 or 93C56 ends up as a 93C66.
      MicrowireKind kind = config.eeprom.type == EepromType::k93C46   ? MicrowireKind::k93C46
                           : config.eeprom.type == EepromType::k93C56 ? MicrowireKind::k93C56
                                                                      : MicrowireKind::k93C66;
      MicrowireOptions options;
      options.fail_words.assign(config.eeprom.fail_words.begin(), config.eeprom.fail_words.end());
      microwire_ = std::make_unique<MicrowireEeprom>(kind, controller.clock(), *eeprom, options);
    }
  }
  // The wiring runs after the EEPROM model is created because WireVpd checks for one immediately
  // and installs nothing if there is none.
  WireMicrowire();
  WireTwi();
  WireVpd();
  WireEfuse();
  WireFlash();
  WireMgmt();
  // Step order is significant: where both sources set the same register, the eFuse value written
  // second wins.
  controller.AddAutoloadStep([this](Controller& c) { EepromAutoload(c); });
  controller.AddAutoloadStep([this](Controller& c) { EfuseAutoload(c); });
}

bool ControllerParts::SupplyVoltageChanged() const { return controller_.gphy().SupplyVoltageChanged(); }

// The models keep running totals, so only the difference since the last call is added: a total of
// 5 with 3 already counted adds 2. This makes repeated calls harmless. A two-wire EEPROM
// contributes byte writes to the word-write statistic.
void ControllerParts::CountWork() {
  Stats& stats = controller_.stats();
  uint64_t words = microwire_ ? microwire_->word_writes() : twi_ ? twi_->byte_writes() : 0;
  stats.eeprom_word_writes += words - counted_word_writes_;
  counted_word_writes_ = words;
  uint64_t burns = efuse_ ? efuse_->burns() : 0;
  stats.efuse_burns += burns - counted_burns_;
  counted_burns_ = burns;
  if (flash_) {
    auto take = [](uint64_t* total, uint64_t now, uint64_t* counted) {
      *total += now - *counted;
      *counted = now;
    };
    FlashCounts& c = counted_flash_;
    take(&stats.flash_page_programs, flash_->page_programs(), &c.programs);
    take(&stats.flash_sector_erases, flash_->sector_erases(), &c.erases);
    take(&stats.flash_block_erases, flash_->block_erases(), &c.block_erases);
    take(&stats.flash_commands_while_busy, flash_->commands_while_busy(), &c.while_busy);
    take(&stats.flash_unstable_data_edges, flash_->unstable_data_edges(), &c.unstable_edges);
  }
}

void ControllerParts::WireMicrowire() {
  Controller::RegisterHook hook;
  hook.read = [this](uint32_t stored) {
    bool software = (stored & EECMD_MODE_MASK) == EECMD_MODE_PROGRAM;
    // Bit 0 carries the part's data output. With no part fitted, or outside program mode, it reads
    // 1.
    uint32_t dataOut = software && microwire_ ? (microwire_->DataOut() ? 1 : 0) : 1;
    return (stored & ~1u) | dataOut;
  };
  hook.write = [this](uint32_t stored) {
    if (flash_) {
      // What the management side did while it held the flash is done before the host takes it.
      if (mgmt_) mgmt_->Update();
      // The whole byte has to match; changing any bit of it hands the flash back to the management
      // side. The update above must come first because the management CPU consults this flag
      // through its callback.
      host_owns_flash_ = (stored & 0xFF) == EEPROM_CMD_HOST_OWNS_FLASH;
      UpdateFlashPins();
    }
    // Flash ownership is settled before this return, since this register arbitrates the flash even
    // when no Microwire EEPROM is fitted.
    if (!microwire_) return;
    // The pins belong to software only in that mode; otherwise the part is deselected.
    if ((stored & EECMD_MODE_MASK) == EECMD_MODE_PROGRAM) {
      microwire_->SetPins(stored & EECMD_CS, stored & EECMD_SK, stored & EECMD_DI);
    } else {
      // Dropping chip select also ends a command: leaving program mode after a complete write
      // starts its programming cycle, while an incomplete one is discarded.
      microwire_->SetPins(false, false, false);
    }
    CountWork();
  };
  controller_.RouteRegister(REG_EEPROM_CMD, 1, hook);
}

void ControllerParts::WireTwi() {
  Controller::RegisterHook hook;
  hook.read = [this](uint32_t stored) {
    // These three bits are computed on each read and never echoed from the stored value; the
    // remaining bits read back as written.
    uint32_t v = stored & ~static_cast<uint32_t>(TWI_SOFT_RESET | TWI_FITTED | TWI_SDA_IN);
    if (twi_) v |= TWI_FITTED;
    if (controller_.clock().NowNs() < twi_reset_until_ns_) v |= TWI_SOFT_RESET;
    // The data line reads high unless a fitted part pulls it low while software is in program
    // mode.
    bool sda = !twi_ || !(stored & TWI_PROGRAM_MODE) || twi_->Sda();
    if (sda) v |= TWI_SDA_IN;
    return v;
  };
  hook.write = [this](uint32_t stored) {
    // The reset bit reads as set for 2000 ns of virtual time, with or without a part: written at
    // 10000 ns, it reads clear from 12000 ns on.
    if (stored & TWI_SOFT_RESET) twi_reset_until_ns_ = controller_.clock().NowNs() + kTwiResetNs;
    if (!twi_) return;
    if ((stored & TWI_PROGRAM_MODE) && !(stored & TWI_SOFT_RESET)) {
      // The host pulls the line low only with drive on and level clear. The other three
      // combinations release it, leaving the part free to answer.
      bool sdaHigh = !((stored & TWI_SDA_DRIVE) && !(stored & TWI_SDA_LEVEL));
      twi_->SetLines(stored & TWI_SCL, sdaHigh);
    } else {
      // Outside program mode, or while a reset is being written, both lines rest high as on an
      // idle bus.
      twi_->SetLines(true, true);
    }
    CountWork();
  };
  controller_.RouteRegister(REG_TWI_CMD, 1, hook);
}

void ControllerParts::WireVpd() {
  if (!microwire_ && !twi_) return;
  Controller::VpdStorage storage;
  // VPD reaches the EEPROM 32 bits at a time; addresses wrap at its size.
  storage.read = [this](uint16_t address) {
    unsigned size = microwire_ ? microwire_->WordCount() * 2 : twi_->Size();
    uint32_t v = 0;
    for (unsigned k = 0; k < 4; ++k) {
      unsigned a = (address + k) % size;
      // An even address takes the low byte of its word and an odd one the high byte. On a 128-byte
      // part, a read at 126 returns bytes 126, 127, 0 and 1, lowest first.
      uint8_t b = microwire_ ? static_cast<uint8_t>(microwire_->PeekWord(a / 2) >> (8 * (a % 2))) : twi_->PeekByte(a);
      v |= static_cast<uint32_t>(b) << (8 * k);
    }
    return v;
  };
  storage.write = [this](uint16_t address, uint32_t data) {
    if (microwire_) {
      unsigned words = microwire_->WordCount();
      // Programming works on whole words, so the lowest address bit drops out. With 64 words,
      // address 126 writes word 63 and then wraps to word 0.
      unsigned w = (address / 2) % words;
      microwire_->PokeWord(w, static_cast<uint16_t>(data));
      microwire_->PokeWord((w + 1) % words, static_cast<uint16_t>(data >> 16));
    } else {
      for (unsigned k = 0; k < 4; ++k) twi_->PokeByte((address + k) % twi_->Size(), static_cast<uint8_t>(data >> (8 * k)));
    }
    CountWork();
  };
  controller_.SetVpdStorage(storage);
}

void ControllerParts::WireEfuse() {
  PartImage* cells = controller_.efuse_image();
  const ModelInfo& m = controller_.model();
  // Without cells or an eFuse generation nothing is routed and efuse_ stays null, which CountWork
  // allows for.
  if (!cells || m.efuse_generation == 0) return;
  const EfuseConfig& config = controller_.config().efuse;
  EfuseArrayOptions options;
  options.hasWriteLock = m.efuse_switch != 0;
  options.hasMask = m.chip_type == kVXG9revB;
  // The 16+1 parts of generation 2 blow their fuses only at the raised voltage.
  options.needsRaisedVoltage = m.efuse_generation == 2;
  for (const auto& f : config.fail_burns) options.faults.failBurns.push_back({f.pos, f.times, f.keep, f.blow});
  for (const auto& [pos, mask] : config.weak_bits) options.faults.weakBits[pos] = mask;
  options.faults.flagStuck = config.flag_stuck;
  efuse_ = std::make_unique<EfuseArray>(ProtocolOf(m), controller_.clock(), *cells, options);
  // The probe asks the PHY whenever the array calls it, so a voltage change made after wiring is
  // still seen.
  efuse_->SetVoltageProbe([this] { return SupplyVoltageChanged(); });

  Controller::RegisterHook access;
  access.read = [this](uint32_t) { return efuse_->ReadAccess(); };
  access.write = [this](uint32_t stored) {
    efuse_->WriteAccess(stored);
    CountWork();
  };
  controller_.RouteRegister(REG_EFUSE_ACCESS, 4, access);
  if (m.efuse_switch) {
    Controller::RegisterHook sw;
    sw.read = [this](uint32_t) { return static_cast<uint32_t>(efuse_->ReadSwitch()); };
    sw.write = [this](uint32_t stored) { efuse_->WriteSwitch(static_cast<uint8_t>(stored)); };
    controller_.RouteRegister(m.efuse_switch, 1, sw);
  }
}

void ControllerParts::WireFlash() {
  PartImage* image = controller_.flash_image();
  // WireMgmt tests the same condition, so the flash and the management CPU exist together or not
  // at all.
  if (!image || !controller_.model().has_mgmt) return;
  const FlashConfig& config = controller_.config().flash;
  SpiFlashOptions options;
  options.busy_stuck = config.busy_stuck;
  flash_ = std::make_unique<SpiFlash>(SpiFlashPartFor(config.jedec), controller_.clock(), *image, options);

  Controller::RegisterHook bits;
  bits.read = [this](uint32_t stored) {
    // MISO floats high unless the flash drives it to the host.
    bool miso = !host_owns_flash_ || flash_->Miso();
    return (stored & ~uint32_t{SPI_BITS_MISO}) | (miso ? SPI_BITS_MISO : 0u);
  };
  bits.write = [this](uint32_t stored) {
    // The pins are taken from the stored register rather than from the argument, so the new value
    // must already be stored when this hook runs.
    UpdateFlashPins();
    if (stored & SPI_BITS_CS_RELEASE) CountWork();  // programs and erases start when CS rises
  };
  controller_.RouteRegister(REG_SPI_BITS, 1, bits);
}

void ControllerParts::UpdateFlashPins() {
  if (!flash_) return;
  if (!host_owns_flash_) {
    flash_->SetPins(true, false, false);  // the management side leaves it deselected
    return;
  }
  // Also reached when the host gains ownership through the EEPROM command register; the bits last
  // stored here then take effect on the pins at once.
  uint32_t v = controller_.StoredIo(REG_SPI_BITS, 1);
  flash_->SetPins((v & SPI_BITS_CS_RELEASE) != 0, (v & SPI_BITS_SCK) != 0, (v & SPI_BITS_MOSI) != 0);
}

void ControllerParts::WireMgmt() {
  PartImage* image = controller_.flash_image();
  if (!image || !controller_.model().has_mgmt) return;
  const MgmtConfig& config = controller_.config().mgmt;
  MgmtOptions options;
  options.running = config.running;
  options.boots = config.boots;
  options.signature = MgmtImageSignature(controller_.model().chip_type == kVXG7revA);
  // The CPU works on the same image as the flash model, and the callback gives it the current
  // owner at the time of the call.
  mgmt_ = std::make_unique<MgmtCpu>(controller_.clock(), controller_.ocp(), *image, options,
                                    [this] { return host_owns_flash_; });

  // The management register window completes a command at once: a read
  // sets the flag with the data in place, a write clears it.
  Controller::RegisterHook window;
  window.write = [this](uint32_t command) {
    uint32_t reg = command & 0xFFF;
    // The flag selects the direction: set means write, clear means read. Completion is signalled
    // by inverting it, so software polls for the opposite of what it wrote.
    if (command & WINDOW_FLAG) {
      if (reg == MGMT_REG_CONTROL) {
        uint32_t lanes = LaneBits(static_cast<uint8_t>((command >> 12) & 0xF));
        uint32_t data = controller_.StoredIo(REG_MGMT_WINDOW_DATA, 4);
        // Control bits outside the enabled byte lanes keep their present value. Writes to other
        // registers change nothing but still complete.
        mgmt_->WriteControl((mgmt_->ReadControl() & ~lanes) | (data & lanes));
      }
      controller_.SetStoredIo(REG_MGMT_WINDOW_ADDR, 4, command & ~WINDOW_FLAG);
    } else {
      // Only the control register is modelled here; a read of any other returns 0.
      controller_.SetStoredIo(REG_MGMT_WINDOW_DATA, 4, reg == MGMT_REG_CONTROL ? mgmt_->ReadControl() : 0);
      controller_.SetStoredIo(REG_MGMT_WINDOW_ADDR, 4, command | WINDOW_FLAG);
    }
  };
  controller_.RouteRegister(REG_MGMT_WINDOW_ADDR, 4, window);
}

void ControllerParts::EepromAutoload(Controller& c) {
  const DeviceConfig& config = c.config();
  std::vector<uint8_t> image;
  if (microwire_) {
    // Unpacked low byte first, so that word n lies at bytes 2n and 2n + 1 and both EEPROM types
    // share the parsing below.
    for (unsigned w = 0; w < microwire_->WordCount(); ++w) {
      uint16_t v = microwire_->PeekWord(w);
      image.push_back(static_cast<uint8_t>(v));
      image.push_back(static_cast<uint8_t>(v >> 8));
    }
  } else if (twi_) {
    for (unsigned a = 0; a < twi_->Size(); ++a) image.push_back(twi_->PeekByte(a));
  }
  auto word = [&](unsigned b) { return static_cast<uint16_t>(image[b] | (image[b + 1] << 8)); };
  // The size test has to come first: with no EEPROM the image is empty and word(0) would read past
  // its end. The 0x40 minimum also covers every fixed offset in the layouts, the highest being
  // 0x1F. On failure the station address and config registers are left alone.
  if (image.size() < 0x40 || word(0) != kSignature) {
    // No valid image: the identifiers of the board stay.
    c.SetPciIds(config.vendor_id, config.device_id, config.subsystem_vendor_id, config.subsystem_id);
    return;
  }
  EepromLayout layout = LayoutOf(c.model().chip_type);
  for (unsigned k = 0; k < 6; ++k) c.SetStoredIo(static_cast<uint8_t>(k), 1, image[layout.nodeId + k]);
  c.SetPciIds(word(layout.vid), word(layout.did), word(layout.svid), word(layout.smid));
  ControllerSink sink(c);
  if (layout.otpRecords) {
    WalkEfuseRecords(image, 3, kOtpRecordStart, static_cast<unsigned>(image.size()) - 1, sink);
    return;
  }
  const unsigned configBytes[6] = {layout.config0, layout.config1, layout.configx,
                                   layout.config3, layout.config4, layout.config5};
  // The array order must match the consecutive registers from REG_CONFIG0: image byte 0x14 goes to
  // the first, and entry 1 is Config1, whose low nibble is preserved.
  for (unsigned k = 0; k < 6; ++k) {
    uint8_t value = image[configBytes[k]];
    if (k == 1) value = ReloadedConfig1(c, value);
    c.SetStoredIo(static_cast<uint8_t>(REG_CONFIG0 + k), 1, value);
  }
}

void ControllerParts::EfuseAutoload(Controller& c) {
  PartImage* cells = c.efuse_image();
  const ModelInfo& m = c.model();
  if (!cells || m.efuse_generation == 0) return;
  EfuseAutoloadLayout layout;
  layout.generation = static_cast<unsigned>(m.efuse_generation);
  // Chip types 12 to 19 skip 3 bytes and all others 8; type 20 is already outside the range,
  // although it shares their EEPROM layout.
  layout.skipBytes = (m.chip_type >= kVXF6revA && m.chip_type <= kVXF8) ? 3 : 8;
  layout.limit = m.chip_type == kVXG7revF ? 0x80 : m.chip_type == kVXG9revB ? 0xBC : 0xFC;
  layout.internalBlock = m.chip_type == kVXG9revB;
  ControllerSink sink(c);
  // Reads the cell image directly instead of going through efuse_, so autoload needs no access
  // commands and adds nothing to the burn count.
  ApplyEfuseAutoload(cells->bytes(), layout, sink);
}

}  // namespace sim
