// The command-line parser: options into the request fields of the context.
#include "app/cmdline.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "eeprom/config_reader.h"
#include "eeprom/node_id_input_files.h"
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "flash/settings_sector.h"
#include "platform/platform.h"

namespace {

// Internal: the parse ends here with success (/advance).
const SHORT kStopParsing = -1;

// The twelve characters Str2NodeId demands of a node id; OptBarMac adds one more to its buffer for
// the terminator.
const int kMaxWordLen = 12;
// The controller's key registers hold 16 bytes.
const int kMaxNewKeyLen = 16;

// The position in argv that handlers share with ParseArg's loop. A handler consumes only its
// operands, and the loop's own increment then steps to the next option. For "prog /c 10 FF /w",
// index is 1 at /c and Remaining() is 3; Consume(2) moves index to 3, and the loop goes on to /w
// at 4.
struct ParseState {
  PMP_ADAPTER adapter;
  int argc;
  char** argv;
  int index;  // the option being handled; operands follow it

  int Remaining() const { return argc - 1 - index; }
  char* Operand(int k) const { return argv[index + k]; }
  void Consume(int count) { index += count; }
};

// Changes the text in place, so an operand passed here stays upper-cased in argv. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF.
void UpperCase(char* text) {
  for (; *text; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

// sscanf "%lX": fails only when no hexadecimal digit converts at the start.
bool Hex32(char* text, ULONG* value) {
  UpperCase(text);
  unsigned long v = 0;
  if (sscanf(text, "%lX", &v) != 1) return false;
  *value = static_cast<ULONG>(v);
  return true;
}

// Keeps the low 16 bits, so "12345" gives 0x2345. Its callers, /d and /#, discard the value and
// use only the success result.
bool Hex16(char* text, USHORT* value) {
  UpperCase(text);
  unsigned int v = 0;
  if (sscanf(text, "%X", &v) != 1) return false;
  *value = static_cast<USHORT>(v);
  return true;
}

// Converts the next n operands as hex32; Missing and bad operands give 3.
SHORT TakeHex32Operands(ParseState& s, int n, ULONG* const* targets) {
  // The count is tested before the first conversion, so missing operands leave the targets
  // untouched. When a later operand is bad, the earlier targets already hold new values and index
  // has not moved; the error then ends the parse.
  if (s.Remaining() < n) return STATUS_BAD_OPERAND;
  for (int k = 0; k < n; ++k) {
    if (!Hex32(s.Operand(k + 1), targets[k])) return STATUS_BAD_OPERAND;
  }
  s.Consume(n);
  return STATUS_OK;
}

// Overwrites PgAction without looking at it: the clash between two actions is caught earlier, by
// SlotFree in ParseArg. It returns STATUS_OK so that a handler can end with this call.
SHORT SetAction(ParseState& s, Action action) {
  s.adapter->PgAction = action;
  return STATUS_OK;
}

// ---- Option handlers ----------------------------------------------------------

SHORT OptHelp(ParseState& s) { return SetAction(s, ActionShowHelp); }

SHORT OptRead(ParseState& s) {
  if (s.adapter->PgOptions & PG_OPT_VPD) return STATUS_FAILED;
  return SetAction(s, ActionReadEEPROM);
}

// Shares its action with /r; only the PG_OPT_VPD bit tells the two apart. /hw stands to /w in the
// same way.
SHORT OptVpdRead(ParseState& s) {
  s.adapter->PgOptions |= PG_OPT_VPD;
  return SetAction(s, ActionReadEEPROM);
}

SHORT OptWrite(ParseState& s) { return SetAction(s, ActionWriteEEPROM); }

SHORT OptVpdWrite(ParseState& s) {
  s.adapter->PgOptions |= PG_OPT_VPD;
  return SetAction(s, ActionWriteEEPROM);
}

SHORT OptCardBus(ParseState& s) {
  s.adapter->PgOptions |= PG_OPT_CARDBUS;
  return STATUS_OK;
}

SHORT OptWriteByte(ParseState& s) {
  // Missing operands give STATUS_FAILED here, while an operand that does not convert gives
  // STATUS_BAD_OPERAND. This test has to come before TakeHex32Operands, which would answer
  // STATUS_BAD_OPERAND for both.
  if (s.Remaining() < 2) return STATUS_FAILED;
  ULONG* targets[] = {&s.adapter->OffsetToWrite, &s.adapter->ValueToWrite};
  SHORT status = TakeHex32Operands(s, 2, targets);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionWriteEEPROMByte);
}

// The number is optional, but whatever follows /d is taken as that number. "/d /w" therefore ends
// with STATUS_BAD_OPERAND, and a bare /d has to be the last argument.
SHORT OptDump(ParseState& s) {
  if (s.Remaining() >= 1) {
    char* operand = s.Operand(1);
    USHORT check;
    if (!Hex16(operand, &check)) return STATUS_BAD_OPERAND;
    // The number is read as decimal although Hex16 did the check: "/d 10" selects 10, not 16.
    s.adapter->SelectedNicNum = static_cast<SHORT>(atoi(operand));
    s.Consume(1);
  }
  return SetAction(s, ActionDumpEEPROM);
}

SHORT OptLoad(ParseState& s) { return SetAction(s, ActionLoadEEPROM); }

// Fills both action fields, so a later flash or management option, such as /wr or /daship, finds
// its slot taken and is refused.
SHORT OptBinDump(ParseState& s) {
  s.adapter->FlashAction = ActionBinEEPROM;
  return SetAction(s, ActionBinEEPROM);
}

SHORT OptView(ParseState& s) { return SetAction(s, ActionViewAdapters); }
SHORT OptViewMac(ParseState& s) { return SetAction(s, ActionViewMACAdapters); }

SHORT OptNodeId(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_FAILED;
  char* operand = s.Operand(1);
  UpperCase(operand);
  s.Consume(1);
  if (!Str2NodeId(operand, s.adapter->NodeID)) return STATUS_BAD_OPERAND;
  return SetAction(s, ActionWriteNODEID);
}

// /vid and /svid: two operands of exactly four characters, kept as text.
SHORT TakeIdPair(ParseState& s, char* first, char* second, Action action) {
  if (s.Remaining() < 2) return STATUS_FAILED;
  char* a = s.Operand(1);
  char* b = s.Operand(2);
  // The exact length makes the five-byte copies below right: four characters and the terminator.
  // Each target field must have room for all five.
  if (strlen(a) != 4 || strlen(b) != 4) return STATUS_FAILED;
  UpperCase(a);
  UpperCase(b);
  memcpy(first, a, 5);
  memcpy(second, b, 5);
  s.Consume(2);
  return SetAction(s, action);
}

SHORT OptVid(ParseState& s) { return TakeIdPair(s, s.adapter->VID, s.adapter->DID, ActionWriteVIDDID); }
SHORT OptSvid(ParseState& s) { return TakeIdPair(s, s.adapter->SVID, s.adapter->SMID, ActionWriteSVIDSMID); }

SHORT OptAutoLoad(ParseState& s) { return SetAction(s, ActionAutoLoadEEPROM); }

// Needs its number, unlike /d, and marks the choice in CardSelected. It occupies no slot, so it
// combines with any action. The number is decimal here too.
SHORT OptSelectNic(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  char* operand = s.Operand(1);
  USHORT check;
  if (!Hex16(operand, &check)) return STATUS_BAD_OPERAND;
  s.adapter->SelectedNicNum = static_cast<SHORT>(atoi(operand));
  s.adapter->CardSelected = 1;
  s.Consume(1);
  return STATUS_OK;
}

// Ends the parse at once: arguments after /advance are not looked at, and ClosingChecks does not
// run. PgMode therefore stays as the options before it left it, without the default to EEPROM.
SHORT OptAdvance(ParseState& s) {
  s.adapter->AdvanceSelected = 1;
  s.adapter->PgAction = ActionWriteEEPROM;
  return kStopParsing;
}

// The mode options add bits instead of replacing each other, so /efuse and /eeprom can both be
// set; ClosingChecks then applies the restrictions of both.
SHORT OptEfuse(ParseState& s) {
  s.adapter->PgMode |= PG_MODE_EFUSE;
  return STATUS_OK;
}
SHORT OptEeprom(ParseState& s) {
  s.adapter->PgMode |= PG_MODE_EEPROM;
  return STATUS_OK;
}
SHORT OptFlash(ParseState& s) {
  s.adapter->PgMode |= PG_MODE_FLASH;
  return STATUS_OK;
}

// With two or more arguments left, the next one must be /NKEY followed by the key. With fewer,
// nothing is consumed and a single remaining argument is handled as an option of its own. Other
// options are best placed before /changekey or after the key.
SHORT OptChangeKey(ParseState& s) {
  if (s.Remaining() >= 2) {
    if (strcasecmp(s.Operand(1), "/NKEY") != 0) return STATUS_BAD_OPERAND;
    const char* key = s.Operand(2);
    // Only 16 bytes of the key reach the controller while the digest covers
    // the whole text: a longer key would leave firmware and flash apart.
    if (strlen(key) > kMaxNewKeyLen) {
      PlatPrintf("\n The key of /NKEY can't exceed %d characters.\n", kMaxNewKeyLen);
      return STATUS_BAD_OPERAND;
    }
    // Clearing the whole field first removes any longer earlier key. A key of the full 16
    // characters needs a 17th byte in the field for the terminator. The key keeps its case, since
    // it is not passed through UpperCase.
    memset(s.adapter->nkey, 0, sizeof s.adapter->nkey);
    strcpy(s.adapter->nkey, key);
    s.Consume(2);
  }
  s.adapter->FlashAction = ActionChangeKey;
  return STATUS_OK;
}

// Takes up to two words, and each must be one of the two flags, in either order and without
// repeats. "/wr /efuse" is refused, while "/wr /nodashmac /nodaship /efuse" passes because only
// two words are looked at. The adapter's flags are set after all words have been accepted.
SHORT OptWriteFlash(ParseState& s) {
  int words = s.Remaining() >= 2 ? 2 : s.Remaining();
  bool seenMac = false;
  bool seenIp = false;
  for (int k = 1; k <= words; ++k) {
    const char* word = s.Operand(k);
    if (strcasecmp(word, "/NODASHMAC") == 0 && !seenMac) {
      seenMac = true;
    } else if (strcasecmp(word, "/NODASHIP") == 0 && !seenIp) {
      seenIp = true;
    } else {
      return STATUS_BAD_OPERAND;
    }
  }
  if (seenMac) s.adapter->nodashmac = 1;
  if (seenIp) s.adapter->nodaship = 1;
  s.Consume(words);
  s.adapter->FlashAction = ActionWriteFlash;
  return STATUS_OK;
}

SHORT SetFlashAction(ParseState& s, Action action) {
  s.adapter->FlashAction = action;
  return STATUS_OK;
}

SHORT OptScd(ParseState& s) { return SetFlashAction(s, ActionOutputSCD); }
SHORT OptUpdateFw(ParseState& s) { return SetFlashAction(s, ActionUpdateFlashFirmware); }
SHORT OptVerify(ParseState& s) { return SetFlashAction(s, ActionFlashVerify); }
SHORT OptInfo(ParseState& s) { return SetFlashAction(s, ActionFlashInfo); }
SHORT OptDumpFlash(ParseState& s) { return SetFlashAction(s, ActionDumpFlash); }

SHORT OptReadSector(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  // Sector numbers are decimal, unlike the offsets and values read by TakeHex32Operands: "10"
  // means sector ten.
  s.adapter->SectorNo = static_cast<ULONG>(static_cast<LONG>(atoi(s.Operand(1))));
  s.Consume(1);
  return SetFlashAction(s, ActionReadFlashSector);
}

SHORT OptEraseSector(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  // A negative number wraps through the cast to a very large unsigned one, so the comparison below
  // refuses "-1" once SectorSize is known.
  s.adapter->SectorNo = static_cast<ULONG>(static_cast<LONG>(atoi(s.Operand(1))));
  s.Consume(1);
  // The sector count is known only once the flash part has been identified;
  // until then (0) the range is checked by the flash flow.
  if (s.adapter->SectorSize != 0 && s.adapter->SectorNo > s.adapter->SectorSize) {
    PlatPrintf(" Sector out of range !\n");
    return STATUS_BAD_OPERAND;
  }
  return SetFlashAction(s, ActionEraseFlashSector);
}

// ---- Management settings --------------------------------------------------------
// Each of them joins the DASH-setting action, so any number combine in one run.

const int kDashMacBytes = 6;
const int kAddressParts = 4;
const int kAddressPartDigits = 3;  // "255"

SHORT JoinDashAction(ParseState& s, ULONG bit) {
  s.adapter->PgOptions |= bit;
  s.adapter->FlashAction = ActionSetDASHFunction;
  return STATUS_OK;
}

// A whole dotted address, four decimal numbers: a shorter or mistyped text
// would otherwise become an address with zeros in it (e.g. "10.0.0" or
// "foo") and go to the board unnoticed.
bool WholeDottedAddress(const char* text) {
  int parts = 0;
  int digits = 0;
  for (const char* p = text;; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++digits > kAddressPartDigits) return false;
      continue;
    }
    // The terminator closes a number just as a dot does, so the last one is counted too. A
    // separator with no digits before it fails here: empty text, "10..1" and "1.2.3.4." are
    // refused. "10.0.0" passes this line but counts only three parts.
    if (digits == 0 || (*p != '.' && *p != '\0')) return false;
    ++parts;
    digits = 0;
    if (*p == '\0') break;
  }
  return parts == kAddressParts;
}

