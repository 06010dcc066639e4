// Helpers of the simulator tests: boards from JSON text (machine files come
// from support/scenario.h) and configuration cycles as port sequences.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "sim/board.h"
#include "sim/controller.h"
#include "support/scenario.h"

namespace simtest {

inline std::unique_ptr<sim::Board> MakeBoard(const std::string& json, const std::string& baseDir = "") {
  std::string error;
  auto board = sim::Board::FromJson(json, baseDir, "board.json", &error);
  EXPECT_NE(board, nullptr) << error;
  return board;
}

inline uint32_t Mech1Address(uint8_t bus, uint8_t dev, uint8_t fun, uint8_t reg) {
  return 0x80000000u | (uint32_t{bus} << 16) | (uint32_t{dev} << 11) | (uint32_t{fun} << 8) | (reg & 0xFCu);
}

// Mechanism #1: the address to 0xCF8, then the data port of the byte lane.
inline uint32_t Mech1Read(sim::Board& b, uint8_t bus, uint8_t dev, uint8_t fun, uint8_t reg, int width) {
  b.PortOut(0xCF8, 4, Mech1Address(bus, dev, fun, reg));
  return b.PortIn(static_cast<uint16_t>(0xCFC + (reg & 3)), width);
}

inline void Mech1Write(sim::Board& b, uint8_t bus, uint8_t dev, uint8_t fun, uint8_t reg, int width, uint32_t v) {
  b.PortOut(0xCF8, 4, Mech1Address(bus, dev, fun, reg));
  b.PortOut(static_cast<uint16_t>(0xCFC + (reg & 3)), width, v);
}

inline uint8_t DevFn(uint8_t dev, uint8_t fun) { return static_cast<uint8_t>((dev << 3) | fun); }

// One controller reached through its I/O block, as the tests' port sequences do.
struct Nic {
  std::unique_ptr<sim::Board> board;
  sim::Controller* c = nullptr;
  uint16_t io = 0;

  uint32_t In(uint8_t offset, int width = 4) { return board->PortIn(static_cast<uint16_t>(io + offset), width); }
  void Out(uint8_t offset, uint32_t value, int width = 4) {
    board->PortOut(static_cast<uint16_t>(io + offset), width, value);
  }
  void WaitUs(uint64_t us) {
    board->clock().AdvanceUs(us);
    c->Update();
  }
};

inline Nic MakeNic(const std::string& model, const std::string& extra = "") {
  Nic nic;
  nic.board = MakeBoard(testsupport::OneControllerBoard(model, extra));
  if (nic.board) {
    nic.c = nic.board->ControllerAt(0);
    nic.io = static_cast<uint16_t>(nic.c->io_base());
  }
  return nic;
}

}  // namespace simtest
