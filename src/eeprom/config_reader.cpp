// The reader of the EEPROM configuration file: keyword lines into the image.
#include "eeprom/config_reader.h"

#include <cstdio>
#include <cstring>

#include <string>

#include "core/hex_text.h"
#include "core/status_texts.h"
#include "eeprom/config_keywords.h"
#include "eeprom/config_lines.h"
#include "eeprom/eeprom_image.h"
#include "hw/chip_models.h"
#include "hw/efuse_record_format.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "identity/identity_advance.h"
#include "platform/platform.h"

namespace {

// Records of an OTP-style image begin at this byte; readtxt fills everything from here on with
// 0xFF before the first record is appended.
const USHORT kOtpRecordStart = 0x1C;
// A real FF token gives the same value, so a caller that must notice a bad token has to call atoii
// itself, as ReadCisData does.
const UCHAR kNotHex = 0xFF;

// The state of one readtxt call.
struct Reader {
  PMP_ADAPTER adapter;
  UCHAR* image;
  ConfigLineFile* in;  // the file, and the line being read
  USHORT cursor;       // where the next record of an OTP-style image goes
  bool error;
  CFG_ID_LINE* nodeIdLine;  // where the identity lines are noted
  CFG_ID_LINE* snLine;
};

// Meaningful only after settable has filled loc_keyword for this adapter.
USHORT OffsetOf(PMP_ADAPTER Adapter, int index) {
  return static_cast<USHORT>(Adapter->EepromKeyTable[index].loc_keyword);
}

// Bytes past the image are dropped without an error, so values placed across its end are cut short
// and the read goes on.
void StoreByte(Reader& r, unsigned offset, UCHAR value) {
  if (offset < EEPROM_TABLE_BYTES) r.image[offset] = value;
}

// Copies `words` EEPROM words from word index offset/2 into the image.
void CopyEepromWords(Reader& r, USHORT offset, unsigned words) {
  for (unsigned k = 0; k < words; ++k) {
    // Offsets count bytes while the EEPROM is addressed in words: byte offset 0x0E is word 7.
    USHORT w = ReadEEpromUshort(r.adapter, static_cast<USHORT>(offset / 2 + k));
    StoreByte(r, offset + 2 * k, static_cast<UCHAR>(w));
    StoreByte(r, offset + 2 * k + 1, static_cast<UCHAR>(w >> 8));
  }
}

// Appends one autoload record to an OTP-style image.
bool AppendOtpRecord(Reader& r, KeyOtpRecord kind, USHORT address, const UCHAR* data, unsigned n) {
  USHORT header = 0;
  BOOLEAN built;
  if (kind == KEY_OTP_GMAC_IO) {
    GMAC_IO_ACCESS_HEADER h = {};
    built = OtpFillGmacIoAccessHeaderType(r.adapter, &h, address, static_cast<USHORT>(n));
    header = OtpHeaderValue(&h, sizeof h);
  } else {
    EMAC_CFG_ACCESS_HEADER h = {};
    built = OtpFillEmacCfgAccessHeaderType(r.adapter, &h, address, static_cast<USHORT>(n));
    header = OtpHeaderValue(&h, sizeof h);
  }
  // A header that could not be built, or a line without values, adds nothing and is not an error;
  // the cursor stays where it is.
  if (!built || n == 0) return true;
  // Two header bytes and the data must fit before anything is stored. With a table of 0x80 bytes
  // and the cursor at 0x7A, four data bytes just fit and five fail.
  if (r.cursor + 2u + n > r.adapter->EepromTableSize) {
    PlatPrintf("\n The configuration does not fit the EEPROM image.\n");
    r.error = true;
    return false;
  }
  // The header goes in high byte first, the opposite of the EEPROM words in CopyEepromWords.
  r.image[r.cursor++] = static_cast<UCHAR>(header >> 8);
  r.image[r.cursor++] = static_cast<UCHAR>(header);
  for (unsigned k = 0; k < n; ++k) r.image[r.cursor++] = data[k];
  return true;
}

// One line's values can be scattered over several runs of the image. A segment with count 2,
// firstValue 4 and delta 8 puts values 4 and 5 at offset + 8 and offset + 9.
void PlaceSegments(Reader& r, const EepromKeyword& key, USHORT offset, const UCHAR* values, unsigned got) {
  for (const KeySegment& seg : key.segments) {
    for (unsigned k = 0; k < seg.count; ++k) {
      unsigned v = seg.firstValue + k;
      // Values the line did not give are skipped, so a short line leaves those image bytes as they
      // were.
      if (v < got) StoreByte(r, offset + seg.delta + k, values[v]);
    }
  }
}

void ReadNodeId(Reader& r, USHORT offset, char** cursor) {
  if (r.adapter->KeepCurMacAddr) {
    CopyEepromWords(r, offset, 3);
    return;
  }
  UCHAR values[6];
  if (!ReadNodeIdLine(cursor, *r.in, values, r.nodeIdLine)) {
    r.error = true;
    return;
  }
  for (unsigned i = 0; i < 6; ++i) StoreByte(r, offset + i, values[i]);
}

void ReadSerialNumber(Reader& r, USHORT offset, char** cursor) {
  if (r.adapter->KeepCurSn) {
    CopyEepromWords(r, offset, 4);
    return;
  }
  UCHAR values[8];
  unsigned got = ReadIdentityValues(cursor, *r.in, values, 8, r.snLine);
  for (unsigned i = 0; i < got; ++i) StoreByte(r, SerialNumberByteAt(r.adapter, offset, i), values[i]);
}

void CheckEndId(Reader& r, char** cursor) {
  PMP_ADAPTER write = r.nodeIdLine == &r.adapter->CfgNodeIdLine ? r.adapter : nullptr;
  if (CheckEndIdLine(r.image + OffsetOf(r.adapter, EEP_KEY_NODEID), cursor, write) != ENDID_OK) r.error = true;
}

// CISDATA values run on over lines whose first token starts with a backslash.
void ReadCisData(Reader& r, char** cursor) {
  bool store = (r.adapter->PgOptions & PG_OPT_CARDBUS) != 0;
  for (unsigned j = 0; j < 128;) {
    char* token = NextConfigToken(cursor);
    if (!token) return;
    if (token[0] == '\\') {
      if (!NextConfigLine(r.in)) return;
      r.in->text[strcspn(r.in->text, ";\n")] = '\0';
      *cursor = r.in->text;
      continue;
    }
    UpperCaseConfigText(token);
    SHORT v = atoii(token);
    if (v < 0) return;
    if (store) StoreByte(r, 0x80 + j, static_cast<UCHAR>(v));
    ++j;
  }
}

void CheckVersion(Reader& r, char** cursor) {
  char* token = NextConfigToken(cursor);
  // The count 5 is the length of CFG_VERSION_TEXT and has to change with it.
  if (token && strncmp(token, CFG_VERSION_TEXT, 5) == 0) {
    r.adapter->CfgCheckOk = 1;
  } else {
    PlatPrintf("\n The Version Number of Configuration File is not %s\n", CFG_VERSION_TEXT);
  }
  // CfgCheckOk lives in the adapter, so if it was already set, a mismatch prints the message but
  // does not fail the read.
  if (!r.adapter->CfgCheckOk) r.error = true;
}

// Placements with their own reader take their tokens and return. The others collect values in a
// buffer, which goes either into an OTP record or straight into the image, not both.
void ApplyKeyword(Reader& r, int index, char* values) {
  const EepromKeyword& key = kEepromKeywords[index];
  // A keyword that does not apply to this adapter is accepted and ignored, so one file can serve
  // several models.
  if (!KeywordApplies(r.adapter, key)) return;
  USHORT offset = OffsetOf(r.adapter, index);
  char* cursor = values;
  switch (key.placement) {
    case KEY_PLACE_NODEID: ReadNodeId(r, offset, &cursor); return;
    case KEY_PLACE_SN: ReadSerialNumber(r, offset, &cursor); return;
    case KEY_PLACE_ENDID: CheckEndId(r, &cursor); return;
    case KEY_PLACE_CISDATA: ReadCisData(r, &cursor); return;
    case KEY_PLACE_VERSION: CheckVersion(r, &cursor); return;
    default: break;
  }
  // key.values must not exceed the 32 bytes of this buffer.
  UCHAR buffer[32];
  unsigned got = ReadConfigValues(&cursor, buffer, key.values);
  // Tested before the OTP branch returns, so the request is noted whichever way the value is
  // stored.
  if (index == EEP_KEY_CONFIG5 && got > 0 && r.adapter->HwSuppEepAutoloadEfuse && (buffer[0] & 0x80)) {
    r.adapter->RequireEepromWriteEfusePatch = 1;
  }
  if (r.adapter->UseOtpEeprom && key.otp != KEY_OTP_NONE) {
    AppendOtpRecord(r, key.otp, key.otpAddress, buffer, got);
    return;
  }
  switch (key.placement) {
    case KEY_PLACE_ID:
      // The file gives the high byte first and the image keeps the low byte first: the values 12
      // 34 become 0x34 at offset and 0x12 at offset + 1.
      if (got > 0) StoreByte(r, offset + 1, buffer[0]);
      if (got > 1) StoreByte(r, offset, buffer[1]);
      break;
    case KEY_PLACE_REVERSED:
      // Four values 11 22 33 44 at offset 0x20 end up as 44 33 22 11. Places count down from
      // key.values, not from got, so a short line fills the top bytes.
      for (unsigned i = 0; i < got; ++i) StoreByte(r, offset + key.values - 1 - i, buffer[i]);
      break;
    default: PlaceSegments(r, key, offset, buffer, got); break;
  }
}

// Several rules read fields of the adapter, so UseOtpEeprom and the EepReg offsets must be set
// before settable calls this.
USHORT KeyOffset(PMP_ADAPTER Adapter, const EepromKeyword& key) {
  switch (key.offsetRule) {
    case KEY_OFFSET_FIXED: return key.offset;
    case KEY_OFFSET_EXT_OTHER: return HasExtendedKeywords(Adapter) ? key.offset : key.otherOffset;
    case KEY_OFFSET_OTP_ALT: return Adapter->UseOtpEeprom ? key.otherOffset : key.offset;
    case KEY_OFFSET_NODEID: return Adapter->EepRegNodeId;
    case KEY_OFFSET_VID: return Adapter->EepRegVid;
    case KEY_OFFSET_DID: return Adapter->EepRegDid;
    case KEY_OFFSET_SVID: return Adapter->EepRegSvid;
    case KEY_OFFSET_SMID: return Adapter->EepRegSmid;
    case KEY_OFFSET_SN: return Adapter->EepRegSn;
    case KEY_OFFSET_NONE: return 0;
  }
  return 0;
}

}  // namespace

