// Replacing a file as a whole: a new file next to it, then a rename, so that
// an interruption leaves the old content or the new one, never a part.
#pragma once

#include <cstddef>
#include <string>

// Writes data as the new content of path. The new file keeps the mode of the
// file it replaces. Returns false (and leaves the old file) on any failure.
bool ReplaceFileContent(const char* path, const void* data, size_t size);

// The same for a file that holds a secret (a private key, a generator's
// state): the new file is readable and writable by its owner only, whatever
// the mode of the file it replaces.
bool ReplacePrivateFileContent(const char* path, const void* data, size_t size);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string* content);
