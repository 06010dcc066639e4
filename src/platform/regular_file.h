// Files that anyone in a folder may put there (configuration and settings
// files, the key generator's state) are opened only when they are regular
// files (links are followed): a FIFO or a device in their place would hold
// the run or never end.
#pragma once

#include <sys/stat.h>

// Whether path names a regular file; *st gets what stat says of it. False
// with errno set otherwise: ENOENT for a missing file, EINVAL for one that
// is not a regular file.
bool StatRegularFile(const char* path, struct stat* st);

// Opens for reading a file that StatRegularFile found regular: without
// blocking, and checked again on what was opened, as the name may have been
// given to a FIFO since the look. The descriptor (still non-blocking, which
// a regular file ignores), *st what the open file shows; -1 with errno
// (EINVAL when it is no regular file now).
int OpenStatedRegularFile(const char* path, struct stat* st);