void PlaceCfgSerialNumber(PMP_ADAPTER Adapter, UCHAR* image, USHORT offset, const UCHAR* values, unsigned n) {
  for (unsigned i = 0; i < n && i < 8; ++i) {
    unsigned at = SerialNumberByteAt(Adapter, offset, i);
    if (at < EEPROM_TABLE_BYTES) image[at] = values[i];
  }
}

// Stops at the first missing token and leaves the remaining entries untouched, so callers must go
// by the returned count.
unsigned ReadConfigValues(char** cursor, UCHAR* values, unsigned n) {
  unsigned got = 0;
  for (; got < n; ++got) {
    char* token = NextConfigToken(cursor);
    if (!token) break;
    values[got] = ConfigTokenValue(token);
  }
  return got;
}

unsigned ReadIdentityValues(char** cursor, const ConfigLineFile& in, UCHAR* values, unsigned n, CFG_ID_LINE* where) {
  CFG_ID_LINE record = {};
  record.Found = 1;
  unsigned got = 0;
  for (; got < n && got < CFG_ID_MAX_VALUES; ++got) {
    char* token = NextConfigToken(cursor);
    if (!token) break;
    values[got] = ConfigTokenValue(token);
    record.Value[got] = values[got];
    record.ValueAt[got] = static_cast<ULONG>(in.start + (token - in.text));
    record.ValueLength[got] = token[1] == '\0' ? 1 : 2;
  }
  record.Count = static_cast<UCHAR>(got);
  *where = record;
  return got;
}

