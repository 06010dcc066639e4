// The adapter context of one run and the program-wide enumerations.
//
// One MP_ADAPTER is created zero-filled by the main driver and handed, by
// pointer, to nearly every operation. Zero is the default of every field.
#pragma once

#include "core/types.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"

// Actions (PgAction and FlashAction). Stored as 16-bit values.
enum _Action : USHORT {
  ActionUnknown = 0,
  ActionShowHelp = 1,
  ActionReadEEPROM = 2,
  ActionWriteEEPROM = 3,
  ActionWriteEEPROMByte = 4,
  ActionLoadEEPROM = 5,
  ActionDumpEEPROM = 6,
  ActionBinEEPROM = 7,
  ActionViewAdapters = 8,
  ActionViewMACAdapters = 9,
  ActionWriteNODEID = 10,
  ActionWriteVIDDID = 11,
  ActionWriteSVIDSMID = 12,
  ActionWriteUUID = 13,
  ActionAutoLoadEEPROM = 14,
  ActionSelectNIC = 15,
  ActionDumpEfuseContent = 16,
  ActionEfuseWriteCardReaderMacIo = 17,
  ActionEfuseWriteGPhyReg = 18,
  ActionEfuseWriteEPhyReg = 19,
  ActionEfuseWriteMacIoRegByte = 20,
  ActionEfusePatchPhyCrc = 21,
  ActionEfuseClrPara = 22,
  ActionCompareCfg = 23,
  ActionWriteFlash = 24,
  ActionDumpFlash = 25,
  ActionReadFlashSector = 26,
  ActionUpdateFlashFirmware = 27,
  ActionEraseFlashSector = 28,
  ActionFlashVerify = 29,
  ActionOutputSCD = 30,
  ActionFlashInfo = 31,
  ActionSetDASHFunction = 32,
  ActionChangeKey = 33,
};
typedef _Action Action;

enum _EEPROM_TYPE : USHORT {
  EepromTypeUnknow = 0,
  EepromType93C46 = 1,
  EepromType93C56 = 2,
  EepromType93C66 = 3,
  EepromTypeTwi = 4,
};
typedef _EEPROM_TYPE EEPROM_TYPE;

enum _IC_VERSION : USHORT {
  UNKNOWN_IC = 0,
  CHIPF1 = 1,
  CHIPG1 = 2,
  CHIPP1 = 3,
};
typedef _IC_VERSION IC_VERSION;

// Chip models. Rules elsewhere compare these by numeric range, so the values
// are fixed.
enum _GNIC_CHIP_TYPE : USHORT {
  UNKNOWN_NIC = 0,
  VXP1 = 1,
  VXP2A = 2,
  VXP2B = 3,
  VXP3 = 4,
  VXP4 = 5,
  VXP5 = 6,
  VXF1 = 7,
  VXF2revE = 8,
  VXF3 = 9,
  VXF4 = 10,
  VXF5 = 11,
  VXF6revA = 12,
  VXF6revB = 13,
  VXF6revC = 14,
  VXF6revD = 15,
  VXF7revA = 16,
  VXF7revB = 17,
  VXF7revC = 18,
  VXF8 = 19,
  VXF9revC = 20,
  VXG1 = 21,
  VXG2 = 22,
  VXG3 = 23,
  VXG4revB = 24,
  VXG4revG = 25,
  VXG4revK = 26,
  VXG4revM = 27,
  VXG5revA = 28,
  VXG5revB = 29,
  VXG5revC = 30,
  VXG5revD = 31,
  VXG6revA = 32,
  VXG6revB = 33,
  VXG6revC = 34,
  VXG6revD = 35,
  VXG7revA = 36,
  VXG7revB = 37,
  VXG7revE = 38,
  VXG7revF = 39,
  VXG8 = 40,
  VXG8revB = 41,
  VXG9revA = 42,
  VXG9revB = 43,
};
typedef _GNIC_CHIP_TYPE GNIC_CHIP_TYPE;

// PgMode bits.
#define PG_MODE_EEPROM 0x1
#define PG_MODE_EFUSE 0x2
#define PG_MODE_FLASH 0x4

// PgOptions bits.
#define PG_OPT_VPD 0x1
#define PG_OPT_CARDBUS 0x2
#define PG_OPT_DASHIP 0x4
#define PG_OPT_ASFIP 0x8
#define PG_OPT_DNS 0x10
#define PG_OPT_GATEWAY 0x20
#define PG_OPT_SUBNET 0x40
#define PG_OPT_DASHMAC 0x80
#define PG_OPT_DHCPV4 0x100
#define PG_OPT_ASF 0x200
#define PG_OPT_HOSTNAME 0x400
#define PG_OPT_BIOSVENDOR 0x1000
#define PG_OPT_BIOSTYPE 0x2000
#define PG_OPT_MBVENDOR 0x4000
#define PG_OPT_CERT 0x10000

