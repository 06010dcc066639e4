// Shared pieces of the EEPROM scenarios: boards with one controller and its
// EEPROM, the image facts the checks need, and runs of the program inside
// the test process on a board that stays inspectable afterwards (its ID
// registers, configuration space and part models).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter.h"
#include "support/scenario.h"

namespace sim {
class Board;
class Controller;
class ControllerParts;
}  // namespace sim

namespace eepromtest {

// One controller behind a bridge with an EEPROM saved to eeprom.bin, a stats
// file, and the extra keys given for the "eeprom" object and the device.
std::string Board(const std::string& model, const std::string& eepromType, const std::string& eepromKeys = "",
                  const std::string& deviceKeys = "");

// Word k of an image in EEPROM storage order (low byte first).
uint16_t Word(const std::vector<uint8_t>& image, unsigned k);
// Whether the checksum word at checksumOffset makes the words it covers sum
// to 0: the words before it, or with otp every other word of the image.
bool ChecksumHolds(const std::vector<uint8_t>& image, unsigned checksumOffset, bool otp = false);
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& image, unsigned at, unsigned n);
// "02 C0 DE" from {0x02, 0xC0, 0xDE}.
std::string Hex(const std::vector<uint8_t>& bytes);
// A number from the stats file of the scenario's folder.
uint64_t Stat(const testsupport::Scenario& s, const std::string& key);

// The program run in this process on the scenario's board.json. The board
// lives on after each run, as a powered machine would: the next run finds
// the controller as the previous one left it.
class InProcess {
 public:
  explicit InProcess(testsupport::Scenario& s);
  ~InProcess();
  InProcess(const InProcess&) = delete;
  InProcess& operator=(const InProcess&) = delete;

  // The edition's main with these arguments, in the scenario's folder; the
  // parts are saved afterwards.
  testsupport::RunResult Run(ULONG editionBits, const std::vector<std::string>& args);
  // Identification of the first controller as the main driver does it, up to
  // the flow, in a context the caller may adjust before calling PgEeprom.
  PMP_ADAPTER Identify(ULONG editionBits, const std::vector<std::string>& args);
  // PgEeprom on the context of Identify, with its console output.
  SHORT PgEepromOn(PMP_ADAPTER Adapter, std::string* out);
  void Save();
  // fn with the board attached, in the scenario's folder.
  void RunOnBoard(const std::function<void()>& fn);

  sim::Board& board() { return *board_; }
  sim::Controller& controller();
  sim::ControllerParts& parts();

 private:
  testsupport::Scenario& s_;
  std::unique_ptr<sim::Board> board_;
  MP_ADAPTER* adapter_ = nullptr;
};

}  // namespace eepromtest
