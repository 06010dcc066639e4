#include "support/board_adapter.h"

#include "eeprom/eeprom_image.h"
#include "hw/chip_identify.h"
#include "hw/hw_setup.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "platform/backend.h"

namespace testsupport {

namespace {

// Forwards to the board and keeps a log of the port writes.
class LoggingBackend : public PlatformBackend {
 public:
  LoggingBackend(sim::Board* board, std::shared_ptr<std::vector<PortWrite>> log)
      : inner_(MakeSimBackend(board, false)), log_(std::move(log)) {}
  uint32_t PortIn(uint16_t port, int width) override { return inner_->PortIn(port, width); }
  void PortOut(uint16_t port, int width, uint32_t value) override {
    log_->push_back({port, width, value});
    inner_->PortOut(port, width, value);
  }
  uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width) override {
    return inner_->PciBiosRead(bus, devfn, reg, width);
  }
  void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value) override {
    inner_->PciBiosWrite(bus, devfn, reg, width, value);
  }
  void DelayMs(uint32_t ms) override { inner_->DelayMs(ms); }
  bool BiosInt15(uint16_t ax) override { return inner_->BiosInt15(ax); }
  time_t Time() override { return inner_->Time(); }

 private:
  std::unique_ptr<PlatformBackend> inner_;
  std::shared_ptr<std::vector<PortWrite>> log_;
};

}  // namespace

BoardAdapter::BoardAdapter(const std::string& json, const std::string& baseDir, ULONG pgMode, Action action)
    : adapter_(std::make_unique<MP_ADAPTER>()), log_(std::make_shared<std::vector<PortWrite>>()) {
  std::string error;
  board_ = sim::Board::FromJson(json, baseDir, "board.json", &error);
  EXPECT_NE(board_, nullptr) << error;
  if (!board_ || board_->ControllerCount() == 0) {
    board_.reset();
    return;
  }
  PlatformAttachBackend(std::make_unique<LoggingBackend>(board_.get(), log_));

  // What the main driver reads of the selected controller before it
  // identifies the model.
  PMP_ADAPTER a = adapter_.get();
  sim::Controller& c = controller();
  a->PgSuppNic = SUPP_NIC_ALL | SUPP_NIC_F1 | SUPP_NIC_F10 | SUPP_NIC_G1 | SUPP_NIC_P1;
  a->PgMode = pgMode;
  a->PgAction = action;
  a->bus = c.bus();
  a->dev = c.dev();
  a->fun = c.fun();
  a->ioBase = ReadPCIWord(a->bus, a->dev, a->fun, 0x10, 0);
  a->ioaddr = a->ioBase & 0xFFFE;
  a->irq = ReadPCIByte(a->bus, a->dev, a->fun, 0x3C, 0);
  ReadPortUlong(a, 0x40, &a->TcrValue);
  ReadPortUlong(a, 0x44, &a->RcrValue);
  a->DeviceID = ReadPCIWord(a->bus, a->dev, a->fun, 0x02, 0);
  a->RevisionID = ReadPCIByte(a->bus, a->dev, a->fun, 0x08, 0);
  a->TcrHwIcVer = (a->TcrValue >> 16) & 0x7C80;
  identify_output_ = CaptureOutput([a] {
    EXPECT_EQ(CheckMacVersion(a), 0);
    SetupHwAfterIdentifyChipType(a);
  });
  log_->clear();
}

BoardAdapter::~BoardAdapter() {
  if (board_) PlatformDetach();
}

UCHAR BoardAdapter::DetectEeprom(std::string* out) {
  UCHAR status = 0;
  std::string text = CaptureOutput([&] { status = CheckEepromType(adapter()); });
  if (out) *out = text;
  return status;
}

std::vector<uint8_t> BoardAdapter::WritesTo(uint8_t offset) const {
  std::vector<uint8_t> values;
  const uint16_t port = static_cast<uint16_t>(adapter_->ioaddr + offset);
  for (const PortWrite& w : *log_) {
    if (w.port == port && w.width == 1) values.push_back(static_cast<uint8_t>(w.value));
  }
  return values;
}

std::vector<uint8_t> BoardAdapter::EepromBytes() {
  sim::PartImage* image = controller().eeprom_image();
  return image ? image->bytes() : std::vector<uint8_t>{};
}

void BoardAdapter::SetEepromBytes(const std::vector<uint8_t>& bytes, unsigned at) {
  sim::PartImage* image = controller().eeprom_image();
  for (size_t i = 0; image && i < bytes.size() && at + i < image->size(); ++i) image->Set(at + i, bytes[i]);
}

}  // namespace testsupport
