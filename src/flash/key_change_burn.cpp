// Burning and loading a new management key.
#include "flash/key_change_burn.h"

#include "crypto/key_change.h"
#include "crypto/mbed_tls.h"
#include "efuse/efuse_burn_steps.h"
#include "efuse/efuse_records.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const UCHAR kPadByte = 0x80;
const ULONG kRegisterLoadMs = 100;
const ULONG kFirmwareNoticeMs = 10000;
const unsigned kGroupsEnd = KEY_CHANGE_EFUSE_START + KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES;
// Byte 0 of extended GMAC register 0x0E8 and of OCP register 0x030 tell the
// firmware of a new key.
const ULONG kByte0Lane = 1UL << WINDOW_LANES_SHIFT;
const ULONG kKeyNoticeGmacReg = 0x0E8;
const UCHAR kKeyNoticeGmacValue = 0x30;
const ULONG kKeyNoticeOcpReg = 0x030;
const UCHAR kKeyNoticeOcpValue = 0x01;

bool BurnBytes(PMP_ADAPTER Adapter, unsigned pos, const UCHAR* bytes, unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    UCHAR got;
    if (!EfuseBurnChecked(Adapter, pos + k, bytes[k], &got)) {
      PlatPrintf("\n The key could not be burned: eFuse offset 0x%X reads 0x%02X.\n", pos + k, got);
      return false;
    }
  }
  return true;
}

// The end of the record stream into *start when the cells from there to the
// end of the key groups are all blank; otherwise prints the first cell in
// use. A model whose records stop at 0x80 shows its end there even when a
// previous key already sits behind it, so the cells are looked at too.
bool FreeStart(PMP_ADAPTER Adapter, unsigned* start) {
  USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  unsigned used = end;
  if (end <= KEY_CHANGE_EFUSE_START) {
    while (used < kGroupsEnd && EfuseReadAt(Adapter, used) == 0xFF) ++used;
    if (used == kGroupsEnd) {
      *start = end;
      return true;
    }
  }
  PlatPrintf("efuseoffset%x\n", used);
  return false;
}

}  // namespace

BOOLEAN KeyChangeEfuseHasRoom(PMP_ADAPTER Adapter) {
  unsigned start;
  return FreeStart(Adapter, &start) ? TRUE : FALSE;
}

SHORT KeyChangeBurnKey(PMP_ADAPTER Adapter, const char* keyText, size_t length) {
  unsigned end;
  if (!FreeStart(Adapter, &end)) return STATUS_EFUSE_FULL;
  PlatPrintf("efuseoffset 1:%x\n", end);
  unsigned pos = end;
  for (; pos < KEY_CHANGE_EFUSE_START; ++pos) {
    if (!BurnBytes(Adapter, pos, &kPadByte, 1)) return STATUS_FLASH_SETTINGS;
  }
  PlatPrintf("efuseoffset 2:%x\n", pos);

  UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES];
  KeyChangeEfuseGroups(keyText, length, groups);
  bool burned = BurnBytes(Adapter, KEY_CHANGE_EFUSE_START, groups, sizeof groups);
  mbedtls_platform_zeroize(groups, sizeof groups);
  if (!burned) return STATUS_FLASH_SETTINGS;

  KEY_REGISTER regs[KEY_CHANGE_REGISTERS];
  KeyChangeRegisters(keyText, length, regs);
  for (const KEY_REGISTER& r : regs) {
    WritePortUlong(Adapter, REG_OCP_DATA, r.Value);
    WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_FLAG + WINDOW_ALL_LANES + r.Reg);
    PlatDelayMs(kRegisterLoadMs);
  }
  mbedtls_platform_zeroize(regs, sizeof regs);

  WritePortUchar(Adapter, REG_EXT_GMAC_DATA, kKeyNoticeGmacValue);
  WritePortUlong(Adapter, REG_EXT_GMAC_CMD, WINDOW_FLAG | kByte0Lane | kKeyNoticeGmacReg);
  WritePortUchar(Adapter, REG_OCP_DATA, kKeyNoticeOcpValue);
  WritePortUlong(Adapter, REG_OCP_CMD, WINDOW_FLAG | kByte0Lane | kKeyNoticeOcpReg);
  PlatDelayMs(kFirmwareNoticeMs);
  PlatPrintf("end change key\n");
  return STATUS_OK;
}
