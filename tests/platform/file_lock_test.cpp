// The exclusive lock on a shared file: held against every other open of the
// file, kept while the program opens and closes the file elsewhere, and
// following the file when a replacement renames a new one over its path.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

FileLockResult TryLock(const std::string& path, FILE_LOCK* lock) {
  std::string why;
  return LockFileExclusive(path.c_str(), 0, lock, &why, nullptr);
}

TEST(FileLock, HeldAgainstEveryOtherOpenUntilReleased) {
  TempDir dir;
  const std::string path = dir.Write("F3.cfg", "NODEID = 02 11 22 33 44 55\n");
  FILE_LOCK first = {};
  FILE_LOCK second = {};
  ASSERT_EQ(TryLock(path, &first), FILE_LOCK_TAKEN);
  EXPECT_EQ(TryLock(path, &second), FILE_LOCK_BUSY);

  // The readers open and close the file while the lock is held.
  FILE* reader = fopen(path.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  fclose(reader);
  EXPECT_EQ(TryLock(path, &second), FILE_LOCK_BUSY);

  UnlockFile(&first);
  EXPECT_FALSE(first.held);
  EXPECT_EQ(TryLock(path, &second), FILE_LOCK_TAKEN);
  UnlockFile(&second);
  UnlockFile(&second);  // harmless twice
}

TEST(FileLock, AReplacedFileIsLockedAnew) {
  TempDir dir;
  const std::string path = dir.Write("F3.cfg", "NODEID = 02 11 22 33 44 55\n");
  FILE_LOCK old = {};
  ASSERT_EQ(TryLock(path, &old), FILE_LOCK_TAKEN);
  const std::string next = "NODEID = 02 11 22 33 44 56\n";
  ASSERT_TRUE(ReplaceFileContent(path.c_str(), next.data(), next.size()));

  // The lock on the file that was replaced says nothing about the new one.
  FILE_LOCK fresh = {};
  EXPECT_EQ(TryLock(path, &fresh), FILE_LOCK_TAKEN);
  FILE_LOCK third = {};
  EXPECT_EQ(TryLock(path, &third), FILE_LOCK_BUSY);
  UnlockFile(&fresh);
  UnlockFile(&old);
}

TEST(FileLock, OnlyPlainFilesThatCanBeWrittenAreLocked) {
  TempDir dir;
  FILE_LOCK lock = {};
  EXPECT_EQ(TryLock(dir.Path("missing.cfg"), &lock), FILE_LOCK_NOT_WRITABLE);
  EXPECT_EQ(TryLock(dir.path(), &lock), FILE_LOCK_NOT_WRITABLE);
  EXPECT_EQ(TryLock("/dev/null", &lock), FILE_LOCK_NOT_WRITABLE);
  EXPECT_FALSE(lock.held);
}

TEST(FileLock, AWaitThatRunsOutSaysItWaitedOnce) {
  TempDir dir;
  const std::string path = dir.Write("F3.cfg", "x\n");
  FILE_LOCK holder = {};
  ASSERT_EQ(TryLock(path, &holder), FILE_LOCK_TAKEN);
  static int waits;
  waits = 0;
  FILE_LOCK waiter = {};
  std::string why;
  EXPECT_EQ(LockFileExclusive(path.c_str(), 30, &waiter, &why, [](const char*) { ++waits; }), FILE_LOCK_BUSY);
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(waiter.held);
  UnlockFile(&holder);
}

}  // namespace
