// Finding the supported controllers: bus mask, then a walk of every device
// and function on the buses in the mask.
#include "hw/enumerate.h"

#include "hw/host_driver.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// Version bits of the transmit configuration register as the walk sees them
// (bit 31 left out) and the families that accept them.
const USHORT kFamilyF1Versions[] = {0x3080, 0x3880, 0x3400, 0x3480, 0x2480, 0x2400, 0x4080, 0x2C00};
// 0x2800 also stands in the G1 list; FamilyAccepts separates the two by device id.
const USHORT kFamilyF10Versions[] = {0x2800};
const USHORT kFamilyG1Versions[] = {0x3000, 0x3800, 0x3C00, 0x3C80, 0x2800, 0x2880, 0x2C00, 0x2C80};
const USHORT kFamilyP1Versions[] = {0x0000, 0x1000, 0x0400, 0x0080, 0x1800};

template <size_t N>
bool VersionIn(ULONG v, const USHORT (&list)[N]) {
  for (USHORT entry : list) {
    if (entry == v) return true;
  }
  return false;
}

const USHORT kF10DeviceId = 0xD001;
const USHORT kG9Version = 0x2C80;

// Each bus has one bit in words of 32, so bus 35 is bit 3 of word 1. A range whose first bus lies
// above its last marks nothing.
void MarkBuses(PMP_ADAPTER Adapter, unsigned first, unsigned last) {
  for (unsigned b = first; b <= last && b < 256; ++b) Adapter->PciBusNumMask[b / 32] |= 1u << (b % 32);
}

bool BusInMask(PMP_ADAPTER Adapter, unsigned bus) { return (Adapter->PciBusNumMask[bus / 32] >> (bus % 32)) & 1; }

// The configuration register 1 low nibble that the supported PCI Express families show.
bool ConfigNibbleSet(PMP_ADAPTER Adapter) {
  UCHAR config1;
  ReadPortUchar(Adapter, REG_CONFIG1, &config1);
  return (config1 & CONFIG1_PCIE_FAMILY_BITS) == CONFIG1_PCIE_FAMILY_BITS;
}

USHORT DeviceIdOf(PMP_ADAPTER Adapter, UCHAR bus, UCHAR dev, UCHAR fun) {
  // The device id is the upper half of the configuration dword that starts with the vendor id.
  if (Adapter->DircetScanPci == 1) return static_cast<USHORT>(ReadPCIDword(bus, dev, fun, PCI_VENDOR_ID, 1) >> 16);
  return ReadPCIWord(bus, dev, fun, PCI_DEVICE_ID, Adapter->DircetScanPci);
}

// The family tests of one candidate; true when it is to be recorded.
bool FamilyAccepts(PMP_ADAPTER Adapter, UCHAR bus, UCHAR dev, UCHAR fun, ULONG v) {
  ULONG editions = Adapter->PgSuppNic;
  if ((editions & SUPP_NIC_F1) && VersionIn(v, kFamilyF1Versions)) {
    // A version in the F1 list is settled here, so with F1 enabled 0x2C00 does not reach the G1
    // test, though it is in that list too.
    return ConfigNibbleSet(Adapter);
  }
  if ((editions & SUPP_NIC_F10) && VersionIn(v, kFamilyF10Versions)) {
    if (!ConfigNibbleSet(Adapter)) return false;
    // Another device id is not refused yet, because the same version may still be accepted as G1
    // below.
    if (DeviceIdOf(Adapter, bus, dev, fun) == kF10DeviceId) return true;
  }
  if ((editions & SUPP_NIC_G1) && VersionIn(v, kFamilyG1Versions)) {
    if (!ConfigNibbleSet(Adapter)) return false;
    return DeviceIdOf(Adapter, bus, dev, fun) != kF10DeviceId;
  }
  // This family is accepted on its version alone, without the configuration nibble.
  if ((editions & SUPP_NIC_P1) && VersionIn(v, kFamilyP1Versions)) return true;
  return false;
}

// Whether the function is a supported controller of an accepted family.
bool IsSupportedController(PMP_ADAPTER Adapter, UCHAR bus, UCHAR dev, UCHAR fun) {
  UCHAR direct = Adapter->DircetScanPci;
  if (direct == 1) {
    // An absent function reads as all ones, so vendor id 0xFFFF ends the test early.
    if ((ReadPCIDword(bus, dev, fun, PCI_VENDOR_ID, 1) & 0xFFFF) == 0xFFFF) return false;
    if ((ReadPCIDword(bus, dev, fun, PCI_CLASS_REVISION, 1) >> 8) != PCI_CLASS_ETHERNET) return false;
  } else {
    if (((ReadPCIDword(bus, dev, fun, PCI_CLASS_REVISION, direct) & 0xFFFFFF00) >> 8) != PCI_CLASS_ETHERNET) return false;
  }
  // Bit 0 of an I/O base address register marks I/O space and is not part of the address. The base
  // must be set before the port reads below, and it stays at the last candidate probed, accepted
  // or not, so select an adapter again after the walk.
  Adapter->ioaddr = static_cast<USHORT>(ReadPCIDword(bus, dev, fun, PCI_BAR0, direct) & 0xFFFFFFFE);

  UCHAR config1;
  ReadPortUchar(Adapter, REG_CONFIG1, &config1);
  if ((config1 & CONFIG1_CONTROLLER_BITS) != CONFIG1_CONTROLLER_BITS) return false;

  ULONG first;
  ULONG second;
  // Two reads in a row show whether the timer runs; a value that stands still at anything but zero
  // rules the function out.
  ReadPortUlong(Adapter, REG_TIMER, &first);
  ReadPortUlong(Adapter, REG_TIMER, &second);
  ULONG tcr;
  ReadPortUlong(Adapter, REG_TCR, &tcr);
  ULONG v = (tcr >> 16) & TCR_HW_VERSION_MASK;
  if (first == second) {
    if (first != 0) return false;
    // Only the G9, whose timer runs while enabled, may show a resting zero.
    ULONG reg1c;
    ReadPortUlong(Adapter, REG_1C, &reg1c);
    if (reg1c != 0 || v != kG9Version) return false;
  }
  return FamilyAccepts(Adapter, bus, dev, fun, v);
}

}  // namespace

