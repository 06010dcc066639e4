// An adapter context on a simulated board, in-process: the board is attached
// to the platform layer and its first controller identified as a run does
// it, so the program's EEPROM layers can be driven against the part models.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/adapter.h"
#include "sim/board.h"
#include "sim/controller.h"
#include "sim/controller_parts.h"
#include "support/fake_backend.h"

namespace testsupport {

class BoardAdapter {
 public:
  // The board from machine-file text (files relative to baseDir). The
  // controller is identified (CheckMacVersion, the model's register fix-up)
  // with the given mode and action; the EEPROM kind is left to DetectEeprom.
  explicit BoardAdapter(const std::string& json, const std::string& baseDir = "", ULONG pgMode = PG_MODE_EEPROM,
                        Action action = ActionWriteEEPROM);
  ~BoardAdapter();
  BoardAdapter(const BoardAdapter&) = delete;
  BoardAdapter& operator=(const BoardAdapter&) = delete;

  bool ok() const { return board_ != nullptr; }
  PMP_ADAPTER adapter() { return adapter_.get(); }
  sim::Board& board() { return *board_; }
  sim::Controller& controller() { return *board_->ControllerAt(0); }
  sim::ControllerParts& parts() { return *board_->PartsAt(0); }
  // What identification printed.
  const std::string& identify_output() const { return identify_output_; }

  // CheckEepromType; its console text goes to *out.
  UCHAR DetectEeprom(std::string* out = nullptr);

  // Port writes made since the last ClearLog, and those to one register of
  // the controller's I/O block.
  const std::vector<PortWrite>& writes() const { return *log_; }
  std::vector<uint8_t> WritesTo(uint8_t offset) const;
  void ClearLog() { log_->clear(); }

  // The EEPROM part's content as bytes in storage order (a Microwire word n
  // at 2n, 2n + 1), and setting it without the bus protocol.
  std::vector<uint8_t> EepromBytes();
  void SetEepromBytes(const std::vector<uint8_t>& bytes, unsigned at = 0);

 private:
  std::unique_ptr<sim::Board> board_;
  std::unique_ptr<MP_ADAPTER> adapter_;
  std::shared_ptr<std::vector<PortWrite>> log_;
  std::string identify_output_;
};

// Runs fn with standard output captured and returns what it printed.
template <typename Fn>
std::string CaptureOutput(Fn fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

}  // namespace testsupport
