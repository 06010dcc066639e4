// Exclusive locks on shared files, so that stations on one factory line
// that share a folder take turns on a file they read, change and replace.
//
// The lock is an fcntl record lock over the whole file, of the kind bound to
// the open file (F_OFD_SETLK): it also works on network file systems, it
// ends with the process however the process ends, and, unlike a lock bound
// to the process, it is not dropped when some other part of the program
// opens and closes the same file (the readers do).
//
// The file is locked itself, not a companion lock file, so that nothing new
// appears in the folder. Since a replacement renames a new file over the
// path, a lock on the old file says nothing about the new one: after taking
// it, the path is checked to still name the locked file, and when it does
// not (another station replaced it meanwhile), the new file is locked in
// turn. Every station that replaces the file holds the lock while it does.
#pragma once

#include <string>

// The longest wait a station accepts (one hour): a file held longer than
// that belongs to a station that is stuck, not to one that is busy.
#define FILE_LOCK_WAIT_LIMIT_MS 3600000u

typedef struct _FILE_LOCK {
  bool held;
  int fd;  // the locked file, open while held
} FILE_LOCK;

enum FileLockResult {
  FILE_LOCK_TAKEN = 0,
  // The file cannot be opened for writing (missing, a folder, read-only):
  // nothing to lock, and nothing any station can replace through it.
  FILE_LOCK_NOT_WRITABLE = 1,
  FILE_LOCK_BUSY = 2,         // another holder kept it past the wait
  FILE_LOCK_UNSUPPORTED = 3,  // the file system cannot lock it (*why says why)
  FILE_LOCK_STOPPED = 4,      // a stop signal ended the wait
};

// Takes the exclusive lock on the file at path, waiting up to waitMs on the
// real clock (polled with short sleeps; 0: one try). A symbolic link is
// followed, so stations that reach one file through different links share
// its lock. onWait, when given, is called once when the file is found held.
FileLockResult LockFileExclusive(const char* path, unsigned waitMs, FILE_LOCK* lock, std::string* why,
                                 void (*onWait)(const char* path));
// Releases a held lock; harmless when none is held.
void UnlockFile(FILE_LOCK* lock);