SHORT TakeAddress(ParseState& s, UCHAR* ip, ULONG bit) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  const char* text = s.Operand(1);
  s.Consume(1);
  if (!WholeDottedAddress(text) || IPAddrStrToByteArray(text, ip) != 0) {
    PlatPrintf(" IP address error !\n");
    return STATUS_BAD_OPERAND;
  }
  return JoinDashAction(s, bit);
}

SHORT OptDashIp(ParseState& s) { return TakeAddress(s, s.adapter->Daship, PG_OPT_DASHIP); }
SHORT OptAsfIp(ParseState& s) { return TakeAddress(s, s.adapter->Asfip, PG_OPT_ASFIP); }
SHORT OptDns(ParseState& s) { return TakeAddress(s, s.adapter->Dnsip, PG_OPT_DNS); }
SHORT OptGateway(ParseState& s) { return TakeAddress(s, s.adapter->Gatewayip, PG_OPT_GATEWAY); }
SHORT OptSubnet(ParseState& s) { return TakeAddress(s, s.adapter->Subnetip, PG_OPT_SUBNET); }

// A vendor word, upper-cased, into its code; refused with the word's status.
SHORT TakeVendorWord(ParseState& s, CHAR (*check)(const char*), UCHAR* field, SHORT refused, ULONG bit) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  char* word = s.Operand(1);
  s.Consume(1);
  s.adapter->FlashCfgFileName = FLASH_CFG_DEFAULT_NAME;
  UpperCase(word);
  CHAR code = check(word);
  // The sign has to be tested before the cast to UCHAR, which would turn -1 into 255. Each vendor
  // option passes its own refusal status, so the result tells which word was wrong.
  if (code < 0) return refused;
  *field = static_cast<UCHAR>(code);
  return JoinDashAction(s, bit);
}

