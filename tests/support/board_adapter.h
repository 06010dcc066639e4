// An adapter context on a simulated board, in-process: the board is attached
// to the platform layer and its first controller identified as a run does
// it, so the program's EEPROM layers can be driven against the part models.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter.h"
#include "sim/board.h"
#include "sim/controller.h"
#include "sim/controller_parts.h"
#include "support/board_bench.h"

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

  bool ok() const { return ok_; }
  PMP_ADAPTER adapter() { return bench_.adapter(); }
  sim::Board& board() { return bench_.board(); }
  sim::Controller& controller() { return bench_.nic(0); }
  sim::ControllerParts& parts() { return *bench_.board().PartsAt(0); }
  // What identification printed.
  const std::string& identify_output() const { return identify_output_; }

  // CheckEepromType; its console text goes to *out.
  UCHAR DetectEeprom(std::string* out = nullptr);

  // Port writes made since the last ClearLog, and those to one register of
  // the controller's I/O block.
  const std::vector<PortWrite>& writes() const { return bench_.writes; }
  std::vector<uint8_t> WritesTo(uint8_t offset);
  void ClearLog() { bench_.ClearRecords(); }

  // The EEPROM part's content as bytes in storage order (a Microwire word n
  // at 2n, 2n + 1), and setting it without the bus protocol.
  std::vector<uint8_t> EepromBytes();
  void SetEepromBytes(const std::vector<uint8_t>& bytes, unsigned at = 0);

 private:
  BoardBench bench_;
  bool ok_ = false;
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