namespace {

void ReportNodeIdLine(const ConfigLineFile& in, const std::string& what) {
  PlatPrintf("\n Error: line %u of %s: %s.\n", in.number, in.name, what.c_str());
}

}  // namespace

bool ReadNodeIdLine(char** cursor, const ConfigLineFile& in, UCHAR* values, CFG_ID_LINE* where) {
  *where = CFG_ID_LINE{};
  CFG_ID_LINE record = {};
  unsigned got = 0;
  while (char* token = NextConfigToken(cursor)) {
    if (got == NODE_ID_BYTES) {
      ReportNodeIdLine(in, "NODEID takes six values, the line holds more");
      return false;
    }
    if (strlen(token) != 2 || atoii(token) < 0) {
      ReportNodeIdLine(in, std::string("the NODEID value \"") + token + "\" is not two hexadecimal digits");
      return false;
    }
    values[got] = ConfigTokenValue(token);
    record.Value[got] = values[got];
    record.ValueAt[got] = static_cast<ULONG>(in.start + (token - in.text));
    record.ValueLength[got] = 2;
    ++got;
  }
  if (got < NODE_ID_BYTES) {
    ReportNodeIdLine(in, "NODEID takes six values, the line holds " + std::to_string(got));
    return false;
  }
  // The group bit: such an address names no one board.
  if (NodeIdValue(values) == 0xFFFFFFFFFFFFull) {
    ReportNodeIdLine(in, "NODEID FF FF FF FF FF FF is the broadcast address, which no board may carry");
    return false;
  }
  if (values[0] & 0x01) {
    ReportNodeIdLine(in, "NODEID " + HexPairs(values, NODE_ID_BYTES, ' ') +
                             " is a multicast address, which no board may carry");
    return false;
  }
  record.Found = 1;
  record.Count = NODE_ID_BYTES;
  *where = record;
  return true;
}

