// eFuse cell access (placeholder until the cell layer lands).
#include "efuse/efuse_cells.h"

UCHAR EFuseRead(PMP_ADAPTER, USHORT) { return 0xFF; }
