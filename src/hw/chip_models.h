// Per-model facts: how a model is recognised from its hardware version bits,
// and what it implies (registers, eFuse layout, flags, family, file names).
#pragma once

#include "core/adapter.h"

// Marks "any other value" in a version choice.
#define VER_ANY 0xFFFF

struct VersionChoice {
  USHORT ver;  // bits 22..20 of the transmit configuration register, or VER_ANY
  GNIC_CHIP_TYPE model;
};

// Extra reads and flags that go with recognising a model.
enum DecodeExtra {
  DECODE_PLAIN,
  DECODE_G6,  // device ID 0xD001: the controller carries the F10 identity
  DECODE_G8,  // strap register 0xF1, revision 8, switched two-wire layout
  DECODE_G9,  // extended GMAC register 0xE6: strapped as G8
};

struct HwVersionRow {
  USHORT hw;   // (TCR >> 16) & 0xFC80
  USHORT hw2;  // a second value with the same decoding, or 0xFFFF
  VersionChoice choices[7];  // the first matching ver wins; ends with VER_ANY
  DecodeExtra extra;
};

extern const HwVersionRow kHwVersionTable[];
extern const unsigned kHwVersionTableSize;

// Decodes hw/ver; UNKNOWN_NIC when the version is not in the table.
GNIC_CHIP_TYPE DecodeHwVersion(ULONG tcrValue, const HwVersionRow** row);

struct FileSet {
  const char* cfg;
  const char* bak;
  const char* map;
  const char* bin;
};

// Which alternate identity a model row may take.
enum AltIdentity {
  ALT_NONE,
  ALT_G6_AS_F10,
  ALT_G8_AS_F9,
  ALT_G9_AS_G8,
};

struct ModelRow {
  GNIC_CHIP_TYPE first;
  GNIC_CHIP_TYPE last;
  IC_VERSION family;
  UCHAR vpdReg;
  UCHAR vpdData;
  // eFuse
  UCHAR efuseAccess;
  UCHAR efuseVer;
  USHORT efuseSkipByte;
  UCHAR efuseSwitch;
  BOOLEAN efuseLock;
  BOOLEAN sixteenPlusOne;
  BOOLEAN eepAutoloadEfuse;
  BOOLEAN incrVolt;
  UCHAR internalEfuseVer;
  BOOLEAN efuseMask;
  BOOLEAN gphyEphyPatchAutoloadFail;
  // other capabilities
  BOOLEAN isPciChip;
  BOOLEAN savedBars;
  BOOLEAN asfEepCfg;
  BOOLEAN oob;
  BOOLEAN oobNodeIdInEfuseMode;
  BOOLEAN twiEeprom;
  BOOLEAN otpEeprom;
  UCHAR timerVer;
  // files and message
  FileSet eepromFiles;
  FileSet efuseFiles;  // cfg null: the EEPROM set in every mode
  const char* message;
  const char* cardbusCfg;  // with /cb, replaces cfg and bak; null: no change
  const char* cardbusBak;
  AltIdentity alt;
  FileSet altEepromFiles;
  FileSet altEfuseFiles;
  const char* altMessage;
  const char* flashBin;  // null: no flash
};

extern const ModelRow kModelTable[];
extern const unsigned kModelTableSize;

const ModelRow* FindModelRow(GNIC_CHIP_TYPE model);
