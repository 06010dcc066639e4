// The indirect register windows: GPHY (0x60), EPHY (0x80), OCP (0xB0/0xB4)
// and extended GMAC (0x70/0x74).
#pragma once

#include "core/adapter.h"

// Declares the calls that reach registers behind the controller's indirect windows, PHY registers
// by number and the others by address.
void MP_WritePhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr, USHORT RegData);
USHORT MP_ReadPhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr);
void MP_WritePciEPhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr, USHORT RegData);
USHORT MP_ReadPciEPhyUshort(PMP_ADAPTER Adapter, UCHAR RegAddr);

void MP_WriteOcpRegDword(PMP_ADAPTER Adapter, USHORT ExtRegAddr, ULONG RegData);
ULONG MP_ReadOcpRegDword(PMP_ADAPTER Adapter, USHORT ExtRegAddr);
// Word and byte accesses go through the aligned double word, with byte enables choosing the lanes.
void MP_WriteOcpRegWord(PMP_ADAPTER Adapter, USHORT ExtRegAddr, USHORT RegData);
USHORT MP_ReadOcpRegWord(PMP_ADAPTER Adapter, USHORT ExtRegAddr);
void MP_WriteOcpRegByte(PMP_ADAPTER Adapter, USHORT ExtRegAddr, UCHAR RegData);
UCHAR MP_ReadOcpRegByte(PMP_ADAPTER Adapter, USHORT ExtRegAddr);

ULONG MP_ReadExtGMACRegDword(PMP_ADAPTER Adapter, USHORT ExtRegAddr);
// For example, the word at 0xE6 is the upper half of double word 0xE4.
USHORT MP_ReadExtGMACRegWord(PMP_ADAPTER Adapter, USHORT ExtRegAddr);