// PgSuppNic bits: edition and accepted families.
#define SUPP_NIC_F1 0x1
#define SUPP_NIC_F10 0x2
#define SUPP_NIC_G1 0x4
#define SUPP_NIC_P1 0x8
#define SUPP_NIC_ALL 0x10

#define MAX_ADAPTERS 8
#define EEPROM_KEY_COUNT 67
#define EFUSE_ITEM_COUNT 23
#define EEPROM_TABLE_BYTES 512
#define EFUSE_BYTES 256

// One keyword of the EEPROM configuration file.
typedef struct _EEPROM_KEY_TABLE {
  char key_word_token[32];
  ULONG key_word_length;  // 0 marks an empty entry
  SHORT loc_keyword;      // image offset of the first value
  SHORT item_used;
} EEPROM_KEY_TABLE, *PEEPROM_KEY_TABLE;

// One eFuse configuration item; byte-packed, fields in this order.
#pragma pack(push, 1)
typedef struct _EFUSE_KEY_TABLE {
  char key_word_token[32];
  ULONG key_word_length;
  BOOLEAN bItemInTable;
  BOOLEAN bDataInTable[6];
  BOOLEAN bItemNeedChg;
  UCHAR dataLength;
  UCHAR data[6];
  USHORT ephy[16];
  USHORT ephyMask;
} EFUSE_KEY_TABLE, *PEFUSE_KEY_TABLE;

// Index of each item in the eFuse item tables.
enum EfuseItemIndex {
  EFUSE_ITEM_NODEID = 0,
  EFUSE_ITEM_VID = 1,
  EFUSE_ITEM_DID = 2,
  EFUSE_ITEM_SVID = 3,
  EFUSE_ITEM_SMID = 4,
  EFUSE_ITEM_CR_SVIDSMID = 5,
  EFUSE_ITEM_CONFIG0 = 6,
  EFUSE_ITEM_CONFIG1 = 7,
  EFUSE_ITEM_CONFIGX = 8,
  EFUSE_ITEM_CONFIG3 = 9,
  EFUSE_ITEM_CONFIG4 = 10,
  EFUSE_ITEM_CONFIG5 = 11,
  EFUSE_ITEM_PMC = 12,
  EFUSE_ITEM_ROMBAR = 13,
  EFUSE_ITEM_ROMCONF = 14,
  EFUSE_ITEM_SN = 15,
  EFUSE_ITEM_SNHIGH = 16,
  EFUSE_ITEM_LEDCFG = 17,
  EFUSE_ITEM_VERSION = 18,
  EFUSE_ITEM_ENDID = 19,
  EFUSE_ITEM_EPHY = 20,
  EFUSE_ITEM_CR_SDIO = 21,
  EFUSE_ITEM_MACDBG = 22,
};
#pragma pack(pop)

// The program's own: array bytes read since the last burn, for the walks of
// the record stream. Every burn drops it; read-back checks never use it.
typedef struct _EFUSE_READ_CACHE {
  USHORT ioaddr;  // the controller the bytes were read from
  BOOLEAN valid[EFUSE_BYTES];
  UCHAR bytes[EFUSE_BYTES];
} EFUSE_READ_CACHE;

// Where the configuration reader took an identity (the NODEID or SN values)
// from: the value tokens of the line it used, by byte offset in the file, so
// that serial production writes back exactly those values and nothing else.
#define CFG_ID_MAX_VALUES 8
typedef struct _CFG_ID_LINE {
  BOOLEAN Found;
  UCHAR Count;                               // value tokens on the line (at most 6 or 8 kept)
  ULONG ValueAt[CFG_ID_MAX_VALUES];          // file offset of each token
  UCHAR ValueLength[CFG_ID_MAX_VALUES];      // its characters that count: 1 or 2
  UCHAR Value[CFG_ID_MAX_VALUES];            // as read
} CFG_ID_LINE;

// The advance of the configuration file, prepared before the board is
// touched and committed before the board's identity becomes valid.
typedef struct _CFG_ADVANCE {
  BOOLEAN Prepared;   // the two files below wait for their rename
  BOOLEAN Committed;  // the file names the next identity
  BOOLEAN Failed;     // it could not be advanced: the run fails
  PreparedFile Backup;
  PreparedFile Config;
  UCHAR NodeId[6];    // the identity the board gets, as the file gave it
} CFG_ADVANCE;

