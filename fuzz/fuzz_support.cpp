#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace fuzz {

std::string InputFile(const uint8_t* data, size_t size, const char* name) {
  std::string path = InputFolder() + "/" + name;
  // Straight to the file: a stream would allocate a buffer for each input.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  // As a run finds its files: written before it began (the readers of a
  // run share one read of a file only when it was not written in the same
  // tick of the file clock).
  const struct timespec kWritten[2] = {{1767225600, 0}, {1767225600, 0}};
  if (futimens(fd, kWritten) != 0) abort();
  close(fd);
  return path;
}

void GrowStationLog(const uint8_t* data, size_t size, const std::function<void(const std::string& path)>& step) {
  static const std::string path = InputFolder() + "/station.log";
  static const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, 0) != 0) abort();
  const size_t first = size > 0 ? data[0] * size / 256 : 0;
  if (pwrite(fd, data, first, 0) != static_cast<ssize_t>(first)) abort();
  step(path);
  if (pwrite(fd, data + first, size - first, static_cast<off_t>(first)) != static_cast<ssize_t>(size - first)) abort();
  step(path);
}

testsupport::EfuseBench& EfuseBenchFor(GNIC_CHIP_TYPE model, const std::vector<uint8_t>& cells) {
  static std::optional<testsupport::EfuseBench> bench;
  bench.reset();
  BuildEfuseBench(bench, model, cells);
  return *bench;
}

void QuietConsole() {
  // The program's texts decide nothing: they are not even formatted.
  PlatDiscardOutput(true);
  // What goes to standard output otherwise (colours, the screen) goes nowhere.
  if (!freopen("/dev/null", "w", stdout)) abort();
  setvbuf(stdout, nullptr, _IOFBF, 1 << 16);  // fewer writes of what nobody reads
}

GNIC_CHIP_TYPE ModelOf(uint8_t byte) {
  static const GNIC_CHIP_TYPE kModels[] = {VXF3, VXF8, VXG1, VXG5revA, VXG6revA, VXG6revB, VXG8, VXG9revA, VXG9revB};
  return kModels[byte % (sizeof kModels / sizeof kModels[0])];
}

GNIC_CHIP_TYPE EfuseModelOf(uint8_t byte) {
  static const GNIC_CHIP_TYPE kModels[] = {VXF8, VXG6revA, VXG6revB, VXG8, VXG9revA, VXG9revB};
  return kModels[byte % (sizeof kModels / sizeof kModels[0])];
}

}  // namespace fuzz