SHORT OptBiosVendor(ParseState& s) {
  return TakeVendorWord(s, chkbiosvendor, &s.adapter->biosvendor, STATUS_BIOS_VENDOR, PG_OPT_BIOSVENDOR);
}
SHORT OptBiosType(ParseState& s) {
  return TakeVendorWord(s, chkbiostype, &s.adapter->biostype, STATUS_BIOS_TYPE, PG_OPT_BIOSTYPE);
}
SHORT OptMbVendor(ParseState& s) {
  return TakeVendorWord(s, chkmbvendor, &s.adapter->mbvendor, STATUS_MB_VENDOR, PG_OPT_MBVENDOR);
}

// The host name against the field: with the suffix of the configuration
// file it keeps room for the six suffix characters. Copied with its case.
SHORT TakeHostName(ParseState& s, const char* name) {
  // Set before is_hostname_suffix receives the adapter, since the length limit depends on its
  // answer; keep this order.
  s.adapter->FlashCfgFileName = FLASH_CFG_DEFAULT_NAME;
  size_t length = strlen(name);
  if (is_hostname_suffix(s.adapter) == 1) {
    if (length > FLASH_HOSTNAME_WITH_SUFFIX_MAX) {
      PlatPrintf("Hostname can't exceed 10 characters with hostname suffix ON\n");
      return STATUS_HOSTNAME_LENGTH;
    }
  } else if (length > FLASH_HOSTNAME_BYTES) {
    PlatPrintf("Hostname can't exceed 16 characters\n");
    return STATUS_HOSTNAME_LENGTH;
  }
  if (length == 0) {
    PlatPrintf("Hostname can't empty\n");
    return STATUS_HOSTNAME_LENGTH;
  }
  // The copy brings no terminator; the zeros written here pad a shorter name. Readers of a
  // full-length name must go by the field size.
  memset(s.adapter->HostName, 0, sizeof s.adapter->HostName);
  memcpy(s.adapter->HostName, name, length);
  return STATUS_OK;
}

