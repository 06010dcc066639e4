// A run reads its configuration files several times: the flash file once
// for its host name, once for its key, once for the host-name suffix, once
// for its items; the EEPROM and eFuse readers once for the image and again
// for what they report. Within a run (RunFileScope), each such file is read
// from the disk once, as long as it stays the same file; the later readers
// take that copy. Outside a run every read goes to the disk.
//
// "The same file": the same device and inode, size, and change and
// modification times as when it was read. A replacement (a new inode) or a
// write (new times) makes the next read go to the disk again. File times
// come from a clock with ticks of some milliseconds, so a file written in
// the tick of its read is not kept: it could be written again in that tick
// with nothing but its content to tell. So what a reader takes from the
// run is the file as it is now, also for the advance under the identity
// lock.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

// The largest file held whole; a larger one is read as a stream each time.
// Configuration files are a few kilobytes.
constexpr size_t RUN_FILE_CACHE_MAX = 1 << 20;

// The content of a regular file as read, and whether a read failed part way
// (the content then ends where it did).
struct RunFileContent {
  std::string bytes;
  bool readError = false;
};

// Opens a run (of the one thread that reads the files): until its end,
// ReadRunFile keeps what it read. Scopes nest; the outermost one's end
// forgets every file.
class RunFileScope {
 public:
  RunFileScope();
  ~RunFileScope();
  RunFileScope(const RunFileScope&) = delete;
  RunFileScope& operator=(const RunFileScope&) = delete;
};

// Reads path whole when it is a regular file (links are followed) of at
// most RUN_FILE_CACHE_MAX bytes, or takes the run's copy of it. nullptr
// otherwise, with errno: ENOENT (missing), EINVAL (not a regular file: a
// FIFO or a device in its place would hold the run), EFBIG (larger), or the
// open's own. *seen, when given, gets what the file showed (its names, its
// mode).
std::shared_ptr<const RunFileContent> ReadRunFile(const char* path, struct stat* seen = nullptr);

// Reads path whole from the disk on the same terms, whatever the run holds,
// up to limit bytes (EFBIG beyond them). False, with errno, when it is no
// regular file or cannot be opened; a read that fails part way returns
// true with out->readError set. *opened, when given, gets what the open
// file showed (its names, its mode).
bool ReadRegularFileNow(const char* path, RunFileContent* out, size_t limit, struct stat* opened = nullptr);
