// PCI configuration space: mechanism #1 reads, PCI BIOS reads and writes.
#pragma once

#include "core/adapter.h"

// Declares three layers of configuration access: direct port reads, BIOS reads, and selecting
// reads that use the direct route when dircetScanPci is 1. Writes take no selector, and two
// adapter-level functions check and restore the saved settings.
ULONG DirectReadPCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg);
USHORT DirectReadPCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg);
UCHAR DirectReadPCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg);
ULONG IndirectReadPCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg);
USHORT IndirectReadPCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg);
UCHAR IndirectReadPCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg);
ULONG ReadPCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR dircetScanPci);
USHORT ReadPCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR dircetScanPci);
UCHAR ReadPCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR dircetScanPci);
UCHAR WritePCIDword(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, ULONG value);
UCHAR WritePCIWord(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, USHORT value);
UCHAR WritePCIByte(UCHAR bus, UCHAR dev, UCHAR fun, UCHAR reg, UCHAR value);
// 0 means the configuration matches the adapter's saved values, 1 that it differs.
UCHAR VerifyPciConfig(PMP_ADAPTER Adapter);
void WriteBackPciConfig(PMP_ADAPTER Adapter);