SHORT OptHostName(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  const char* name = s.Operand(1);
  s.Consume(1);
  SHORT status = TakeHostName(s, name);
  if (status != STATUS_OK) return status;
  return JoinDashAction(s, PG_OPT_HOSTNAME);
}

// Takes six separate operands, one for each byte. They are gathered in a local array so that
// Dashmac changes only when all six lie in 0 to 0xFF.
SHORT OptDashMac(ParseState& s) {
  if (s.Remaining() < kDashMacBytes) return STATUS_BAD_OPERAND;
  UCHAR bytes[kDashMacBytes];
  for (int k = 0; k < kDashMacBytes; ++k) {
    char* operand = s.Operand(k + 1);
    UpperCase(operand);
    SHORT value = atoii(operand);
    if (value < 0 || value > 0xFF) {
      PlatPrintf(" IP out of range !\n");
      return STATUS_BAD_OPERAND;
    }
    bytes[k] = static_cast<UCHAR>(value);
  }
  memcpy(s.adapter->Dashmac, bytes, sizeof bytes);
  s.Consume(kDashMacBytes);
  // With two or more arguments left, the next must be /HN and a host name, so other settings go
  // before /dashmac or after that name. A single remaining argument is left to the main loop.
  if (s.Remaining() >= 2) {
    if (strcasecmp(s.Operand(1), "/HN") != 0) return STATUS_BAD_OPERAND;
    const char* name = s.Operand(2);
    s.Consume(2);
    // A name given through /HN is marked by this flag; PG_OPT_HOSTNAME is set only by /hostname.
    s.adapter->dashmac_hostname = 1;
    SHORT status = TakeHostName(s, name);
    if (status != STATUS_OK) return status;
  }
  return JoinDashAction(s, PG_OPT_DASHMAC);
}

// ON or OFF (any case) into a switch; anything else, or nothing, gives 3.
SHORT TakeOnOff(ParseState& s, BOOLEAN* field, ULONG bit) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  const char* word = s.Operand(1);
  s.Consume(1);
  if (strcasecmp(word, "ON") == 0) {
    *field = 1;
  } else if (strcasecmp(word, "OFF") == 0) {
    *field = 0;
  } else {
    return STATUS_BAD_OPERAND;
  }
  // The bit records that the switch was given at all, which keeps an explicit OFF apart from an
  // option that was left out.
  return JoinDashAction(s, bit);
}

SHORT OptAsf(ParseState& s) { return TakeOnOff(s, &s.adapter->Asfon, PG_OPT_ASF); }
SHORT OptDhcpV4(ParseState& s) { return TakeOnOff(s, &s.adapter->Dhcpipv4, PG_OPT_DHCPV4); }
SHORT OptCert(ParseState& s) { return JoinDashAction(s, PG_OPT_CERT); }

SHORT OptMacIoByte(ParseState& s) {
  ULONG* targets[] = {&s.adapter->MacIoReg, &s.adapter->MacIoValue};
  SHORT status = TakeHex32Operands(s, 2, targets);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionEfuseWriteMacIoRegByte);
}

