// Placeholder board: nothing on the bus.
#include "sim/board.h"

namespace sim {

struct Board::Impl {
  Clock clock;
  Stats stats;
  std::function<void()> powerCut;
};

Board::Board(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Board::~Board() = default;

std::unique_ptr<Board> Board::Load(const std::string& path, std::string* error) {
  *error = path + ": the simulator is not available yet";
  return nullptr;
}

std::unique_ptr<Board> Board::FromJson(const std::string&, const std::string&, const std::string& displayName,
                                       std::string* error) {
  *error = displayName + ": the simulator is not available yet";
  return nullptr;
}

uint32_t Board::PortIn(uint16_t, int) { return 0xFFFFFFFF; }
void Board::PortOut(uint16_t, int, uint32_t) {}
uint16_t Board::PciBiosRead(uint8_t, uint8_t, uint8_t, int) { return 0xFFFF; }
void Board::PciBiosWrite(uint8_t, uint8_t, uint8_t, int, uint16_t) {}
void Board::DelayMs(uint32_t ms) { impl_->clock.AdvanceMs(ms); }
bool Board::BiosInt15(uint16_t) { return true; }
time_t Board::Time() const { return 0; }
Clock& Board::clock() { return impl_->clock; }
const Stats& Board::stats() const { return impl_->stats; }
Stats& Board::mutable_stats() { return impl_->stats; }
bool Board::Save(std::string*) { return true; }
void Board::SetPowerCutHandler(std::function<void()> handler) { impl_->powerCut = std::move(handler); }
Controller* Board::FindController(uint8_t, uint8_t, uint8_t) { return nullptr; }
Controller* Board::ControllerAt(size_t) { return nullptr; }
size_t Board::ControllerCount() const { return 0; }

}  // namespace sim