// One board's identity: the node ID (MAC address, first byte most
// significant) and the serial number in the order of the SN line.
typedef struct _BOARD_IDENTITY {
  UCHAR NodeId[6];
  BOOLEAN HasSn;  // none: the board's serial number is left as it is
  UCHAR Sn[8];
} BOARD_IDENTITY;

// An identity for this board from outside its configuration file (the
// identity ledger): the flow takes it in place of the file's NODEID and SN
// lines, and the file is not advanced.
typedef struct _GIVEN_IDENTITY {
  BOOLEAN Active;
  BOARD_IDENTITY Identity;
} GIVEN_IDENTITY;

// What a write did with its identity, kept by the identity layer for the
// log and the verdict: where it came from, how far it got, and which one.
enum IdentitySource {
  IDENTITY_SOURCE_NONE = 0,
  IDENTITY_SOURCE_FILE = 1,    // a configuration file (EEPROM, eFuse or flash)
  IDENTITY_SOURCE_LEDGER = 2,  // a pool of the identity ledger
};
enum IdentityState {
  IDENTITY_STATE_NONE = 0,
  IDENTITY_STATE_RESERVED = 1,   // read under the lock, or reserved in the ledger
  IDENTITY_STATE_COMMITTED = 2,  // the flow is about to put it on the board
  IDENTITY_STATE_USED = 3,       // the board holds it, verified
  IDENTITY_STATE_RETURNED = 4,   // nothing of it reached the board: handed out again
  IDENTITY_STATE_SKIPPED = 5,    // it may have reached the board: never handed out again
};
// An identity as the traceability log records it: the node ID (MAC
// address) and the serial number in the order of the SN line, each only
// when known.
typedef struct _RUN_IDENTITY {
  BOOLEAN HasNodeId;
  UCHAR NodeId[6];
  BOOLEAN HasSn;
  UCHAR Sn[8];
} RUN_IDENTITY;

typedef struct _IDENTITY_RECORD {
  UCHAR Source;  // IdentitySource
  UCHAR State;   // IdentityState
  const char* File;    // the configuration file of a file source
  const char* Backup;  // its backup, when the mode keeps one
  RUN_IDENTITY Given;  // the identity handed out: node ID and serial number, each when known
  BOOLEAN KeepFile;    // the operator keeps the file as it is (/cfgnochg)
  BOOLEAN KeepNodeId;  // its NODEID line stays (/manchg)
  BOOLEAN KeepSn;      // its SN line stays (/snnchg)
  BOOLEAN Locked;      // the file source's lock was taken for this write
  ULONG LeftInBlock;     // node IDs of the block after this one
} IDENTITY_RECORD;

// How the SPI flash is driven (--flash-timing): the standard timing, or as
// fast as the part's data sheet allows (no wait after a write enable, two
// port writes per bit sent, the largest erase the part has, erased pages
// left as they are).
enum _FLASH_TIMING : UCHAR {
  FlashTimingStandard = 0,
  FlashTimingDatasheet = 1,
};
typedef _FLASH_TIMING FLASH_TIMING;

// The whole-sector writes a flash action has announced: every sector from
// First up to End is to be rewritten. With the data-sheet timing a block
// that lies wholly inside is erased at once before its first write; its
// sectors not written since then are still blank and need no erase.
typedef struct _FLASH_WRITE_PLAN {
  ULONG First;
  ULONG End;              // First == End: no plan
  BOOLEAN BlockErased;    // ErasedBlock was erased for the plan
  ULONG ErasedBlock;      // blocks are erased in rising order only
  ULONG BlankSectors;     // of that block, bit k: sector k not written since
} FLASH_WRITE_PLAN;

