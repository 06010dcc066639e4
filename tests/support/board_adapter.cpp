/*
 * Runs chip identification on the first controller of a board bench and keeps what it printed,
 * then gives tests access to the EEPROM. Detection goes through the program's own code, while the
 * byte helpers go straight to the part's image.
 */
#include "support/board_adapter.h"

#include "eeprom/eeprom_image.h"
#include "hw/chip_identify.h"
#include "hw/hw_setup.h"

namespace testsupport {

BoardAdapter::BoardAdapter(const std::string& json, const std::string& baseDir, ULONG pgMode, Action action)
    : bench_(json, baseDir) {
  if (!bench_.ok() || bench_.board().ControllerCount() == 0) return;
  ok_ = true;
  // The bench has read what the main driver reads of the first controller;
  // identification follows as in a run.
  PMP_ADAPTER a = adapter();
  a->PgSuppNic = SUPP_NIC_ALL | SUPP_NIC_F1 | SUPP_NIC_F10 | SUPP_NIC_G1 | SUPP_NIC_P1;
  a->PgMode = pgMode;
  a->PgAction = action;
  // After the shift, the mask keeps bits 23 and 26-30 of the transmit configuration.
  a->TcrHwIcVer = (a->TcrValue >> 16) & 0x7C80;
  identify_output_ = CaptureOutput([a] {
    EXPECT_EQ(CheckMacVersion(a), 0);
    SetupHwAfterIdentifyChipType(a);
  });
  // Identification makes accesses of its own, so the records start afresh for the test.
  bench_.ClearRecords();
}

BoardAdapter::~BoardAdapter() = default;

UCHAR BoardAdapter::DetectEeprom(std::string* out) {
  UCHAR status = 0;
  std::string text = CaptureOutput([&] { status = CheckEepromType(adapter()); });
  if (out) *out = text;
  return status;
}

std::vector<uint8_t> BoardAdapter::WritesTo(uint8_t offset) {
  std::vector<uint8_t> values;
  // Only one-byte writes are listed, so the narrowing below loses nothing.
  for (uint32_t v : bench_.WritesTo(static_cast<uint16_t>(adapter()->ioaddr + offset), 1)) {
    values.push_back(static_cast<uint8_t>(v));
  }
  return values;
}

std::vector<uint8_t> BoardAdapter::EepromBytes() {
  sim::PartImage* image = controller().eeprom_image();
  return image ? image->bytes() : std::vector<uint8_t>{};
}

void BoardAdapter::SetEepromBytes(const std::vector<uint8_t>& bytes, unsigned at) {
  sim::PartImage* image = controller().eeprom_image();
  // Bytes past the end of the image are dropped, and without a part nothing happens.
  for (size_t i = 0; image && i < bytes.size() && at + i < image->size(); ++i) image->Set(at + i, bytes[i]);
}

}  // namespace testsupport