EndIdCheck CheckEndIdLine(const UCHAR* nodeId, char** cursor, PMP_ADAPTER noteIn) {
  bool empty = true;
  for (int k = 0; k < 6; ++k) empty = empty && nodeId[k] == 0;
  if (empty) {
    PlatPrintf("The NODEID is empty !!\n");
    return ENDID_EMPTY_NODEID;
  }
  UCHAR end[6];
  unsigned got = ReadConfigValues(cursor, end, 6);
  for (unsigned k = got; k < 6; ++k) end[k] = kNotHex;
  if (noteIn) {
    memcpy(noteIn->CfgEndId, end, sizeof end);
    noteIn->CfgEndIdFound = 1;
  }
  if (NodeIdValue(nodeId) > NodeIdValue(end)) {
    if (noteIn) noteIn->FailureCause = CAUSE_RANGE_USED_UP;
    ReportEndIdPassed();
    return ENDID_WRAPPED;
  }
  return ENDID_OK;
}

// Skips up to 19 spaces; with 20 or more the text comes back from its start. Tabs are not skipped.
char* eat_white(char* keyword) {
  for (int i = 0; i < 20; ++i) {
    if (keyword[i] != ' ') return keyword + i;
  }
  return keyword;
}

// Looks at two characters and ignores the rest: "1F7" gives 31. For "7" the terminator is not a
// digit, so the result is -1 and nothing beyond it is read.
SHORT atoii(const char* ptr) {
  SHORT result = 0;
  for (int i = 0; i < 2; ++i) {
    char c = ptr[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return -1;
    }
    result = static_cast<SHORT>(result * 16 + digit);
  }
  return result;
}

UCHAR ConfigTokenValue(const char* token) {
  SHORT v = atoii(token);
  return v < 0 ? kNotHex : static_cast<UCHAR>(v);
}

SHORT hit_keyword(PMP_ADAPTER Adapter, char* keyword) {
  char* text = eat_white(keyword);
  UpperCaseConfigText(text);
  if (Adapter->PgMode & PG_MODE_EFUSE) {
    for (int i = 0; i < EFUSE_ITEM_COUNT; ++i) {
      const EFUSE_KEY_TABLE& item = Adapter->CfgEfuseTable[i];
      if (item.key_word_length && item.key_word_token[0] == text[0] &&
          strncmp(text, item.key_word_token, item.key_word_length) == 0) {
        return i;
      }
    }
    return 0xFF;
  }
  for (int i = 0; i < EEPROM_KEY_COUNT; ++i) {
    EEPROM_KEY_TABLE& entry = Adapter->EepromKeyTable[i];
    if (entry.key_word_length && entry.key_word_token[0] == text[0] &&
        strncmp(text, entry.key_word_token, entry.key_word_length) == 0) {
      entry.item_used = 1;
      return i;
    }
  }
  return 0xFF;
}

// Has to run before hit_keyword and readtxt, and again when a field that KeyOffset reads has
// changed.
void settable(PMP_ADAPTER Adapter) {
  for (int i = 0; i < EEPROM_KEY_COUNT; ++i) {
    const EepromKeyword& key = kEepromKeywords[i];
    EEPROM_KEY_TABLE& entry = Adapter->EepromKeyTable[i];
    memset(entry.key_word_token, 0, sizeof entry.key_word_token);
    // The last byte stays zero from the memset, so strlen finds an end even when the keyword is
    // cut.
    strncpy(entry.key_word_token, key.keyword, sizeof entry.key_word_token - 1);
    entry.key_word_length = static_cast<ULONG>(strlen(entry.key_word_token));
    if (key.offsetRule != KEY_OFFSET_NONE) entry.loc_keyword = static_cast<SHORT>(KeyOffset(Adapter, key));
  }
}

