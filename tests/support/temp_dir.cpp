/*
 * Gives tests private folders, a temporary working directory and scripted standard input, each
 * undone by a destructor. The working directory and standard input belong to the whole process, so
 * their guards should be nested and not shared between threads.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ethburn-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string full = Path(name);
  // Parent folders are created first, so a name such as sub/a.bin works.
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << content;
  return full;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(Path(name)); }

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

ScopedWorkingDir::ScopedWorkingDir(const std::string& path) {
  saved_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

ScopedWorkingDir::~ScopedWorkingDir() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

std::vector<std::string> ListDir(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened gives an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

StdinFeed::StdinFeed(const std::string& text) {
  char name[] = "/tmp/ethburn-stdin-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // The unlinked file lives on through its descriptor and disappears when the last copy is closed.
  unlink(name);
  if (!text.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("write failed");
  }
  // Writing moved the offset to the end; without the rewind the reader would see end of file.
  lseek(fd, 0, SEEK_SET);
  saved_ = dup(STDIN_FILENO);
  // Drops input that stdio has already buffered, which would otherwise be read before the new
  // text.
  __fpurge(stdin);
  dup2(fd, STDIN_FILENO);
  close(fd);
  clearerr(stdin);
}

StdinFeed::~StdinFeed() {
  __fpurge(stdin);
  dup2(saved_, STDIN_FILENO);
  close(saved_);
  // The end-of-file flag set by the feed would otherwise stick to the restored input.
  clearerr(stdin);
}

}  // namespace testsupport
