// The EEPROM through the controller's VPD registers (/hw, /hr).
#include "core/status.h"
#include "eeprom/eeprom_flow.h"
#include "eeprom/eeprom_image.h"
#include "eeprom/node_id_update.h"
#include "identity/identity.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const USHORT kVpdFlag = 0x8000;
// A flag and a timer that both never move must not hang the run.
const ULONG kMaxWaitReads = 1000000;

// Waits until the VPD flag shows completion (set for a read, clear for a
// write) or the controller's timer reaches 100 ms at 33 MHz per multiplier
// step. A time-out is not reported: the verification finds what did not take.
void TimedVpdWait(PMP_ADAPTER Adapter, bool readDone) {
  UCHAR clock;
  ReadPortUchar(Adapter, REG_TIMER_CLOCK, &clock);
  ULONG limit = ((clock & TIMER_CLOCK_CODE_MASK) + 1) * 3333333u;
  WritePortUlong(Adapter, REG_TIMER, 1);
  for (ULONG reads = 0; reads < kMaxWaitReads; ++reads) {
    ULONG timer;
    ReadPortUlong(Adapter, REG_TIMER, &timer);
    USHORT reg = ReadPCIWord(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDReg, Adapter->DircetScanPci);
    if (((reg & kVpdFlag) != 0) == readDone) return;
    if (timer >= limit) return;
  }
}

ULONG ImageDword(PMP_ADAPTER Adapter, unsigned i) {
  const UCHAR* p = Adapter->EepromTable + 4 * i;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<ULONG>(p[3]) << 24);
}

void SelectVpdAddress(PMP_ADAPTER Adapter, USHORT value) {
  WritePCIWord(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDReg, value);
}

// Double word 0 as it stands until the verification has passed: the
// signature word blank, so that an interrupted or failed write never leaves
// an EEPROM that the controller takes as valid.
ULONG UnsignedDword0(PMP_ADAPTER Adapter) { return ImageDword(Adapter, 0) | 0xFFFF; }

void WriteVpdDword(PMP_ADAPTER Adapter, unsigned i, ULONG value) {
  PlatWriteStep step;
  if (!step.begun()) return;
  WritePCIDword(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDData, value);
  SelectVpdAddress(Adapter, static_cast<USHORT>(4 * i + kVpdFlag));
  TimedVpdWait(Adapter, false);
}

}  // namespace

void WritetoEEPROM(PMP_ADAPTER Adapter) {
  PlatPrintf("\nProgramming the following data to EEPROM :");
  if (EnforceEepromSignature(Adapter)) {
    USHORT checksum = GetChecksumFromTable(Adapter);
    Adapter->EepromTable[Adapter->EepRegChecksum] = static_cast<UCHAR>(checksum);
    Adapter->EepromTable[Adapter->EepRegChecksum + 1] = static_cast<UCHAR>(checksum >> 8);
  }
  for (unsigned b = 0; b < Adapter->EepromTableSize; ++b) {
    if (b % 16 == 0) PlatPrintf("\n");
    PlatPrintf(" %2.2X", Adapter->EepromTable[b]);
  }
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_CONFIG_WRITE);
  for (unsigned i = 0; i < Adapter->EepromTableSize / 4u; ++i) {
    WriteVpdDword(Adapter, i, i == 0 ? UnsignedDword0(Adapter) : ImageDword(Adapter, i));
  }
}

SHORT Verify_EEPROM(PMP_ADAPTER Adapter) {
  bool failed = false;
  for (unsigned i = 0; i < Adapter->EepromTableSize / 4u; ++i) {
    SelectVpdAddress(Adapter, static_cast<USHORT>(4 * i));
    PlatDelayMs(5);
    ULONG read = ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDData, Adapter->DircetScanPci);
    if (read != (i == 0 ? UnsignedDword0(Adapter) : ImageDword(Adapter, i))) failed = true;
  }
  if (failed) {
    PlatPrintf("\n VERIFY EEPROM FAILED !");
  } else if (!IdentityCommit(Adapter)) {
    // The file still names this identity: the board must not take it.
    ReportUnsignedBoard(Adapter, false);
    PlatPrintf("\n");
    return STATUS_NO_EEPROM;
  } else {
    // Advanced before the signature makes the image valid (see the serial
    // clock write).
    WriteVpdDword(Adapter, 0, ImageDword(Adapter, 0));
    PlatPrintf("\n VERIFY EEPROM SUCCESSED !");
    PlatPrintf("\n NodeID =");
    for (int k = 0; k < 6; ++k) PlatPrintf(" %2.2X", Adapter->EepromTable[Adapter->EepRegNodeId + k]);
    Auto_Load_EEPROM(Adapter);
    Update_P1CFG(Adapter);
  }
  PlatPrintf("\n");
  return failed ? STATUS_FAILED : STATUS_OK;
}

void ReadEEPROM(PMP_ADAPTER Adapter) {
  PlatPrintf("\n EEPROM Content:");
  for (unsigned i = 0; i < Adapter->EepromTableSize / 4u; ++i) {
    SelectVpdAddress(Adapter, static_cast<USHORT>(4 * i));
    TimedVpdWait(Adapter, true);
    ULONG value = ReadPCIDword(Adapter->bus, Adapter->dev, Adapter->fun, Adapter->VPDData, Adapter->DircetScanPci);
    if (i % 4 == 0) PlatPrintf("\n");
    for (int k = 0; k < 4; ++k) PlatPrintf(" %2.2X", (value >> (8 * k)) & 0xFF);
  }
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
}

void EnableVPDFun(PMP_ADAPTER Adapter) {
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_CONFIG_WRITE);
  UCHAR config1;
  ReadPortUchar(Adapter, REG_CONFIG1, &config1);
  WritePortUchar(Adapter, REG_CONFIG1, config1 | CONFIG1_VPD_ENABLE);
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
}

void DisableVPDFun(PMP_ADAPTER Adapter) {
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_CONFIG_WRITE);
  UCHAR config1;
  ReadPortUchar(Adapter, REG_CONFIG1, &config1);
  WritePortUchar(Adapter, REG_CONFIG1, config1 & static_cast<UCHAR>(~CONFIG1_VPD_ENABLE));
  WritePortUchar(Adapter, REG_EEPROM_CMD, EECMD_MODE_NORMAL);
}
