// VPD access: the controller's EEPROM 32 bits at a time.
#include "hw/vpd.h"

#include "hw/pci_config.h"
#include "platform/platform.h"

namespace {

const USHORT kVpdFlag = 0x8000;
const int kMaxVpdPolls = 1000;

// Polls the VPD address register (through the BIOS) until its flag reads
// `done`; false after 1000 polls of 1 ms.
bool PollVpdFlag(PMP_ADAPTER Adapter, bool done) {
  for (int polls = 0; polls < kMaxVpdPolls; ++polls) {
    PlatDelayMs(1);
    USHORT value = IndirectReadPCIWord(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDReg);
    if (((value & kVpdFlag) != 0) == done) return true;
  }
  return false;
}

}  // namespace

void VPDWrite(PMP_ADAPTER Adapter, USHORT reg, ULONG data) {
  WritePCIDword(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDData, data);
  WritePCIWord(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDReg, static_cast<USHORT>(reg | kVpdFlag));
  if (!PollVpdFlag(Adapter, false)) {
    PlatPrintf("\n\tVPD write access flag not changed. Press any key to continue...");
    PlatGetKey();
  }
}

ULONG VPDRead(PMP_ADAPTER Adapter, USHORT reg) {
  WritePCIWord(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDReg, static_cast<USHORT>(reg & 0x7FFF));
  if (!PollVpdFlag(Adapter, true)) {
    PlatPrintf("\n\tVPD read access flag not changed. Press any key to continue...");
    PlatGetKey();
  }
  return IndirectReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDData);
}