// TRUE means a full scan or at least one bridge found. FALSE still leaves a usable mask, since an
// empty one is filled below.
BOOLEAN SetBusNumMask(PMP_ADAPTER Adapter) {
  BOOLEAN result = FALSE;
  VdlPrint(Adapter, "SetBusNumMask======>");
  if (Adapter->FullScanPciBus == 1) {
    for (ULONG& word : Adapter->PciBusNumMask) word = 0xFFFFFFFF;
    VdlPrint(Adapter, "Use Full Scan Pci Bus");
    result = TRUE;
  } else {
    VdlPrint(Adapter, "Use Fast Scan Pci Bus");
    for (UCHAR dev = 0; dev < 32; ++dev) {
      for (UCHAR fun = 0; fun < 8; ++fun) {
        if (ReadPCIByte(0, dev, fun, PCI_BASE_CLASS, Adapter->DircetScanPci) != PCI_CLASS_BRIDGE) continue;
        if (ReadPCIByte(0, dev, fun, PCI_SUBCLASS, Adapter->DircetScanPci) != PCI_SUBCLASS_PCI_BRIDGE) continue;
        UCHAR secondary = ReadPCIByte(0, dev, fun, PCI_SECONDARY_BUS, Adapter->DircetScanPci);
        UCHAR subordinate = ReadPCIByte(0, dev, fun, PCI_SUBORDINATE_BUS, Adapter->DircetScanPci);
        // A bridge's subordinate number is the highest bus behind it, so buses of nested bridges
        // are covered without visiting them: secondary 2 and subordinate 4 mark buses 2, 3 and 4.
        MarkBuses(Adapter, secondary, subordinate);
        result = TRUE;
      }
    }
    bool empty = true;
    for (ULONG word : Adapter->PciBusNumMask) empty = empty && word == 0;
    // With no bus marked the walk would find nothing, so it falls back to all 256 buses.
    if (empty) {
      for (ULONG& word : Adapter->PciBusNumMask) word = 0xFFFFFFFF;
    }
  }
  if (Adapter->ShowVdlStr) {
    const ULONG* m = Adapter->PciBusNumMask;
    PlatPrintf("\n Bus Mask : 0x%08lX 0x%08lX 0x%08lX 0x%08lX 0x%08lX 0x%08lX 0x%08lX 0x%08lX \n",
               static_cast<unsigned long>(m[0]), static_cast<unsigned long>(m[1]), static_cast<unsigned long>(m[2]),
               static_cast<unsigned long>(m[3]), static_cast<unsigned long>(m[4]), static_cast<unsigned long>(m[5]),
               static_cast<unsigned long>(m[6]), static_cast<unsigned long>(m[7]));
  }
  VdlPrint(Adapter, "<======SetBusNumMask");
  return result;
}

UCHAR EnumerateAdapters(PMP_ADAPTER Adapter) {
  UCHAR count = 0;
  // The host driver does its own search here and supplies the count; neither the bus mask nor the
  // three address lists are filled by this function.
  if (Adapter->WinPg2 == 1) {
    WinPgInitAdapter(&count);
    return count;
  }
  if (Adapter->DircetScanPci == 1) PlatPrintf("\n Using Direct Access Mode");
  SetBusNumMask(Adapter);
  // The counter is wider than a byte because a UCHAR would wrap before reaching 256.
  for (unsigned bus = 0; bus < 256; ++bus) {
    if (!BusInMask(Adapter, bus)) continue;
    for (UCHAR dev = 0; dev < 32; ++dev) {
      UCHAR header = ReadPCIByte(static_cast<UCHAR>(bus), dev, 0, PCI_HEADER_TYPE, Adapter->DircetScanPci);
      // Functions 1 to 7 are probed only if function 0 reports a multi-function device. A header
      // of 0xFF has that bit set too, but means no device, so it is excluded first.
      UCHAR functions = (header != 0xFF && (header & PCI_HEADER_MULTI_FUNCTION)) ? 8 : 1;
      for (UCHAR fun = 0; fun < functions; ++fun) {
        if (!IsSupportedController(Adapter, static_cast<UCHAR>(bus), dev, fun)) continue;
        // The list holds eight adapters; later ones are not recorded.
        if (count >= MAX_ADAPTERS) continue;
        // The three arrays share one index, so entry n of each describes the same controller.
        Adapter->BusAry[count] = static_cast<UCHAR>(bus);
        Adapter->DevAry[count] = dev;
        Adapter->FunAry[count] = fun;
        ++count;
      }
    }
  }
  return count;
}