SHORT OptVdlDbg(ParseState& s) {
  s.adapter->ShowVdlStr = 1;
  return STATUS_OK;
}
SHORT OptCfgNoChange(ParseState& s) {
  s.adapter->KeepCurCfgFile = 1;
  return STATUS_OK;
}
SHORT OptDirect(ParseState& s) {
  s.adapter->DircetScanPci = 1;
  return STATUS_OK;
}
SHORT OptDumpEfuse(ParseState& s) { return SetAction(s, ActionDumpEfuseContent); }
SHORT OptKeepMac(ParseState& s) {
  s.adapter->KeepCurMacAddr = 1;
  return STATUS_OK;
}
SHORT OptKeepSn(ParseState& s) {
  s.adapter->KeepCurSn = 1;
  return STATUS_OK;
}
SHORT OptSkipVersion(ParseState& s) {
  s.adapter->CfgCheckOk = 1;
  return STATUS_OK;
}

SHORT OptUuid(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  char* operand = s.Operand(1);
  if (strlen(operand) != 32) return STATUS_BAD_OPERAND;
  UpperCase(operand);
  s.Consume(1);
  // The result can be ignored because the length of 32, the one thing Str2UUID can refuse, was
  // tested above.
  Str2UUID(operand, s.adapter->UUID);
  return SetAction(s, ActionWriteUUID);
}

// Family bits accumulate, so "/f1 /g1" leaves both set.
SHORT AddFamily(ParseState& s, ULONG bit) {
  s.adapter->PgSuppNic |= bit;
  return STATUS_OK;
}
SHORT OptF1(ParseState& s) { return AddFamily(s, SUPP_NIC_F1); }
SHORT OptF10(ParseState& s) { return AddFamily(s, SUPP_NIC_F10); }
SHORT OptG1(ParseState& s) { return AddFamily(s, SUPP_NIC_G1); }
SHORT OptP1(ParseState& s) { return AddFamily(s, SUPP_NIC_P1); }

SHORT OptCardReaderMacIo(ParseState& s) {
  ULONG* targets[] = {&s.adapter->CROffsetToWrite, &s.adapter->CRValueToWrite};
  SHORT status = TakeHex32Operands(s, 2, targets);
  if (status != STATUS_OK) return status;
  // Only the low 12 bits of the offset are kept: 1234 becomes 0x234.
  s.adapter->CROffsetToWrite &= 0xFFF;
  return SetAction(s, ActionEfuseWriteCardReaderMacIo);
}

SHORT OptEfuseGphy(ParseState& s) {
  ULONG* targets[] = {&s.adapter->GphyPageNum, &s.adapter->GphyReg, &s.adapter->GphyValue};
  SHORT status = TakeHex32Operands(s, 3, targets);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionEfuseWriteGPhyReg);
}

SHORT OptEfuseEphy(ParseState& s) {
  // A register or value that does not convert is refused like its siblings':
  // burning a default into one-time memory cannot be undone.
  ULONG* targets[] = {&s.adapter->EphyReg, &s.adapter->EphyValue};
  SHORT status = TakeHex32Operands(s, 2, targets);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionEfuseWriteEPhyReg);
}

SHORT OptPhyCrc(ParseState& s) { return SetAction(s, ActionEfusePatchPhyCrc); }

// The prompt appears while the command line is still being parsed, before later arguments have
// been checked. The buffer starts as an empty string, which Str2NodeId refuses if no word is
// stored in it.
SHORT OptBarMac(ParseState& s) {
  PlatPrintf("\n Please Enter Mac Address:");
  char word[kMaxWordLen + 1] = "";
  PlatReadWord(word, kMaxWordLen);
  UpperCase(word);
  if (!Str2NodeId(word, s.adapter->NodeID)) return STATUS_BAD_OPERAND;
  return SetAction(s, ActionWriteNODEID);
}

SHORT OptMapMac(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  const char* name = s.Operand(1);
  s.Consume(1);
  // The file is read during the parse, so a failure ends it with the reader's own status and no
  // action is set.
  SHORT status = ReadNodeIdFromMapFile(s.adapter, name);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionWriteNODEID);
}

SHORT OptFileMac(ParseState& s) {
  if (s.Remaining() < 2) return STATUS_BAD_OPERAND;
  ULONG version;
  if (!Hex32(s.Operand(1), &version)) return STATUS_BAD_OPERAND;
  const char* name = s.Operand(2);
  s.Consume(2);
  SHORT status = ReadNodeIdFromFile(s.adapter, version, name);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionWriteNODEID);
}

SHORT OptNicMac(ParseState& s) {
  s.adapter->UseNicMacAddr = 1;
  return STATUS_OK;
}
SHORT OptF8Pin(ParseState& s) {
  s.adapter->DiffF864Pin = 1;
  return STATUS_OK;
}
SHORT OptLed(ParseState& s) {
  s.adapter->LedDrvPatch = 1;
  return STATUS_OK;
}
// The three part options take no slot and write the same field, so the last one given wins:
// "/93c46 /93c66" leaves EepromType93C66.
SHORT Opt93c46(ParseState& s) {
  s.adapter->EEPROMType = EepromType93C46;
  return STATUS_OK;
}
SHORT Opt93c56(ParseState& s) {
  s.adapter->EEPROMType = EepromType93C56;
  return STATUS_OK;
}
SHORT Opt93c66(ParseState& s) {
  s.adapter->EEPROMType = EepromType93C66;
  return STATUS_OK;
}

