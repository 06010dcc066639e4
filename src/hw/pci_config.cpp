// PCI configuration space: configuration mechanism #1 for reads with
// /direct, the PCI BIOS service otherwise and for every write.
#include "hw/pci_config.h"

#include "hw/regs.h"
#include "platform/platform.h"

namespace {

// Reads and writes configuration registers of one bus, device and function, and compares or
// restores the values saved in the adapter. The ReadPCI functions pick the route by their last
// argument: exactly 1 uses the address and data ports, anything else the BIOS calls, which need
// device and function packed into one byte, as in device 3, function 1 giving 0x19. Writes have no
// such choice.
UCHAR DevFn(UCHAR dev, UCHAR fun) { return static_cast<UCHAR>((dev << 3) | (fun & 7)); }

}  // namespace

ULONG DirectReadPCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg) {
  // Bit 31 enables the configuration cycle. Example: bus 2, device 3, function 1, register 0x10
  // gives 0x80021910.
  ULONG address = 0x80000000 | (static_cast<ULONG>(bus) << 16) | (static_cast<ULONG>(dev & 0x1F) << 11) |
                  (static_cast<ULONG>(fun & 7) << 8) | reg;
  // The address must be written first, as it selects what the data port returns. The two accesses
  // form a pair that no other configuration access may split.
  PlatOutPortDword(PCI_CONFIG_ADDRESS_PORT, address);
  return PlatInPortDword(PCI_CONFIG_DATA_PORT);
}

USHORT DirectReadPCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg) {
  // Reads the aligned double word, then shifts the wanted bytes down: register 0x06 reads 0x04 and
  // shifts by 16.
  ULONG dword = DirectReadPCIDword(bus, dev, fun, reg & 0xFC);
  // Lane 3 holds only the low byte of the word.
  return static_cast<USHORT>(dword >> (8 * (reg & 3)));
}

UCHAR DirectReadPCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg) {
  ULONG dword = DirectReadPCIDword(bus, dev, fun, reg & 0xFC);
  // Register 0x3D reads the double word at 0x3C and shifts by 8, leaving the second byte.
  return static_cast<UCHAR>(dword >> (8 * (reg & 3)));
}

ULONG IndirectReadPCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg) {
  // The double word is built from two separate 16-bit reads, upper half first, so it is not one
  // atomic snapshot of a changing register.
  ULONG high = PlatPciBiosReadWord(bus, DevFn(dev, fun), static_cast<UCHAR>(reg + 2));
  ULONG low = PlatPciBiosReadWord(bus, DevFn(dev, fun), reg);
  return (high << 16) + low;
}

USHORT IndirectReadPCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg) {
  return PlatPciBiosReadWord(bus, DevFn(dev, fun), reg);
}

UCHAR IndirectReadPCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg) {
  return PlatPciBiosReadByte(bus, DevFn(dev, fun), reg);
}

ULONG ReadPCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR dircetScanPci) {
  return dircetScanPci == 1 ? DirectReadPCIDword(bus, dev, fun, reg) : IndirectReadPCIDword(bus, dev, fun, reg);
}

USHORT ReadPCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR dircetScanPci) {
  return dircetScanPci == 1 ? DirectReadPCIWord(bus, dev, fun, reg) : IndirectReadPCIWord(bus, dev, fun, reg);
}

UCHAR ReadPCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR dircetScanPci) {
  return dircetScanPci == 1 ? DirectReadPCIByte(bus, dev, fun, reg) : IndirectReadPCIByte(bus, dev, fun, reg);
}

// Split into two word writes, low half first; the device briefly holds a mix of old and new
// halves. The 1 returned here and by the narrower writes is constant and no proof of success.
UCHAR WritePCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, ULONG value) {
  PlatPciBiosWriteWord(bus, DevFn(dev, fun), reg, static_cast<USHORT>(value));
  PlatPciBiosWriteWord(bus, DevFn(dev, fun), static_cast<UCHAR>(reg + 2), static_cast<USHORT>(value >> 16));
  return 1;
}

UCHAR WritePCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, USHORT value) {
  PlatPciBiosWriteWord(bus, DevFn(dev, fun), reg, value);
  return 1;
}

UCHAR WritePCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR value) {
  PlatPciBiosWriteByte(bus, DevFn(dev, fun), reg, value);
  return 1;
}

UCHAR VerifyPciConfig(PMP_ADAPTER Adapter) {
  UCHAR command = ReadPCIByte(Adapter->bus, Adapter->dev, Adapter->fun, PCI_COMMAND, Adapter->DircetScanPci);
  USHORT bar = ReadPCIWord(Adapter->bus, Adapter->dev, Adapter->fun, PCI_BAR0, Adapter->DircetScanPci);
  UCHAR irq = ReadPCIByte(Adapter->bus, Adapter->dev, Adapter->fun, PCI_INTERRUPT_LINE, Adapter->DircetScanPci);
  // Returns 0 for a match and 1 for a mismatch. A command register of 0 also counts as a mismatch.
  // The base address is compared as read, flag bits included, so ioBase must hold it in that form.
  if (command != 0 && bar == Adapter->ioBase && irq == Adapter->irq) return 0;
  return 1;
}

// Writes the values held in the adapter, which must have been filled in beforehand. It does not
// read anything back; VerifyPciConfig can do that.
void WriteBackPciConfig(PMP_ADAPTER Adapter) {
  WritePCIByte(Adapter->bus, Adapter->dev, Adapter->fun, PCI_COMMAND, PCI_COMMAND_IO_MEM_MASTER);
  WritePCIWord(Adapter->bus, Adapter->dev, Adapter->fun, PCI_BAR0, Adapter->ioaddr);
  WritePCIDword(Adapter->bus, Adapter->dev, Adapter->fun, PCI_BAR2, Adapter->memBar[0]);
  WritePCIDword(Adapter->bus, Adapter->dev, Adapter->fun, PCI_BAR3, Adapter->memBar[1]);
  WritePCIByte(Adapter->bus, Adapter->dev, Adapter->fun, PCI_INTERRUPT_LINE, Adapter->irq);
}
