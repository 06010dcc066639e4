#include "platform/run_file_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace {

// Dates a file as written long before the run: a file written in the tick
// of its read is read again by every reader.
void DateBack(const std::string& path) {
  const struct timespec times[2] = {{1767225600, 0}, {1767225600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes in place (the same inode), as an editor that overwrites does.
void Overwrite(const std::string& path, const std::string& content) {
  FILE* f = fopen(path.c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(content.data(), 1, content.size(), f), content.size());
  fclose(f);
}

}  // namespace

// Within a run a file that stays the same is read from the disk once; every
// change to it between two readers is seen by the second, however small.
TEST(RunFiles, AReaderSeesTheFileAsItIsNow) {
  struct Case {
    const char* name;
    bool datedBack;  // the file was written before the run began
    std::function<void(const testsupport::TempDir&, const std::string&)> change;
    const char* now;  // what the second reader reads; nullptr: nothing
    int error;
  };
  const Case cases[] = {
      {"unchanged", true, [](auto&, auto&) {}, "NODEID = 02 C0 DE 00 00 01\n", 0},
      // (Where the kernel stamps a file that was just looked at with a finer
      // time, as newer ones do, the times tell this one apart too.)
      {"written in place, same size, in the tick of the read", false,
       [](auto&, const std::string& p) { Overwrite(p, "NODEID = 02 C0 DE 00 00 02\n"); },
       "NODEID = 02 C0 DE 00 00 02\n", 0},
      {"written in place, same size, later", true,
       [](auto&, const std::string& p) { Overwrite(p, "NODEID = 02 C0 DE 00 00 02\n"); },
       "NODEID = 02 C0 DE 00 00 02\n", 0},
      {"replaced by a rename", true,
       [](const testsupport::TempDir& d, const std::string& p) {
         const std::string next = d.Write("next", "NODEID = 02 C0 DE 00 00 03\n");
         ASSERT_EQ(rename(next.c_str(), p.c_str()), 0);
         DateBack(p);
       },
       "NODEID = 02 C0 DE 00 00 03\n", 0},
      {"removed", true, [](auto&, const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }, nullptr, ENOENT},
      {"a FIFO in its place", true,
       [](auto&, const std::string& p) {
         ASSERT_EQ(unlink(p.c_str()), 0);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       },
       nullptr, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.Write("F3.cfg", "NODEID = 02 C0 DE 00 00 01\n");
    if (c.datedBack) DateBack(path);
    RunFileScope run;
    auto first = ReadRunFile(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bytes, "NODEID = 02 C0 DE 00 00 01\n");
    c.change(dir, path);
    errno = 0;
    auto second = ReadRunFile(path.c_str());
    if (!c.now) {
      EXPECT_EQ(second, nullptr);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->bytes, c.now);
    // The run's copy is the one read, as long as the file stayed the same.
    EXPECT_EQ(second == first, std::string(c.name) == "unchanged");
    EXPECT_EQ(first->bytes, "NODEID = 02 C0 DE 00 00 01\n");  // what the first reader holds stays
  }
}

// Outside a run nothing is kept; a scope's end forgets what it read; a file
// larger than is held says so, for the readers to take it as a stream.
TEST(RunFiles, OnlyARunKeepsWhatItRead) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("F3.cfg", "SN = 46 33 2D 30 30 30 30 31\n");
  DateBack(path);
  EXPECT_NE(ReadRunFile(path.c_str()), ReadRunFile(path.c_str()));
  std::shared_ptr<const RunFileContent> inRun;
  {
    RunFileScope run;
    inRun = ReadRunFile(path.c_str());
    {
      RunFileScope nested;
      EXPECT_EQ(ReadRunFile(path.c_str()), inRun);
    }
    EXPECT_EQ(ReadRunFile(path.c_str()), inRun);
  }
  RunFileScope next;
  EXPECT_NE(ReadRunFile(path.c_str()), inRun);

  const std::string large = dir.Write("large.cfg", std::string(RUN_FILE_CACHE_MAX + 1, ';'));
  errno = 0;
  EXPECT_EQ(ReadRunFile(large.c_str()), nullptr);
  EXPECT_EQ(errno, EFBIG);
  RunFileContent whole;
  ASSERT_TRUE(ReadRegularFileNow(large.c_str(), &whole, RUN_FILE_CACHE_MAX + 1));
  EXPECT_EQ(whole.bytes.size(), RUN_FILE_CACHE_MAX + 1);
  EXPECT_FALSE(whole.readError);
}
