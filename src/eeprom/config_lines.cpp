// Line rules of the keyword configuration files.
#include "eeprom/config_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_replace.h"
#include "platform/platform.h"

bool PrepareConfigLine(char* line) {
  // The first line feed or ';' decides.
  size_t len = strcspn(line, "\n;");
  if (line[len] == '\n' && len <= 4) return false;
  if (line[len] == ';' && len <= 5) return false;
  line[len] = '\0';
  while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n')) line[--len] = '\0';
  return true;
}

void UpperCaseConfigText(char* text) {
  for (char* p = text; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

char* SplitConfigLine(char* line, char** values) {
  char* eq = strchr(line, '=');
  if (eq) {
    *eq = '\0';
    *values = eq + 1;
  } else {
    *values = line + strlen(line);
  }
  return line;
}

char* NextConfigToken(char** cursor) {
  char* p = *cursor;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') {
    *cursor = p;
    return nullptr;
  }
  char* token = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  // Ends the token in place, overwriting its separator, so tokens point into the caller's line.
  if (*p) *p++ = '\0';
  *cursor = p;
  return token;
}

bool OpenConfigFile(ConfigLineFile* in, const char* name, size_t limit, bool forUpdate) {
  // Field by field: the stream's buffer needs no clearing.
  in->content.reset();
  in->at = 0;
  in->atEnd = false;
  in->file = nullptr;
  in->name = name;
  in->limit = limit < CFG_LINE_LIMIT_MAX ? limit : CFG_LINE_LIMIT_MAX;
  in->number = 0;
  in->start = in->next = 0;
  in->failed = false;
  in->text[0] = '\0';
  in->content = ReadRunFile(name);
  if (!in->content && errno == EFBIG) {
    in->file = OpenRegularFileForReading(name);
    if (in->file) setvbuf(in->file, in->buffer, _IOFBF, sizeof in->buffer);
  }
  const bool irregular = !in->content && !in->file && errno == EINVAL;
  // As an open for reading and updating would: this user may write it.
  if ((in->content || in->file) && forUpdate && access(name, W_OK) != 0) CloseConfigFile(in);
  if (in->content || in->file) return true;
  PlatPrintf("\n\n\t Can't open %s !!", name);
  if (irregular) PlatPrintf("\n %s is not a regular file.\n", name);
  return false;
}

void CloseConfigFile(ConfigLineFile* in) {
  if (in->file) fclose(in->file);
  in->file = nullptr;
  in->content.reset();
}

bool ConfigReadFailed(const ConfigLineFile& in) {
  // As a stream's error: once the reader met the place where the read failed.
  if (in.file) return ferror(in.file) != 0;
  return in.content && in.atEnd && in.content->readError;
}

namespace {

void ReportTooLong(ConfigLineFile* in) {
  ++in->number;
  PlatPrintf("\n Error: line %u of %s is longer than %u characters.\n", in->number, in->name,
             static_cast<unsigned>(in->limit));
  in->failed = true;
}

// The next line of the stream into in->text; its length, or -1 when it is
// too long.
long StreamLine(ConfigLineFile* in) {
  // The stream is this reader's alone: no lock for each character.
  size_t n = 0;
  for (;;) {
    int c = getc_unlocked(in->file);
    if (c == EOF) break;
    ++in->next;
    if (c == '\n') {
      in->text[n++] = '\n';
      break;
    }
    if (n == in->limit) {
      // One character more than a line holds: only its line end may follow.
      int after = c == '\r' ? getc_unlocked(in->file) : 'x';
      if (after == '\n' || after == EOF) {
        in->text[n++] = '\r';
        if (after == '\n') in->text[n++] = '\n', ++in->next;
        break;
      }
      return -1;
    }
    in->text[n++] = static_cast<char>(c);
  }
  return static_cast<long>(n);
}

// The same over the run's copy of the file: the line's end is looked up
// rather than read byte by byte.
long HeldLine(ConfigLineFile* in) {
  const std::string& bytes = in->content->bytes;
  const size_t left = bytes.size() - in->at;
  const char* p = bytes.data() + in->at;
  size_t take;  // bytes of the file that make the line
  size_t keep;  // of them, those the line holds as read
  const size_t window = left < in->limit + 1 ? left : in->limit + 1;
  if (const char* nl = static_cast<const char*>(memchr(p, '\n', window))) {
    take = keep = static_cast<size_t>(nl - p) + 1;
  } else if (left <= in->limit) {
    take = keep = left;  // the last line, without a line feed
    in->atEnd = true;
  } else if (p[in->limit] == '\r' && (left == in->limit + 1 || p[in->limit + 1] == '\n')) {
    // One character more than a line holds, a carriage return at its end.
    take = keep = left == in->limit + 1 ? in->limit + 1 : in->limit + 2;
    if (left == in->limit + 1) in->atEnd = true;
  } else {
    return -1;
  }
  memcpy(in->text, p, keep);
  in->at += take;
  in->next += static_cast<long>(take);
  return static_cast<long>(keep);
}

}  // namespace

bool NextConfigLine(ConfigLineFile* in) {
  if (in->failed || (!in->file && !in->content)) return false;
  in->start = in->next;
  const long n = in->file ? StreamLine(in) : HeldLine(in);
  if (n < 0) {
    ReportTooLong(in);
    return false;
  }
  in->text[n] = '\0';
  if (ConfigReadFailed(*in)) {
    PlatPrintf("\n Error: %s could not be read to its end.\n", in->name);
    in->failed = true;
    return false;
  }
  if (n == 0) return false;
  ++in->number;
  return true;
}

void ReportConfigLine(const ConfigLineFile& in) {
  PlatPrintf(" It stands on line %u of %s.\n", in.number, in.name);
}
