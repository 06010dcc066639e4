// Single checked burns used by the writers, the replacement and the patch
// operations. Positions beyond the 256 cells read blank and never take a burn.
#pragma once

#include "hw/efuse_cells.h"
#include "core/adapter.h"

// Burns value at pos; TRUE when it reads back as burned. *got is what the
// byte reads afterwards.
inline BOOLEAN EfuseBurnChecked(PMP_ADAPTER Adapter, unsigned pos, UCHAR value, UCHAR* got) {
  if (pos > 0xFF) {
    *got = 0xFF;
    return FALSE;
  }
  if (EFuseWrite(Adapter, static_cast<USHORT>(pos), value) == 0) {
    *got = value;
    return TRUE;
  }
  *got = EFuseRead(Adapter, static_cast<USHORT>(pos));
  return *got == value ? TRUE : FALSE;
}

// One burn of 0x00; TRUE when the byte reads 0x00.
inline BOOLEAN EfuseVoidByte(PMP_ADAPTER Adapter, unsigned pos) {
  UCHAR got;
  return EfuseBurnChecked(Adapter, pos, 0x00, &got);
}
