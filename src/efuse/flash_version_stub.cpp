// Stand-in for the flash services that keep the eFuse configuration version:
// behaves as an erased flash (the version reads as -1, nothing is stored).
#include "core/adapter.h"

void WriteEfuseVersionToFlash(PMP_ADAPTER, USHORT) {}

int ReadEfuseVersionFromFlash(PMP_ADAPTER) { return -1; }
