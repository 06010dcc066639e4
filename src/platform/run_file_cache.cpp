#include "platform/run_file_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/regular_file.h"

namespace {

struct HeldFile {
  std::string path;
  struct stat identity;
  std::shared_ptr<const RunFileContent> content;
};

int g_depth = 0;
std::vector<HeldFile> g_held;  // a run reads a handful of files

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file was last written in an earlier tick of the clock that
// stamps files than now. One written in this tick may be written again in
// it, same size and same times, and only its content would tell.
bool WrittenBefore(const struct stat& st) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  return st.st_mtim.tv_sec < now.tv_sec || (st.st_mtim.tv_sec == now.tv_sec && st.st_mtim.tv_nsec < now.tv_nsec);
}

bool Fits(const struct stat& st, size_t limit) {
  return static_cast<unsigned long long>(st.st_size) <= limit;
}

// The open and the read; *identity gets what the open descriptor showed.
bool ReadOpen(const char* path, RunFileContent* out, size_t limit, struct stat* identity) {
  int fd = OpenStatedRegularFile(path, identity);
  if (fd < 0) return false;
  if (!Fits(*identity, limit)) {
    close(fd);
    errno = EFBIG;
    return false;
  }
  out->bytes.clear();
  out->readError = false;
  // One read more than the size: the file may have grown since.
  size_t want = static_cast<size_t>(identity->st_size) + 1;
  for (;;) {
    size_t at = out->bytes.size();
    out->bytes.resize(at + want);
    ssize_t n = read(fd, out->bytes.data() + at, want);
    if (n < 0 && errno == EINTR) {
      out->bytes.resize(at);
      continue;
    }
    out->bytes.resize(at + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) out->readError = true;
    if (n <= 0) break;
    if (out->bytes.size() > limit) {
      close(fd);
      errno = EFBIG;
      return false;
    }
    // A short read of a regular file is its end.
    if (static_cast<size_t>(n) < want) break;
    want = 4096;
  }
  close(fd);
  return true;
}

}  // namespace

RunFileScope::RunFileScope() {
  ++g_depth;
}

RunFileScope::~RunFileScope() {
  if (--g_depth == 0) g_held.clear();
}

bool ReadRegularFileNow(const char* path, RunFileContent* out, size_t limit, struct stat* opened) {
  struct stat st;
  return StatRegularFile(path, &st) && ReadOpen(path, out, limit, opened ? opened : &st);
}

std::shared_ptr<const RunFileContent> ReadRunFile(const char* path, struct stat* seen) {
  struct stat own;
  struct stat& st = seen ? *seen : own;
  if (!StatRegularFile(path, &st)) return nullptr;
  if (!Fits(st, RUN_FILE_CACHE_MAX)) {
    errno = EFBIG;
    return nullptr;
  }
  HeldFile* held = nullptr;
  if (g_depth > 0) {
    for (HeldFile& h : g_held) {
      if (h.path == path) held = &h;
    }
    if (held && SameFile(held->identity, st)) return held->content;
  }
  auto content = std::make_shared<RunFileContent>();
  struct stat opened;
  if (!ReadOpen(path, content.get(), RUN_FILE_CACHE_MAX, &opened)) return nullptr;
  st = opened;
  // A read that failed is tried again by the next reader, and so is a file
  // written just now.
  if (g_depth > 0 && !content->readError && WrittenBefore(opened)) {
    if (!held) held = &g_held.emplace_back();
    *held = HeldFile{path, opened, content};
  }
  return content;
}
