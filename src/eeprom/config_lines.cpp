// Line rules of the keyword configuration files.
#include "eeprom/config_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "platform/file_replace.h"
#include "platform/platform.h"

bool PrepareConfigLine(char* line) {
  size_t len = strlen(line);
  for (size_t i = 0; i < len; ++i) {
    if (line[i] == '\n') {
      if (i <= 4) return false;
      line[i] = '\0';
      break;
    }
    if (line[i] == ';') {
      if (i <= 5) return false;
      line[i] = '\0';
      break;
    }
  }
  len = strlen(line);
  while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n')) line[--len] = '\0';
  return true;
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
  if (*p) *p++ = '\0';
  *cursor = p;
  return token;
}

bool OpenConfigFile(ConfigLineFile* in, const char* name, size_t limit, bool forUpdate) {
  *in = ConfigLineFile{};
  in->name = name;
  in->limit = limit < CFG_LINE_LIMIT_MAX ? limit : CFG_LINE_LIMIT_MAX;
  in->file = OpenRegularFileForReading(name);
  const bool irregular = !in->file && errno == EINVAL;
  // As an open for reading and updating would: this user may write it.
  if (in->file && forUpdate && access(name, W_OK) != 0) CloseConfigFile(in);
  if (in->file) {
    setvbuf(in->file, in->buffer, _IOFBF, sizeof in->buffer);
    return true;
  }
  PlatPrintf("\n\n\t Can't open %s !!", name);
  if (irregular) PlatPrintf("\n %s is not a regular file.\n", name);
  return false;
}

void CloseConfigFile(ConfigLineFile* in) {
  if (in->file) fclose(in->file);
  in->file = nullptr;
}

bool NextConfigLine(ConfigLineFile* in) {
  if (in->failed || !in->file) return false;
  // The stream is this reader's alone: no lock for each character.
  in->start = in->next;
  size_t n = 0;
  int c;
  for (;;) {
    c = getc_unlocked(in->file);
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
      ++in->number;
      PlatPrintf("\n Error: line %u of %s is longer than %u characters.\n", in->number, in->name,
                 static_cast<unsigned>(in->limit));
      in->failed = true;
      return false;
    }
    in->text[n++] = static_cast<char>(c);
  }
  in->text[n] = '\0';
  if (ferror(in->file)) {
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