// Uses the same action as /w and may follow it, through kActionOrWriteSlot. The reverse order,
// "/effreep /w", is refused because /w needs an empty slot. ClosingChecks also refuses it in
// EEPROM mode, including when that mode is only the default.
SHORT OptEfuseFromEeprom(ParseState& s) {
  s.adapter->ReadCfgFromEEPROM = 1;
  return SetAction(s, ActionWriteEEPROM);
}

SHORT OptForceSn(ParseState& s) {
  s.adapter->ForceWrEfuseSn = 1;
  return STATUS_OK;
}
SHORT OptCompareEeprom(ParseState& s) {
  s.adapter->EfusCompareEeprom = 1;
  return STATUS_OK;
}

SHORT OptCallBios(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  ULONG version;
  if (!Hex32(s.Operand(1), &version)) return STATUS_BAD_OPERAND;
  s.Consume(1);
  if (version != 1) {
    PlatPrintf("\n /callbios Version Number Mismatch.\n");
    return STATUS_BAD_OPERAND;
  }
  s.adapter->CallBiosVer = 1;
  return STATUS_OK;
}

SHORT OptOobNodeId(ParseState& s) {
  s.adapter->WrOobNodeId = 1;
  return STATUS_OK;
}

SHORT OptMacDbg(ParseState& s) {
  ULONG* targets[] = {&s.adapter->MacDbgValue};
  SHORT status = TakeHex32Operands(s, 1, targets);
  if (status != STATUS_OK) return status;
  s.adapter->EfuseWrMacDbg = 1;
  return STATUS_OK;
}

SHORT OptNoEffect(ParseState&) { return STATUS_OK; }

SHORT OptCapPatch(ParseState& s) {
  s.adapter->EnableCapaPatch = 1;
  return STATUS_OK;
}
SHORT OptCardReaderIds(ParseState& s) {
  s.adapter->WrCardReaderSvidSdid = 1;
  return STATUS_OK;
}

SHORT OptClearPara(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_FAILED;
  ULONG* targets[] = {&s.adapter->ClrPara};
  SHORT status = TakeHex32Operands(s, 1, targets);
  if (status != STATUS_OK) return status;
  return SetAction(s, ActionEfuseClrPara);
}

SHORT OptCompareCfg(ParseState& s) {
  if (s.Remaining() < 1) return STATUS_BAD_OPERAND;
  s.adapter->CfgCmpFileName = s.Operand(1);
  s.Consume(1);
  return SetAction(s, ActionCompareCfg);
}

// The size is hexadecimal: "100" means 256. ClosingChecks refuses the limit when /efuse is among
// the modes.
SHORT OptEepromSize(ParseState& s) {
  ULONG* targets[] = {&s.adapter->EepLimitedSize};
  SHORT status = TakeHex32Operands(s, 1, targets);
  if (status != STATUS_OK) return status;
  s.adapter->EepVolumeLimited = 1;
  return STATUS_OK;
}

SHORT OptInternalBlock(ParseState& s) {
  s.adapter->ShowInternalBlock = 1;
  return STATUS_OK;
}

// Sets the efuse mode itself, so /efuse need not be given. The action is that of /de; ShowICInfo
// makes the difference.
SHORT OptIcInfo(ParseState& s) {
  s.adapter->PgMode |= PG_MODE_EFUSE;
  s.adapter->ShowICInfo = 1;
  return SetAction(s, ActionDumpEfuseContent);
}

SHORT OptFullScan(ParseState& s) {
  s.adapter->FullScanPciBus = 1;
  return STATUS_OK;
}

// Which slot an option must find free.
enum Slot {
  // Options with this slot can be combined with any action and repeated.
  kNoSlot,
  kActionSlot,             // PgAction must be 0
  kActionOrWriteSlot,      // PgAction 0 or ActionWriteEEPROM
  kFlashSlot,              // FlashAction must be 0
  kSettingSlot,            // FlashAction 0 or ActionSetDASHFunction
};

// One command-line option. The slot must match the action field that the handler sets: the handler
// overwrites the field unchecked, so a row with kNoSlot would let it silently replace an earlier
// action.
struct OptionRow {
  const char* name;
  Slot slot;
  SHORT (*handle)(ParseState&);
};

