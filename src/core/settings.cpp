// The settings in force for this run, and the optional file that sets them.
#include "core/settings.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_replace.h"
#include "platform/platform.h"

namespace {

// The values follow the field order of ETHBURN_SETTINGS. The first three texts are 16 characters,
// which with the terminator fill their arrays exactly.
const ETHBURN_SETTINGS kDefaults = {
    "Yb3%Kd7!Jf2&Nh5#",
    "MJ4TQX8WBZ2LPV6R",
    "k7Pq2Lm9Xw4Rz6Tb",
    "Hq4v!Tmw82&pLxe95z",
    {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x2B, 0xD8, 0x66, 0x1F, 0xA3,
     0x70, 0xC9, 0x4E, 0x12, 0xB5, 0x8D, 0x29, 0xF6, 0x63, 0x0B},
};

// Later loads and resets overwrite this one object in place, so a pointer from EthburnSettings()
// stays valid and sees the new values.
ETHBURN_SETTINGS g_settings = kDefaults;

// Counting '\r' as blank lets files with CRLF line ends read the same.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Trims blanks at both ends of [begin, end) in place; returns the new begin.
char* Trim(char* begin, char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  *end = '\0';
  return begin;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A failure may leave seed partly filled, so the caller passes a working copy.
bool ParseSeed(const char* text, UCHAR* seed) {
  const char* p = text;
  for (int k = 0; k < SETTINGS_SEED_LEN; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    int hi = HexDigit(p[0]);
    // The second character is read only after a valid first one, so the scan never passes the
    // terminator.
    int lo = hi < 0 ? -1 : HexDigit(p[1]);
    if (lo < 0) return false;
    // Each pair must end at a blank or the end of the text: "3A 91" is read, "3A91" is refused.
    if (p[2] != '\0' && p[2] != ' ' && p[2] != '\t') return false;
    seed[k] = static_cast<UCHAR>(hi * 16 + lo);
    p += 2;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Anything left after the twentieth byte, even another valid pair, is an error.
  return *p == '\0';
}

// Sets one keyword; the reason of a failure in *why (no value in it).
bool SetKeyword(ETHBURN_SETTINGS* s, const char* keyword, const char* value, const char** why) {
  char* text16 = nullptr;
  if (strcasecmp(keyword, "CREDENTIAL_KEY") == 0) text16 = s->CredentialKey;
  if (strcasecmp(keyword, "CREDENTIAL_IV") == 0) text16 = s->CredentialIv;
  if (strcasecmp(keyword, "REVF_IV") == 0) text16 = s->CredentialIvRevF;
  size_t len = strlen(value);
  if (text16) {
    // The firmware takes exactly 16 bytes of key or IV.
    if (len != SETTINGS_KEY_TEXT_LEN) {
      *why = "needs exactly 16 characters";
      return false;
    }
    // The extra byte copies the terminator along with the text.
    memcpy(text16, value, len + 1);
    return true;
  }
  if (strcasecmp(keyword, "PASS_PHRASE") == 0) {
    if (len == 0 || len > SETTINGS_PASS_PHRASE_MAX) {
      *why = "needs 1 to 64 characters";
      return false;
    }
    memcpy(s->PassPhrase, value, len + 1);
    return true;
  }
  if (strcasecmp(keyword, "KEY_SEED") == 0) {
    if (!ParseSeed(value, s->KeySeed)) {
      *why = "needs 20 two-digit hexadecimal bytes";
      return false;
    }
    return true;
  }
  *why = "is not a keyword of this file";
  return false;
}

}  // namespace

const ETHBURN_SETTINGS* EthburnSettings() { return &g_settings; }

void ResetEthburnSettings() { g_settings = kDefaults; }

SHORT LoadEthburnSettings(const char* path) {
  std::string content;
  if (!ReadWholeRegularFile(path, &content)) {
    if (errno == ENOENT) return 0;
    if (errno == EINVAL) {
      PlatPrintf("\n Settings file %s is not a regular file.\n", path);
    } else {
      PlatPrintf("\n Settings file %s can't be read.\n", path);
    }
    return 1;
  }
  ETHBURN_SETTINGS read = g_settings;
  int lineNo = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t stop = content.find('\n', start);
    if (stop == std::string::npos) stop = content.size();
    std::string line = content.substr(start, stop - start);
    start = stop + 1;
    ++lineNo;
    char* begin = Trim(line.data(), line.data() + line.size());
    if (*begin == '\0' || *begin == ';') continue;
    char* eq = strchr(begin, '=');
    if (!eq) {
      PlatPrintf("\n Settings file %s, line %d: \"KEYWORD = value\" expected.\n", path, lineNo);
      return 1;
    }
    char* valueEnd = begin + strlen(begin);
    char* keyword = Trim(begin, eq);
    char* value = Trim(eq + 1, valueEnd);
    const char* why = "";
    bool ok = SetKeyword(&read, keyword, value, &why);
    if (!ok) {
      PlatPrintf("\n Settings file %s, line %d: %.32s %s.\n", path, lineNo, keyword, why);
      return 1;
    }
  }
  g_settings = read;
  return 0;
}
