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
  const char* cfg = nullptr;
  const char* bak = nullptr;
  const char* map = nullptr;
  const char* bin = nullptr;
};

// Which alternate identity a model row may take.
enum AltIdentity {
  ALT_NONE,
  ALT_G6_AS_F10,
  ALT_G8_AS_F9,
  ALT_G9_AS_G8,
};

// Where the EEPROM image keeps the node ID, the IDs, the serial number and
// the checksum, and in which byte order it holds the serial number.
enum EepImageLayout {
  IMAGE_LAYOUT_USUAL,     // serial number at 0x20, bytes in file order
  IMAGE_LAYOUT_EXTENDED,  // serial number at 0x4A, the bytes of each word swapped
  IMAGE_LAYOUT_G9,        // IDs from 0x02, serial number at 0x10 in reverse order
};

// How the controller is made to reload its settings from the EEPROM.
enum AutoloadMethod {
  AUTOLOAD_POLL_DONE,      // REG_EEPROM_CMD <- EECMD_AUTOLOAD_PCIE, then poll until not EECMD_AUTOLOAD_BUSY
  AUTOLOAD_FIXED_WAIT,     // REG_EEPROM_CMD <- EECMD_MODE_AUTOLOAD, then a fixed 1 s
  AUTOLOAD_7C_FIXED_WAIT,  // REG_OCP_KICK <- OCP_KICK_P4_AUTOLOAD first, then as AUTOLOAD_FIXED_WAIT
};

// The register fix-up right after identification.
enum SetupAction {
  SETUP_NONE,
  SETUP_EPHY7_4800,      // PCI Express PHY EPHY_G1_FIXUP_REG (7) <- EPHY_G1_FIXUP_VALUE (0x4800)
  SETUP_IO_B0_EE480010,  // REG_OCP_DATA (0xB0) <- OCP_DATA_G9_FIXUP (0xEE480010)
};

// What an EEPROM write through the serial clock forces into the image.
enum SerialWriteFixup {
  SERIAL_FIXUP_NONE,
  SERIAL_FIXUP_31_46_0D_BIT7,  // byte 0x31 <- 0x46, bit 7 of byte 0x0D cleared
  SERIAL_FIXUP_0D_BIT7,        // bit 7 of byte 0x0D cleared
};

// What the capacitance patch (/cape) puts into the EEPROM image.
enum EepCapaPatch {
  CAPA_PATCH_NONE,
  CAPA_PATCH_2B,     // byte 0x2B <- 0x64
  CAPA_PATCH_2B_45,  // byte 0x2B <- 0x64, byte 0x45 <- 0x34
};

// How the eFuse closing checks change the supply voltage through the PHY's
// regulator registers to read the array again.
enum EfuseVoltCheck {
  VOLT_CHECK_NONE,       // compared without a voltage change
  VOLT_CHECK_TRIM,       // page 2 register 13: the low byte set to 0x50
  VOLT_CHECK_REGULATOR,  // pages 6 and 1: the regulator level and steps moved down
  VOLT_CHECK_CORE_STEP,  // page 2 register 13: one step down
};