const OptionRow kOptions[] = {
    {"/h", kActionSlot, OptHelp},
    {"/?", kActionSlot, OptHelp},
    {"/r", kActionSlot, OptRead},
    {"/hr", kActionSlot, OptVpdRead},
    {"/w", kActionSlot, OptWrite},
    {"/hw", kActionSlot, OptVpdWrite},
    {"/cb", kNoSlot, OptCardBus},
    {"/c", kActionSlot, OptWriteByte},
    {"/d", kActionSlot, OptDump},
    {"/l", kActionSlot, OptLoad},
    {"/b", kActionSlot, OptBinDump},
    {"/v", kActionSlot, OptView},
    {"/vMAC", kActionSlot, OptViewMac},
    {"/nodeid", kActionSlot, OptNodeId},
    {"/vid", kActionSlot, OptVid},
    {"/svid", kActionSlot, OptSvid},
    {"/a", kActionSlot, OptAutoLoad},
    {"/#", kNoSlot, OptSelectNic},
    {"/advance", kActionSlot, OptAdvance},
    {"/efuse", kNoSlot, OptEfuse},
    {"/eeprom", kNoSlot, OptEeprom},
    {"/flash", kNoSlot, OptFlash},
    {"/changekey", kFlashSlot, OptChangeKey},
    {"/wr", kFlashSlot, OptWriteFlash},
    {"/scd", kFlashSlot, OptScd},
    {"/updatefw", kFlashSlot, OptUpdateFw},
    {"/verify", kFlashSlot, OptVerify},
    {"/info", kFlashSlot, OptInfo},
    {"/dump", kFlashSlot, OptDumpFlash},
    {"/rd", kFlashSlot, OptReadSector},
    {"/er", kFlashSlot, OptEraseSector},
    {"/daship", kSettingSlot, OptDashIp},
    {"/asfip", kSettingSlot, OptAsfIp},
    {"/dns", kSettingSlot, OptDns},
    {"/gateway", kSettingSlot, OptGateway},
    {"/subnet", kSettingSlot, OptSubnet},
    {"/biosvendor", kSettingSlot, OptBiosVendor},
    {"/biostype", kSettingSlot, OptBiosType},
    {"/mbvendor", kSettingSlot, OptMbVendor},
    {"/hostname", kSettingSlot, OptHostName},
    {"/dashmac", kSettingSlot, OptDashMac},
    {"/asf", kSettingSlot, OptAsf},
    {"/dhcpv4", kSettingSlot, OptDhcpV4},
    {"/cert", kSettingSlot, OptCert},
    {"/maciob", kActionSlot, OptMacIoByte},
    {"/vdldbg", kNoSlot, OptVdlDbg},
    {"/cfgnchg", kNoSlot, OptCfgNoChange},
    {"/direct", kNoSlot, OptDirect},
    {"/de", kActionSlot, OptDumpEfuse},
    {"/manchg", kNoSlot, OptKeepMac},
    {"/snnchg", kNoSlot, OptKeepSn},
    {"/sver", kNoSlot, OptSkipVersion},
    {"/uuid", kActionSlot, OptUuid},
    {"/f1", kNoSlot, OptF1},
    {"/f10", kNoSlot, OptF10},
    {"/g1", kNoSlot, OptG1},
    {"/p1", kNoSlot, OptP1},
    {"/crmacio", kActionSlot, OptCardReaderMacIo},
    {"/ewgphy", kActionSlot, OptEfuseGphy},
    {"/ewephy", kActionSlot, OptEfuseEphy},
    {"/crc", kActionSlot, OptPhyCrc},
    {"/barmac", kActionSlot, OptBarMac},
    {"/mapmac", kActionSlot, OptMapMac},
    {"/fmac", kActionSlot, OptFileMac},
    {"/nicmac", kNoSlot, OptNicMac},
    {"/f8p", kNoSlot, OptF8Pin},
    {"/led", kNoSlot, OptLed},
    {"/93c46", kNoSlot, Opt93c46},
    {"/93c56", kNoSlot, Opt93c56},
    {"/93c66", kNoSlot, Opt93c66},
    {"/effreep", kActionOrWriteSlot, OptEfuseFromEeprom},
    {"/efwsn", kNoSlot, OptForceSn},
    {"/efcpeep", kNoSlot, OptCompareEeprom},
    {"/callbios", kNoSlot, OptCallBios},
    {"/wroobnid", kNoSlot, OptOobNodeId},
    {"/ewmacdbg", kNoSlot, OptMacDbg},
    {"/wa", kNoSlot, OptNoEffect},
    {"/nchkac", kNoSlot, OptNoEffect},
    {"/cape", kNoSlot, OptCapPatch},
    {"/wrcrsid", kNoSlot, OptCardReaderIds},
    {"/clrpara", kActionSlot, OptClearPara},
    {"/cpcfg", kActionSlot, OptCompareCfg},
    {"/eepsize", kNoSlot, OptEepromSize},
    {"/intrbl", kNoSlot, OptInternalBlock},
    {"/icinfo", kActionSlot, OptIcInfo},
    {"/fullscan", kNoSlot, OptFullScan},
};

// Compares whole names in any case, so "/F10" cannot be taken for /f1 and the order of rows does
// not matter while names are unique. Null also results for a stray operand, as the 5 in "/w 5",
// which ParseArg reports as an unknown option.
const OptionRow* FindOption(const char* arg) {
  for (const OptionRow& row : kOptions) {
    if (strcasecmp(arg, row.name) == 0) return &row;
  }
  return nullptr;
}

bool SlotFree(PMP_ADAPTER Adapter, Slot slot) {
  switch (slot) {
    case kActionSlot: return Adapter->PgAction == ActionUnknown;
    case kActionOrWriteSlot:
      return Adapter->PgAction == ActionUnknown || Adapter->PgAction == ActionWriteEEPROM;
    case kFlashSlot: return Adapter->FlashAction == ActionUnknown;
    case kSettingSlot:
      return Adapter->FlashAction == ActionUnknown || Adapter->FlashAction == ActionSetDASHFunction;
    case kNoSlot: return true;
  }
  return true;
}

// A member pointer paired with its message, so that one loop in ClosingChecks can test different
// switches of the adapter.
struct EfuseOnlySwitch {
  BOOLEAN MP_ADAPTER::*field;
  const char* message;
};

