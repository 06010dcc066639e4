// The content of one non-volatile part (EEPROM, eFuse, SPI flash), loaded
// from its image file and saved back, atomically, when it was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class PartImage {
 public:
  // A blank part: every byte 0xFF.
  explicit PartImage(size_t size = 0);

  // Loads the file; a missing file leaves the part blank. A file of another
  // size is refused with a message naming it.
  bool Load(const std::string& path, std::string* error);
  // Writes the content to the loaded path (a new file, then rename) when the
  // part was written since it was loaded. No path: nothing to do.
  bool SaveIfWritten(std::string* error) const;

  size_t size() const { return bytes_.size(); }
  uint8_t Get(size_t index) const { return bytes_[index]; }
  // Every change goes through here, so that the part is saved at exit.
  void Set(size_t index, uint8_t value);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  bool written() const { return written_; }
  const std::string& path() const { return path_; }

 private:
  std::vector<uint8_t> bytes_;
  std::string path_;
  bool written_ = false;
};

// Writes data to path through a temporary file in the same folder and a
// rename, so that a reader sees the old or the new content, never a part.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* error);

}  // namespace sim