// One row per group of models with the same facts. Rows are written with
// designated fields; a field left out is 0, false, null or the first value
// of its enumeration. Downstream code reads a fact through ModelFacts() (or
// the adapter field identification sets from it), never by comparing
// model values.
struct ModelRow {
  GNIC_CHIP_TYPE first = UNKNOWN_NIC;
  GNIC_CHIP_TYPE last = UNKNOWN_NIC;
  IC_VERSION family = UNKNOWN_IC;
  UCHAR vpdReg = 0;
  UCHAR vpdData = 0;
  // Programming modes. The models without an eFuse (efuseVer 0) have no
  // flash either: identification falls back from eFuse mode to EEPROM mode
  // and refuses flash mode for them.
  BOOLEAN hasFlash = 0;      // SPI flash with the management processor: flash mode, flash files
  BOOLEAN noEepromMode = 0;  // no EEPROM flow: only eFuse and flash mode
  // eFuse
  UCHAR efuseAccess = 0;
  UCHAR efuseVer = 0;  // eFuse generation; 0: no eFuse
  USHORT efuseSkipByte = 0;
  UCHAR efuseSwitch = 0;
  BOOLEAN efuseLock = 0;
  BOOLEAN sixteenPlusOne = 0;
  BOOLEAN eepAutoloadEfuse = 0;
  BOOLEAN incrVolt = 0;
  UCHAR internalEfuseVer = 0;
  BOOLEAN efuseMask = 0;
  BOOLEAN gphyEphyPatchAutoloadFail = 0;
  BOOLEAN forbidRecoveryToGphy = 0;
  USHORT efuseWrByteLimit = 0;      // last byte of the record area; 0 without an eFuse
  BOOLEAN efusePhyCrcPatch = 0;     // /crc: the PHY CRC patch in the leading bytes
  EfuseVoltCheck efuseVoltCheck = VOLT_CHECK_NONE;
  BOOLEAN efuseDefaultConfig4 = 0;  // the eFuse configuration gets CONFIG4 when the file has none
  BOOLEAN cardReaderIds = 0;        // a card reader whose subsystem IDs the eFuse keeps (REG_EXT_GMAC_DATA/CMD)
  // other capabilities
  BOOLEAN isPciChip = 0;
  BOOLEAN savedBars = 0;
  BOOLEAN asfEepCfg = 0;
  BOOLEAN oob = 0;
  BOOLEAN oobNodeIdInEfuseMode = 0;
  BOOLEAN twiEeprom = 0;
  BOOLEAN g8Strap = 0;  // a strap that makes the part a G8 clears EXT_GMAC_STRAP_G9 (extended GMAC register 0xE6)
  BOOLEAN otpEeprom = 0;
  UCHAR timerVer = 0;
  BOOLEAN ledDrive = 0;  // LED drive strength raised (REG_LED_DRIVE, LED_DRIVE_BOOST) around the programming flows
  AutoloadMethod autoload = AUTOLOAD_POLL_DONE;
  SetupAction setup = SETUP_NONE;
  // EEPROM image and configuration file
  EepImageLayout imageLayout = IMAGE_LAYOUT_USUAL;
  // The configuration file's extended keywords (marked ext) are honoured and
  // some keywords take their extended offsets. Not the same group as
  // IMAGE_LAYOUT_EXTENDED: the G9 models have these keywords but their own
  // image layout.
  BOOLEAN extendedKeywords = 0;
  BOOLEAN ephyKeywordsC0D0 = 0;  // the EPHY lines are C0_EPHY and D0_EPHY instead of C_EPHY and D_EPHY
  SerialWriteFixup serialWriteFixup = SERIAL_FIXUP_NONE;
  EepCapaPatch capaPatch = CAPA_PATCH_NONE;
  // files and message
  FileSet eepromFiles = {};
  FileSet efuseFiles = {};  // cfg null: the EEPROM set in every mode
  const char* message = nullptr;
  const char* cardbusCfg = nullptr;  // with /cb, replaces cfg and bak; null: no change
  const char* cardbusBak = nullptr;
  AltIdentity alt = ALT_NONE;
  FileSet altEepromFiles = {};
  FileSet altEfuseFiles = {};
  const char* altMessage = nullptr;
  // The flash files of a model with a flash: configuration (unless the
  // command line named one), dump and firmware image.
  const char* flashCfg = nullptr;
  const char* flashDump = nullptr;
  const char* flashBin = nullptr;
};

extern const ModelRow kModelTable[];
extern const unsigned kModelTableSize;

// The row of a model; null for UNKNOWN_NIC and values outside the table.
const ModelRow* FindModelRow(GNIC_CHIP_TYPE model);
// The model's enumerator name ("VXF3"), as machine files and the log name
// it; nullptr for UNKNOWN_NIC and values outside the enumeration.
const char* ChipTypeName(GNIC_CHIP_TYPE model);

// The facts of a model; for a model outside the table a row with every field
// left out (no eFuse, no flash, the usual layout, nothing model-specific).
const ModelRow& ModelFacts(GNIC_CHIP_TYPE model);

inline const ModelRow& ModelFacts(PMP_ADAPTER Adapter) { return ModelFacts(Adapter->GigChipType); }
inline bool ModelHasEfuse(const ModelRow& row) { return row.efuseVer != 0; }
