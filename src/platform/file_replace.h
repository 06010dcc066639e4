// Replacing a file as a whole: a new file next to it, then a rename, so that
// an interruption leaves the old content or the new one, never a part. The
// folder is synced after the rename, so that a power failure of the computer
// cannot bring the old content back.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The longest path a prepared replacement holds.
#define REPLACE_PATH_BYTES 1024

// A replacement written and synced under a temporary name in the target's
// folder, waiting for its rename. A path that is a symbolic link is
// followed: the link's target is replaced in its own folder.
//
// The temporary name is the target's with ".new-" and six characters after
// it. While it is pending, the preparing process holds a lock on it; one
// that nobody holds was left by a run that ended before its rename (a power
// cut, a kill) and is removed by the next run (RemoveStaleReplacements).
struct PreparedFile {
  char target[REPLACE_PATH_BYTES];  // the file the rename replaces
  char temp[REPLACE_PATH_BYTES];    // the new content; empty when nothing is pending
  int lock;                         // open on temp, holding its lock, while temp is pending
};

// Writes data under a temporary name beside path's target, with the mode of
// the file it replaces. False (nothing left behind) on any failure, with the
// reason in *why: the target is a folder or not a plain file, the folder
// cannot be written, the disk is full, ...
bool PrepareFileReplace(const char* path, const void* data, size_t size, PreparedFile* out, std::string* why);
// Renames the prepared file over its target and syncs the folder.
bool CommitFileReplace(PreparedFile* prepared, std::string* why);
// Removes a prepared file that is not to be committed; harmless when none is.
void AbandonFileReplace(PreparedFile* prepared);

// Prepare and commit in one step. Returns false (and leaves the old file) on
// any failure; *why, when given, gets the reason.
bool ReplaceFileContent(const char* path, const void* data, size_t size, std::string* why = nullptr);

// An output file of the program's own in a working folder (a report, a
// dump, a certificate): the name itself is replaced, also when it is a
// symbolic link, which is never followed, so that a link placed in a shared
// folder cannot send the write to another file.
bool ReplaceOutputFile(const char* path, const void* data, size_t size, std::string* why = nullptr);

// The same for an output that holds a secret (a private key, a generator's
// state, a part's image with credentials): the new file is readable and
// writable by its owner only, whatever the mode of the file it replaces. A
// link at the name is replaced, not followed.
bool ReplacePrivateFileContent(const char* path, const void* data, size_t size, std::string* why = nullptr);

// Removes the temporary files of replacements in folder that no running
// process holds any more (their run ended before the rename).
void RemoveStaleReplacements(const char* folder);

// For the fuzz targets only, whose files live in a folder in memory that
// no other process uses: false leaves out the syncs of the new file and of
// its folder (nothing there survives a power cut anyway) and the look for
// other runs' leftovers before each replacement (there are none). A run
// always does both.
void SetFileReplaceSync(bool sync);

// Reads a whole file; false when it cannot be opened or read (a folder, a
// read error part way through).
bool ReadWholeFile(const char* path, std::string* content);

// For a file that anyone in the folder may put there (a settings file, the
// key generator's state): opened for reading only when it is a regular file
// (links are followed), since a FIFO or a device in its place would hold
// the run or never end. nullptr otherwise, with errno ENOENT for a missing
// file and EINVAL for one that is not a regular file.
FILE* OpenRegularFileForReading(const char* path);
// ReadWholeFile on the same terms.
bool ReadWholeRegularFile(const char* path, std::string* content);

// The names (hard links) of the regular file path names, a symbolic link
// followed; 0 when there is none.
unsigned long FileLinkCount(const char* path);

// Whether the program may change the file: it is writable for this user and
// has a write permission bit at all (so that a file made read-only with mode
// 0444 counts as read-only also for a superuser). A missing file counts as
// writable. *why gets the reason when not.
bool FileIsWritable(const char* path, std::string* why);
// The same for the file path names, as an open of it showed it (st).
bool FileIsWritable(const char* path, const struct stat& st, std::string* why);
