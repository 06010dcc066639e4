/*
 * Reads one JSON log line into a LogRecord. LogRecordParse insists on a valid time, an integer
 * status and a host, and fills the other fields through small helpers that check a member's type
 * before reading it, so an absent or mistyped member leaves its default. LookOnly decides from the
 * action's name whether the line is a board run. LogTimeParse accepts one strict UTC form, and
 * LogTimeText writes that form back without the fraction.
 */
#include "lineview/log_record.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Actions that only look at a board: they are no board of the line.
const char* const kLookOnlyActions[] = {
    "Unknown",    "ShowHelp", "ReadEEPROM", "DumpEEPROM",      "BinEEPROM",       "ViewAdapters",
    "ViewMACAdapters", "SelectNIC", "DumpEfuseContent", "CompareCfg", "DumpFlash", "ReadFlashSector",
    "FlashVerify", "OutputSCD", "FlashInfo",
};
// The same in the "mode-verb" names: the verbs that only look.
const char* const kLookOnlyVerbs[] = {"read", "dump", "bin", "view", "compare", "verify", "info", "report", "help"};

// Matches whole action names first, then the word after the last dash: "eeprom-read" only looks,
// "eeprom-write" does not. Case matters, and an empty or unlisted action counts as programming the
// board.
bool LookOnly(const std::string& action) {
  for (const char* name : kLookOnlyActions) {
    if (action == name) return true;
  }
  size_t dash = action.rfind('-');
  if (dash == std::string::npos) return false;
  std::string verb = action.substr(dash + 1);
  for (const char* name : kLookOnlyVerbs) {
    if (verb == name) return true;
  }
  return false;
}

std::string Cut(const std::string& text) { return text.size() > LOG_FIELD_MAX ? text.substr(0, LOG_FIELD_MAX) : text; }

// A string member, cut to size; empty when absent or of another type.
std::string Text(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? Cut(it->get<std::string>()) : "";
}

// The pointer leads into the parsed document and is valid only as long as that document lives.
const Json* Object(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

bool Integer(const Json& object, const char* key, long long* value) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  *value = it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)
               ? LLONG_MAX
               : it->get<long long>();
  return true;
}

// The serial number of an identity object: as text where it is given so.
std::string SerialOf(const Json* identity) {
  // Null is accepted here so that callers can pass on an object the line did not have.
  if (!identity) return "";
  std::string text = Text(*identity, "sn_text");
  return text.empty() ? Text(*identity, "sn") : text;
}

}  // namespace

// Writes *ms only on success.
bool LogTimeParse(std::string_view text, long long* ms) {
  // Fixed positions: "YYYY-MM-DDTHH:MM:SS", then ".f" digits, then "Z".
  if (text.size() < 20) return false;
  const char* pattern = "dddd-dd-ddTdd:dd:dd";
  for (size_t k = 0; k < 19; ++k) {
    char c = text[k];
    if (pattern[k] == 'd' ? (c < '0' || c > '9') : c != pattern[k]) return false;
  }
  // The pattern check has already proved these positions to be digits, so no error can arise here.
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t k = 0; k < n; ++k) v = v * 10 + (text[at + k] - '0');
    return v;
  };
  size_t at = 19;
  int fraction = 0;
  if (text[at] == '.') {
    size_t digits = 0;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      // Digits past the third are read but dropped, and short fractions are filled up with zeros
      // below: ".5739" gives 573 and ".5" gives 500.
      if (digits < 3) fraction = fraction * 10 + (text[at] - '0');
    }
    if (digits == 0) return false;
    for (; digits < 3; ++digits) fraction *= 10;
  }
  // The length is compared first, so text[at] is not read past the end when the "Z" is missing.
  if (at + 1 != text.size() || text[at] != 'Z') return false;
  struct tm t = {};
  t.tm_year = number(0, 4) - 1900;
  t.tm_mon = number(5, 2) - 1;
  t.tm_mday = number(8, 2);
  t.tm_hour = number(11, 2);
  t.tm_min = number(14, 2);
  t.tm_sec = number(17, 2);
  // Second 60 is let through for leap seconds; timegm carries it over, so 23:59:60 becomes
  // 00:00:00 of the next day.
  if (t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 60) {
    return false;
  }
  *ms = static_cast<long long>(timegm(&t)) * 1000 + fraction;
  return true;
}

std::string LogTimeText(long long ms) {
  time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm utc;
  // A time whose year does not fit struct tm gives an empty text.
  if (!gmtime_r(&seconds, &utc)) return "";
  char text[40];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool LogRecordParse(std::string_view line, LogRecord* out) {
  *out = LogRecord{};
  if (line.size() > LOG_LINE_MAX) return false;
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, which the
  // next line refuses.
  Json j = Json::parse(line.begin(), line.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  std::string time = Text(j, "time");
  long long status = 0;
  // A missing time arrives as empty text and fails here too. After a refusal *out may be partly
  // filled, so only the return value counts.
  if (!LogTimeParse(time, &out->timeMs) || !Integer(j, "status", &status)) return false;
  out->host = Text(j, "host");
  if (out->host.empty() || j.find("host") == j.end()) return false;
  // INT_MIN stands for the statuses a tally pools; no line gives it.
  out->status = status <= INT_MIN ? INT_MIN + 1 : status > INT_MAX ? INT_MAX : static_cast<int>(status);
  out->pci = Text(j, "pci");
  out->model = Text(j, "model");
  out->mode = Text(j, "mode");
  out->action = Text(j, "action");
  out->boardRun = !LookOnly(out->action);
  out->statusName = Text(j, "status_name");
  out->rework = Text(j, "rework");
  long long us = -1;
  // A negative duration is ignored and stays -1, which means unknown.
  if (Integer(j, "wall_us", &us) && us >= 0) out->durationUs = us;

  const Json* before = Object(j, "before");
  const Json* after = Object(j, "after");
  const Json* identity = Object(j, "identity");
  if (before) out->beforeMac = Text(*before, "mac");
  if (identity) {
    out->identityState = Text(*identity, "state");
    out->identityMac = Text(*identity, "mac");
    out->source = Text(*identity, "source");
    long long left = -1;
    if (Integer(*identity, "left", &left) && left >= 0) out->left = left;
  }
  // Lines whose identity names no source fall back to the configuration file given at the top
  // level.
  if (out->source.empty()) out->source = Text(j, "config");

  // What the board is known by: what it holds now, else what it was to get
  // (a failed run's identity, skipped or returned), else what it had.
  std::string afterMac = after ? Text(*after, "mac") : "";
  // For example, a failed run with no MAC under "after" shows the identity it was meant to get,
  // and without that the MAC it began with.
  out->mac = !afterMac.empty() ? afterMac : !out->identityMac.empty() ? out->identityMac : out->beforeMac;
  out->sn = SerialOf(after);
  // The serial number has no third fallback: what the board held before the run is not consulted,
  // so it can stay empty while mac is filled.
  if (out->sn.empty()) out->sn = SerialOf(identity);
  return true;
}