typedef struct _MP_ADAPTER {
  UCHAR bus;
  UCHAR dev;
  UCHAR fun;
  USHORT ioaddr;
  USHORT ioBase;
  USHORT EepromCmdAddr;
  ULONG memBar[2];
  UCHAR irq;
  UCHAR MacAddress[6];
  CHAR IntVector;
  UCHAR RevisionID;
  ULONG TcrValue;
  ULONG RcrValue;
  ULONG TcrHwIcVer;
  USHORT EepromAddressSize;
  UCHAR init;
  UCHAR showCounter;
  BOOLEAN iniAdapter;
  UCHAR VPDReg;
  UCHAR VPDData;
  UCHAR EFuseAccess;
  EEPROM_TYPE EEPROMType;
  GNIC_CHIP_TYPE GigChipType;
  IC_VERSION IcVersion;
  BOOLEAN isPciChip;
  ULONG DeviceID;
  BOOLEAN SPISectorProtection;
  BOOLEAN NicG6ChangeToF10;
  BOOLEAN NicG8ChangeToF9;
  BOOLEAN NicG9ChangeToG8;
  BOOLEAN NicG8NoEEEAsf;
  BOOLEAN BIOSENABLEDASH;
  BOOLEAN ReadCfgFromEEPROM;
  BOOLEAN HwSuppTwiEEPROM;
  BOOLEAN RequireSwitchTwiEepromContent;
  BOOLEAN ForceWrEfuseSn;
  BOOLEAN EfusCompareEeprom;
  BOOLEAN RequireEepromWriteEfusePatch;
  BOOLEAN RequireClrAspmPara;
  BOOLEAN SkipWrGmacIoRegF4;
  USHORT EfuseSkipByte;
  USHORT InternalEfuseSkipByte;
  UCHAR HwSuppEfuseVer;
  UCHAR HwSuppInternalEfuseVer;
  BOOLEAN HwSupp16Plus1;
  BOOLEAN UseOtpEeprom;
  BOOLEAN RequireGphyEphyPatchAtuoloadFail;
  UCHAR EfuseSwitch;
  BOOLEAN HwSuppEfuseLock;
  BOOLEAN HwSuppEfuseMask;
  ULONG CallBiosVer;
  UCHAR HwSuppTimerVer;
  BOOLEAN HwSuppEepAutoloadEfuse;
  BOOLEAN WinPg2;
  ULONG PgSuppNic;
  USHORT EfuseEndOfAutloadPos;
  Action PgAction;
  Action FlashAction;
  ULONG PgOptions;
  ULONG PgMode;
  SHORT SelectedNicNum;
  BOOLEAN CardSelected;
  UCHAR CardNum;
  BOOLEAN AdvanceSelected;
  BOOLEAN WrOobNodeId;
  BOOLEAN HwSuppOob;
  BOOLEAN HwSuppAsfEepCfg;
  USHORT EepRegNodeId;
  USHORT EepRegVid;
  USHORT EepRegDid;
  USHORT EepRegSvid;
  USHORT EepRegSmid;
  USHORT EepRegSn;
  USHORT EepRegChecksum;
  BOOLEAN WinAutoLoad;
  BOOLEAN BypassCheckAcPower;
  BOOLEAN ForbidRcoveryToGphy;
  ULONG EfuseIoStatus;
  BOOLEAN EnableCapaPatch;
  BOOLEAN WrCardReaderSvidSdid;
  BOOLEAN WrEfuseIncrVolt;
  BOOLEAN ShowInternalBlock;
  BOOLEAN ShowICInfo;
  char VID[5];
  char DID[5];
  char SVID[5];
  char SMID[5];
  UCHAR NodeID[6];
  UCHAR UUID[16];
  UCHAR BusAry[MAX_ADAPTERS];
  UCHAR DevAry[MAX_ADAPTERS];
  UCHAR FunAry[MAX_ADAPTERS];
  ULONG OffsetToWrite;
  ULONG ValueToWrite;
  ULONG CROffsetToWrite;
  ULONG CRValueToWrite;
  ULONG GphyPageNum;
  ULONG GphyReg;
  ULONG GphyValue;
  ULONG EphyReg;
  ULONG EphyValue;
  ULONG MacIoReg;
  ULONG MacIoValue;
  BOOLEAN EfuseWrMacDbg;
  ULONG MacDbgValue;
  ULONG ClrPara;
  BOOLEAN DircetScanPci;
  BOOLEAN EepVolumeLimited;
  ULONG EepLimitedSize;
  const char* CfgFileName;
  const char* BackupCfgFileName;
  const char* MapFileName;
  const char* BinFileName;
  const char* FlashCfgFileName;
  const char* FlashBinFileName;
  const char* FlashDefFlaFileName;
  const char* CfgCmpFileName;
  BOOLEAN ShowVdlStr;
  BOOLEAN KeepCurCfgFile;
  BOOLEAN KeepCurMacAddr;
  BOOLEAN KeepCurSn;
  BOOLEAN CfgCheckOk;
  BOOLEAN DiffF864Pin;
  BOOLEAN LedDrvPatch;
  USHORT TotalFailCnt;
  BOOLEAN UseNicMacAddr;
  ULONG SectorSize;
  ULONG SectorNo;
  UCHAR Daship[4];
  UCHAR Asfip[4];
  UCHAR Gatewayip[4];
  UCHAR Subnetip[4];
  UCHAR Dnsip[4];
  UCHAR Dashmac[6];
  char HostName[16];  // zero-padded; a 16-character name has no terminator
  char nkey[100];
  UCHAR biosvendor;
  UCHAR biostype;
  UCHAR mbvendor;
  UCHAR pldmtype;
  UCHAR nosuffix;
  BOOLEAN Asfon;
  BOOLEAN Dhcpipv4;
  BOOLEAN nodashmac;
  BOOLEAN nodaship;
  BOOLEAN dashmac_hostname;
  UCHAR ipmode;
  USHORT EepromTableSize;
  UCHAR EepromTable[EEPROM_TABLE_BYTES];
  EEPROM_KEY_TABLE EepromKeyTable[EEPROM_KEY_COUNT];
  UCHAR* CfgCmpTable;  // owned; freed by the main driver
  UCHAR EfuseTable[EFUSE_BYTES];
  UCHAR EfuseRecTable[EFUSE_BYTES];
  ULONG EfuseWrByteLimit;
  EFUSE_KEY_TABLE NicEfuseTable[EFUSE_ITEM_COUNT];
  EFUSE_KEY_TABLE CfgEfuseTable[EFUSE_ITEM_COUNT];
  ULONG PciBusNumMask[8];
  BOOLEAN FullScanPciBus;
  SHORT ReturnValue;
  // Serial production bookkeeping of this run.
  CFG_ID_LINE CfgNodeIdLine;
  CFG_ID_LINE CfgSnLine;
  CFG_ADVANCE CfgAdvance;
  GIVEN_IDENTITY GivenIdentity;
  IDENTITY_RECORD Identity;
  // The identity file this run holds against the other stations of a line,
  // from the read of its identity until it was advanced or the run failed.
  FILE_LOCK CfgLock;
  // For the traceability log: the file the identity came from, what the
  // board carried when the action began, and what the action gave it.
  const char* IdentityFile;
  RUN_IDENTITY IdentityBefore;
  RUN_IDENTITY IdentityAfter;
  // The operator's choices of the run: refuse a board that already carries
  // an identity of the line (--fresh-only); how serial numbers count
  // (--sn-counter, a SerialCounter of identity/identity_advance.h).
  BOOLEAN FreshOnly;
  UCHAR SnCounter;
  // The ENDID of the configuration file the write read its identity from.
  BOOLEAN CfgEndIdFound;
  UCHAR CfgEndId[6];
  // For the verdict and the log, reset for each action: the board already
  // carried an identity of this line (a rework) and which MAC address; the
  // write's read-back (-1 none in this run, 0 it differed, 1 it matched);
  // what made the action fail, when its flow named it (core/status_texts.h).
  BOOLEAN Rework;
  UCHAR ReworkNodeId[6];
  CHAR WriteVerified;
  UCHAR FailureCause;
  // The log wants what the board holds after each action: the flows read
  // it back from the part.
  BOOLEAN NoteBoardAfter;
  // An eFuse access timed out in this run; with EfuseOneTimeout (the flow's
  // choice) every later access then fails at once, without another wait and
  // prompt.
  BOOLEAN EfuseAccessTimedOut;
  BOOLEAN EfuseOneTimeout;
  // Every burn attempt of this run, whether it took or not: a write can show
  // that nothing was burned between two points.
  ULONG EfuseBurnCount;
  EFUSE_READ_CACHE EfuseCache;
  // The eFuse cells as a byte array in memory instead of behind the access
  // register (hw/efuse_cells.h); null in a run of the program.
  struct _EFUSE_CELL_ARRAY* EfuseCells;
  // The SPI flash: its timing, the sectors of the largest erase the part
  // has (from identification; 0 or 1: the 4 KB sector erase only), and the
  // sector writes announced by the action under way.
  FLASH_TIMING FlashTiming;
  ULONG FlashEraseSectors;
  FLASH_WRITE_PLAN FlashPlan;
  // --verify: a flash write or firmware update is compared with its image
  // in the same run; FlashVerified once the comparison found it whole.
  BOOLEAN FlashVerifyAfterWrite;
  BOOLEAN FlashVerified;
} MP_ADAPTER, *PMP_ADAPTER;

// Debug prints, shown only when /vdldbg set ShowVdlStr.
void VdlPrint(PMP_ADAPTER Adapter, const char* text);
void VdlPrintStr(PMP_ADAPTER Adapter, const char* name, const char* text);
void VdlPrintValue(PMP_ADAPTER Adapter, const char* name, USHORT value);
void VdlPrintBoolean(PMP_ADAPTER Adapter, const char* name, USHORT value);