SHORT readtxt(PMP_ADAPTER Adapter) {
  bool compare = Adapter->PgAction == ActionCompareCfg;
  UCHAR* image = compare ? Adapter->CfgCmpTable : Adapter->EepromTable;
  const char* source = compare ? Adapter->CfgCmpFileName : Adapter->CfgFileName;
  char fileName[256] = "";
  if (source) snprintf(fileName, sizeof fileName, "%s", source);
  if (!image) return 1;

  ConfigLineFile in;
  Reader r = {Adapter, image, &in, kOtpRecordStart, false, nullptr, nullptr};
  if (Adapter->UseOtpEeprom) {
    for (unsigned b = kOtpRecordStart; b < Adapter->EepromTableSize && b < EEPROM_TABLE_BYTES; ++b) image[b] = 0xFF;
    image[0x1B] = 0xFF;
  }
  // The reader only reads: a read-only file is as good as any.
  if (!OpenConfigFile(&in, fileName, CFG_LINE_LIMIT)) return 1;
  // A comparison file is never advanced: its lines are noted aside.
  CFG_ID_LINE asideNodeId = {};
  CFG_ID_LINE asideSn = {};
  r.nodeIdLine = compare ? &asideNodeId : &Adapter->CfgNodeIdLine;
  r.snLine = compare ? &asideSn : &Adapter->CfgSnLine;
  *r.nodeIdLine = CFG_ID_LINE{};
  *r.snLine = CFG_ID_LINE{};
  while (!r.error && NextConfigLine(&in)) {
    if (!PrepareConfigLine(in.text)) continue;
    char* values;
    char* keyword = SplitConfigLine(in.text, &values);
    SHORT index = hit_keyword(Adapter, keyword);
    if (index < 0 || index >= EEPROM_KEY_COUNT) {
      PlatPrintf("\n Unknow keyword %s\n", keyword);
      ReportConfigLine(in);
      r.error = true;
      break;
    }
    ApplyKeyword(r, index, values);
  }
  if (in.failed) r.error = true;
  CloseConfigFile(&in);
  PlatPrintf("\n");
  if (r.error) return 1;

  if (Adapter->RequireEepromWriteEfusePatch) {
    image[OffsetOf(Adapter, EEP_KEY_CONFIG5)] |= 0x80;
  }
  if (Adapter->UseNicMacAddr) {
    // The board keeps the controller's address: the file gave no identity.
    *r.nodeIdLine = CFG_ID_LINE{};
    USHORT offset = OffsetOf(Adapter, EEP_KEY_NODEID);
    for (ULONG k = 0; k < NODE_ID_BYTES; ++k) ReadPortUchar(Adapter, REG_IDR0 + k, &image[offset + k]);
  }
  if (Adapter->UseOtpEeprom) {
    // The closing record carries the programming version 0x021E.
    const UCHAR version[2] = {0x1E, 0x02};
    if (!AppendOtpRecord(r, KEY_OTP_GMAC_IO, REG_PG_VERSION, version, 2)) return 1;
  }
  return 0;
}

// Values 0, 1, 2, 3 go to offset + 7, 6, 5, 4 in an OTP-style image, to offset + 1, 0, 3, 2 in the
// extended layout, and to offset + 0, 1, 2, 3 otherwise. Storing and reading back share this
// mapping and must keep doing so.
unsigned SerialNumberByteAt(PMP_ADAPTER Adapter, unsigned offset, unsigned i) {
  if (Adapter->UseOtpEeprom) return offset + 7 - i;
  if (ModelFacts(Adapter).imageLayout == IMAGE_LAYOUT_EXTENDED) return (i % 2 == 0) ? offset + i + 1 : offset + i - 1;
  return offset + i;
}

void SerialNumberOfImage(PMP_ADAPTER Adapter, const UCHAR* image, UCHAR* sn) {
  for (unsigned i = 0; i < 8; ++i) {
    unsigned at = SerialNumberByteAt(Adapter, Adapter->EepRegSn, i);
    sn[i] = at < EEPROM_TABLE_BYTES ? image[at] : 0xFF;
  }
}
