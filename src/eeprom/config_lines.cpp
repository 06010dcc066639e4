// Line rules of the keyword configuration files.
#include "eeprom/config_lines.h"

#include <cstring>

bool PrepareConfigLine(char* line) {
  size_t len = strlen(line);
  // Whichever of line feed and ';' comes first decides; a piece with neither is kept.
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
  // Cutting at the line feed leaves the carriage return of a CRLF ending, which goes here.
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
  // Ends the token in place, overwriting its separator, so tokens point into the caller's line.
  if (*p) *p++ = '\0';
  *cursor = p;
  return token;
}

bool ReadConfigLine(FILE* file, char* buffer, size_t limit) {
  // fgets counts the terminator, so buffer must hold limit + 1 bytes.
  return fgets(buffer, static_cast<int>(limit + 1), file) != nullptr;
}
