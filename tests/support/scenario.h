// A scenario: a fresh folder holding a machine file and configuration files,
// one or more runs of an edition on that board, and the parts' images after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace testsupport {

class Scenario {
 public:
  // The machine file board.json in the folder (text as given).
  explicit Scenario(const std::string& boardJson);

  TempDir& dir() { return dir_; }
  const TempDir& dir() const { return dir_; }
  std::string Write(const std::string& name, const std::string& content) { return dir_.Write(name, content); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> ReadBytes(const std::string& name) const;

  // Runs the edition in the folder on the board: --programmer sim:board.json,
  // then the arguments; standard input as given (a pipe, so keys come from it).
  RunResult Run(const std::string& edition, const std::vector<std::string>& args, const std::string& input = "");

 private:
  TempDir dir_;
};

// Machine files for tests, the one builder of them. A machine file with the
// devices given (JSON objects, comma-separated) and the extra top-level keys.
std::string MachineFile(const std::string& devices, const std::string& topKeys = "");
// One controller of the model at 01:00.0 behind a bridge, with the extra
// device keys given (e.g. R"("eeprom": {"type": "93c46", "file": "eeprom.bin"})")
// and the extra top-level keys (e.g. R"("stats": "stats.json")").
std::string OneControllerBoard(const std::string& model, const std::string& extraKeys = "",
                               const std::string& topKeys = "");

// The port reads and writes together that a board counted, from the text of
// its stats file (the machine file's "stats" key). A text without both
// counts is a test failure (and 0).
uint64_t PortAccesses(const std::string& statsJson);
// The same from the folder's stats.json.
uint64_t PortAccesses(const Scenario& s);

// The output from the first occurrence of `from` on (empty when absent).
std::string After(const std::string& text, const std::string& from);

}  // namespace testsupport
