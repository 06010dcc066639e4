// Line rules shared by the keyword configuration readers.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/types.h"

// The longest line piece the readers take; longer lines are read in pieces.
#define CFG_LINE_LIMIT 159

// Applies the comment and short-line rules to a line read with fgets: a line
// feed at positions 0-4 or a ';' at 0-5 makes the line ignored (false); a ';'
// further on ends the line there. The line feed (and a carriage return before
// it) is taken off what remains.
bool PrepareConfigLine(char* line);

// Splits "keyword = values": the keyword is the text before the first '=';
// *values points behind it (at the end of the line when there is no '=').
char* SplitConfigLine(char* line, char** values);

// The next value token (separated by spaces and tabs); nullptr at the end.
char* NextConfigToken(char** cursor);

// Reads one line piece of at most `limit` characters; false at end of file.
bool ReadConfigLine(FILE* file, char* buffer, size_t limit);