// Runs after the last argument because options come in any order: in "/efwsn /efuse" the mode is
// not yet known when /efwsn is handled. The default mode is set first so that the checks below
// cover it; "/efwsn" alone becomes EEPROM mode and is refused.
SHORT ClosingChecks(PMP_ADAPTER Adapter) {
  if (Adapter->PgMode == 0) {
    Adapter->PgMode = PG_MODE_EEPROM;
    PlatPrintf("\n PG Mode is not assigned, default set to eeprom.\n");
  }
  if (Adapter->PgMode & PG_MODE_EEPROM) {
    static const EfuseOnlySwitch kEfuseOnly[] = {
        {&MP_ADAPTER::ReadCfgFromEEPROM, "\n /effreep is not supported for PG EEPROM.\n"},
        {&MP_ADAPTER::ForceWrEfuseSn, "\n /efwsn is not supported for PG EEPROM.\n"},
        {&MP_ADAPTER::EfusCompareEeprom, "\n /efcpeep is not supported for PG EEPROM.\n"},
        {&MP_ADAPTER::EfuseWrMacDbg, "\n /ewmacdbg is not supported for PG EEPROM.\n"},
        {&MP_ADAPTER::WrCardReaderSvidSdid, "\n /wrcrsid is not supported for PG EEPROM.\n"},
    };
    for (const EfuseOnlySwitch& sw : kEfuseOnly) {
      if (Adapter->*sw.field) {
        PlatPrintf("%s", sw.message);
        return STATUS_REFUSED;
      }
    }
    if (Adapter->PgAction == ActionEfuseClrPara) {
      PlatPrintf("\n /clrpara is not supported for PG EEPROM.\n");
      return STATUS_REFUSED;
    }
  }
  if ((Adapter->PgMode & PG_MODE_EFUSE) && Adapter->EepVolumeLimited) {
    PlatPrintf("\n /eepsize is not supported for PG EFUSE.\n");
    return STATUS_REFUSED;
  }
  // Has to stand before the general default below, which would otherwise turn a plain "/efuse
  // /efcpeep" into a write. An action given explicitly is kept.
  if (Adapter->EfusCompareEeprom && Adapter->PgAction == ActionUnknown) {
    Adapter->PgAction = ActionDumpEfuseContent;
  }
  // This default applies to flash-only lines as well: "/flash /info" ends with PgAction at
  // ActionWriteEEPROM beside FlashAction at ActionFlashInfo. PgAction alone therefore does not
  // tell what was asked for; PgMode has to be read with it.
  if (Adapter->PgAction == ActionUnknown) Adapter->PgAction = ActionWriteEEPROM;
  return STATUS_OK;
}

// Pairs of characters as base-16 numbers, as strtol converts them.
void PairsToBytes(const char* text, int pairs, UCHAR* out, bool reversed) {
  for (int k = 0; k < pairs; ++k) {
    // The added terminator stops strtol after two characters; without it the conversion would run
    // on. The text must hold at least 2 * pairs characters, which both callers check beforehand.
    char pair[3] = {text[2 * k], text[2 * k + 1], '\0'};
    UCHAR value = static_cast<UCHAR>(strtol(pair, nullptr, 16));
    // Reversed order puts pair k at the mirrored place: with 16 pairs, pair 0 goes to byte 15 and
    // pair 15 to byte 0.
    out[reversed ? pairs - 1 - k : k] = value;
  }
}

}  // namespace

// Bytes are stored in text order: "001122334455" puts 0x00 in nodeId[0] and 0x55 in nodeId[5]. A
// wrong length returns FALSE and leaves nodeId unchanged.
BOOLEAN Str2NodeId(const char* text, UCHAR* nodeId) {
  if (strlen(text) != 12) return FALSE;
  PairsToBytes(text, 6, nodeId, false);
  return TRUE;
}

// Fills 16 bytes back to front, so the first two characters of the text land in uuid[15]. A wrong
// length leaves the buffer unchanged.
BOOLEAN Str2UUID(const char* text, UCHAR* uuid) {
  if (strlen(text) != 32) return FALSE;
  PairsToBytes(text, 16, uuid, true);
  return TRUE;
}

// Walks argv once: each option is looked up, its slot tested, then its handler run, and the first
// error ends the parse with earlier changes left in the adapter. Only the two actions and
// PgOptions are reset here, so a PgMode already set in the adapter counts as assigned.
SHORT ParseArg(PMP_ADAPTER Adapter, int argc, char** argv) {
  Adapter->PgAction = ActionUnknown;
  Adapter->FlashAction = ActionUnknown;
  Adapter->PgOptions = 0;

  ParseState state = {Adapter, argc, argv, 1};
  for (; state.index < argc; ++state.index) {
    const OptionRow* row = FindOption(argv[state.index]);
    if (!row) return STATUS_UNKNOWN_OPTION;
    // The test must precede the handler, which would overwrite the earlier action. In "/r /w" the
    // /w is refused here with STATUS_FAILED.
    if (!SlotFree(Adapter, row->slot)) return STATUS_FAILED;
    SHORT status = row->handle(state);
    // Turns the internal value into success, so kStopParsing does not reach the caller.
    if (status == kStopParsing) return STATUS_OK;
    if (status != STATUS_OK) return status;
  }
  return ClosingChecks(Adapter);
}
