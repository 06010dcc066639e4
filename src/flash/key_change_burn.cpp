// Burning and loading a new management key.
#include "flash/key_change_burn.h"

#include <cstring>

#include "crypto/key_change.h"
#include "crypto/mbed_tls.h"
#include "efuse/efuse_burn_steps.h"
#include "efuse/efuse_records.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "platform/platform.h"

namespace {

const UCHAR kPadByte = 0x80;
const UCHAR kGmacIoRecord = 0x9C;  // record type 0x27, four bytes
// The records write the OCP window's data, then its command register.
const UCHAR kOcpData = static_cast<UCHAR>(REG_OCP_DATA);
const UCHAR kOcpCommand = static_cast<UCHAR>(REG_OCP_CMD);
const ULONG kOcpWriteAll = WINDOW_FLAG | WINDOW_ALL_LANES;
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
// end of the key groups are all blank; otherwise the first cell in use into
// *used. A model whose records stop at 0x80 shows its end there even when a
// previous key already sits behind it, so the cells are looked at too.
bool FreeStart(PMP_ADAPTER Adapter, unsigned* start, unsigned* used) {
  USHORT end = SeekEndOfOTPAutolaod(Adapter, 0);
  *used = end;
  if (end <= KEY_CHANGE_EFUSE_START) {
    while (*used < kGroupsEnd && EfuseReadAt(Adapter, *used) == 0xFF) ++*used;
    if (*used == kGroupsEnd) {
      *start = end;
      return true;
    }
  }
  return false;
}

// A cell that a burn of `want` can still turn into it: burning clears bits only.
bool CanBecome(UCHAR cell, UCHAR want) { return (cell & want) == want; }

// The groups' cells against this key's groups: whole; begun, as a burn cut
// short leaves them (the cells are burned in order: this key's bytes, then
// at most one cell on its way to its byte, then blank ones); or neither.
KeyChangeEfuse GroupCells(PMP_ADAPTER Adapter, const UCHAR* groups) {
  const unsigned n = kGroupsEnd - KEY_CHANGE_EFUSE_START;
  unsigned k = 0;
  while (k < n && EfuseReadAt(Adapter, KEY_CHANGE_EFUSE_START + k) == groups[k]) ++k;
  if (k == n) return KEY_EFUSE_BURNED;
  const UCHAR cut = EfuseReadAt(Adapter, KEY_CHANGE_EFUSE_START + k);
  if (k == 0 && cut == 0xFF) return KEY_EFUSE_IN_USE;  // nothing of this key
  if (!CanBecome(cut, groups[k])) return KEY_EFUSE_IN_USE;
  for (++k; k < n; ++k) {
    if (EfuseReadAt(Adapter, KEY_CHANGE_EFUSE_START + k) != 0xFF) return KEY_EFUSE_IN_USE;
  }
  return KEY_EFUSE_BEGUN;
}

KeyChangeEfuse StateOf(PMP_ADAPTER Adapter, const UCHAR* groups, unsigned* start) {
  unsigned used;
  if (FreeStart(Adapter, start, &used)) return KEY_EFUSE_FREE;
  // The groups of a burn cut short: the padding before them is whole, as the
  // cells are burned in order.
  KeyChangeEfuse state = groups ? GroupCells(Adapter, groups) : KEY_EFUSE_IN_USE;
  if (state == KEY_EFUSE_BEGUN || state == KEY_EFUSE_BURNED) {
    *start = KEY_CHANGE_EFUSE_START;
    return state;
  }
  PlatPrintf("efuseoffset%x\n", used);
  return KEY_EFUSE_IN_USE;
}

}  // namespace

void KeyChangeEfuseGroups(const char* keyText, size_t length,
                          UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES]) {
  KEY_REGISTER regs[KEY_CHANGE_REGISTERS];
  KeyChangeRegisters(keyText, length, regs);
  for (int g = 0; g < KEY_CHANGE_REGISTERS; ++g) {
    UCHAR* p = groups + KEY_CHANGE_GROUP_BYTES * g;
    ULONG command = kOcpWriteAll + regs[g].Reg;
    const UCHAR bytes[KEY_CHANGE_GROUP_BYTES] = {
        kGmacIoRecord,
        kOcpData,
        static_cast<UCHAR>(regs[g].Value),
        static_cast<UCHAR>(regs[g].Value >> 8),
        static_cast<UCHAR>(regs[g].Value >> 16),
        static_cast<UCHAR>(regs[g].Value >> 24),
        kGmacIoRecord,
        kOcpCommand,
        static_cast<UCHAR>(command),
        static_cast<UCHAR>(command >> 8),
        static_cast<UCHAR>(command >> 16),
        static_cast<UCHAR>(command >> 24),
    };
    memcpy(p, bytes, sizeof bytes);
  }
  mbedtls_platform_zeroize(regs, sizeof regs);
}

KeyChangeEfuse KeyChangeEfuseState(PMP_ADAPTER Adapter, const char* keyText, size_t length) {
  UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES];
  KeyChangeEfuseGroups(keyText, length, groups);
  unsigned start;
  KeyChangeEfuse state = StateOf(Adapter, groups, &start);
  mbedtls_platform_zeroize(groups, sizeof groups);
  return state;
}

BOOLEAN KeyChangeEfuseHasRoom(PMP_ADAPTER Adapter) {
  unsigned start;
  return StateOf(Adapter, nullptr, &start) == KEY_EFUSE_FREE ? TRUE : FALSE;
}

SHORT KeyChangeBurnKey(PMP_ADAPTER Adapter, const char* keyText, size_t length) {
  UCHAR groups[KEY_CHANGE_REGISTERS * KEY_CHANGE_GROUP_BYTES];
  KeyChangeEfuseGroups(keyText, length, groups);
  unsigned end;
  KeyChangeEfuse state = StateOf(Adapter, groups, &end);
  bool burned = state != KEY_EFUSE_IN_USE;
  if (state == KEY_EFUSE_FREE || state == KEY_EFUSE_BEGUN) {
    PlatPrintf("efuseoffset 1:%x\n", end);
    unsigned pos = end;
    for (; burned && pos < KEY_CHANGE_EFUSE_START; ++pos) burned = BurnBytes(Adapter, pos, &kPadByte, 1);
    if (burned) PlatPrintf("efuseoffset 2:%x\n", pos);
    // Cells that already hold their byte are left alone.
    for (unsigned k = 0; burned && k < sizeof groups; ++k) {
      if (EfuseReadAt(Adapter, KEY_CHANGE_EFUSE_START + k) != groups[k]) {
        burned = BurnBytes(Adapter, KEY_CHANGE_EFUSE_START + k, &groups[k], 1);
      }
    }
  } else if (state == KEY_EFUSE_BURNED) {
    PlatPrintf("The new key is in the eFuse already: nothing more is burned.\n");
  }
  mbedtls_platform_zeroize(groups, sizeof groups);
  if (state == KEY_EFUSE_IN_USE) return STATUS_EFUSE_FULL;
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
