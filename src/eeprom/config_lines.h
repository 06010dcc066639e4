// Line rules shared by the keyword configuration readers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "core/types.h"
#include "platform/run_file_cache.h"

// The longest line the readers take, its line feed not counted (the eFuse
// reader takes one character more).
#define CFG_LINE_LIMIT 159
#define CFG_LINE_LIMIT_MAX (CFG_LINE_LIMIT + 1)

// A configuration file read line by line. Every reader of these files takes
// its lines here, so that a line is the same thing for each of them and for
// the advance that rewrites the values they noted: a line longer than the
// reader takes is an error that names it, never read in pieces (the tail
// of a long comment would read as a line of its own).
struct ConfigLineFile {
  // The run's copy of the file (the readers look at the same file several
  // times a run, and it is read from the disk once); a file too large to be
  // held is read as a stream instead.
  std::shared_ptr<const RunFileContent> content;
  size_t at = 0;         // the next byte of content
  bool atEnd = false;    // the reader came to its end
  FILE* file = nullptr;  // the stream, for a large file
  const char* name = nullptr;
  size_t limit = 0;                        // the longest line taken
  unsigned number = 0;                     // of the line in text, from 1
  long start = 0;                          // its offset in the file
  long next = 0;                           // the offset after it
  bool failed = false;                     // a line too long, or a read error (message printed)
  char text[CFG_LINE_LIMIT_MAX + 3] = {};  // the line with its CR and line feed
  char buffer[4096];                       // the stream's buffer
};

// Opens a configuration file for reading, only when it is a regular file
// (a FIFO or a device in its place would hold the run); forUpdate: only
// when it may be written as well. False, with the message printed ("Can't
// open", and why when it is not a regular file), otherwise.
bool OpenConfigFile(ConfigLineFile* in, const char* name, size_t limit, bool forUpdate = false);
void CloseConfigFile(ConfigLineFile* in);
// The next line into in->text; false at the end of the file and when it
// failed (in->failed, the message printed).
bool NextConfigLine(ConfigLineFile* in);
// Whether a read of the file failed before its end (the reader met it).
bool ConfigReadFailed(const ConfigLineFile& in);
// "It stands on line N of NAME." after a message about the current line.
void ReportConfigLine(const ConfigLineFile& in);

// Applies the comment and short-line rules to a line as read: a line feed
// at positions 0-4 or a ';' at 0-5 makes the line ignored (false); a ';'
// further on ends the line there. The line feed (and a carriage return
// before it) is taken off what remains.
bool PrepareConfigLine(char* line);

// Keywords (and the words of some values) are compared in capitals: the
// text in place in capitals, a to z only, as toupper has them in the C
// locale the program runs in.
void UpperCaseConfigText(char* text);

// Splits "keyword = values": the keyword is the text before the first '=';
// *values points behind it (at the end of the line when there is no '=').
char* SplitConfigLine(char* line, char** values);

// The next value token (separated by spaces and tabs); nullptr at the end.
char* NextConfigToken(char** cursor);
