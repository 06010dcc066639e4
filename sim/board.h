// A simulated machine: PCI bus with bridges, controllers and their parts,
// loaded from a machine file (JSON; see README "Machine files").
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "sim/clock.h"
#include "sim/stats.h"

namespace sim {

class Controller;
class ControllerParts;

class Board {
 public:
  // Loads a machine file. On any error returns nullptr and sets *error to one
  // line that names the file and the offending key.
  static std::unique_ptr<Board> Load(const std::string& path, std::string* error);
  // The same from JSON text; paths in it are relative to baseDir, and
  // displayName stands for the file in messages.
  static std::unique_ptr<Board> FromJson(const std::string& jsonText, const std::string& baseDir,
                                         const std::string& displayName, std::string* error);
  ~Board();

  // Port I/O (width 1, 2 or 4): mechanism #1 on 0xCF8/0xCFC and the
  // controllers' I/O blocks. Unclaimed ports read all ones.
  uint32_t PortIn(uint16_t port, int width);
  void PortOut(uint16_t port, int width, uint32_t value);

  // The PCI BIOS configuration service (width 1 or 2).
  uint16_t PciBiosRead(uint8_t bus, uint8_t devfn, uint8_t reg, int width);
  void PciBiosWrite(uint8_t bus, uint8_t devfn, uint8_t reg, int width, uint16_t value);

  void DelayMs(uint32_t ms);
  // The system BIOS notification (interrupt 0x15): recorded, always taken.
  bool BiosInt15(uint16_t ax);
  // start_time of the machine file plus the virtual seconds elapsed.
  time_t Time() const;
  Clock& clock();
  const Stats& stats() const;
  Stats& mutable_stats();

  // Writes every part that was written back to its image file (new file,
  // then rename) and the stats file, if one is named. Idempotent.
  bool Save(std::string* error);

  // Called at the power_cut_after-th port access, before that access is
  // made. The default saves the parts and ends the process with exit code
  // 137. Should the handler return, the board stays powered off: ports read
  // all ones, writes are lost, the parts keep what they held at the cut.
  void SetPowerCutHandler(std::function<void()> handler);
  bool powered() const;
  // Called at the signal_after-th port access, before that access is made,
  // with the machine file's signal. The default raises it in this process;
  // the access is then made as usual.
  void SetSignalHandler(std::function<void(int signo)> handler);
  uint64_t port_accesses() const;

  // Test access.
  Controller* FindController(uint8_t bus, uint8_t dev, uint8_t fun);
  Controller* ControllerAt(size_t index);  // in device order of the file
  size_t ControllerCount() const;
  // The part models of the controller at that index.
  ControllerParts* PartsAt(size_t index);
  uint32_t PciAddressLatch() const;

 private:
  struct Impl;
  explicit Board(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
