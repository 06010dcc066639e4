/*
 * Builds one-controller boards as JSON, decodes and checks EEPROM images, and runs the program
 * inside the test process. An InProcess loads the scenario's board.json once and keeps that board
 * until it is destroyed, so controller state carries over from call to call. For the length of a
 * call, OnBoard enters the scenario's folder and attaches the board. PgEepromOn works on the
 * context that Identify filled, so Identify has to succeed first; Run needs no such step.
 */
#include "scenario/eeprom_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/cmdline.h"
#include "app/eeprom_mode.h"
#include "app/main_driver.h"
#include "eeprom/eeprom_flow.h"
#include "hw/chip_identify.h"
#include "hw/enumerate.h"
#include "hw/hw_setup.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "platform/backend.h"
#include "sim/board.h"
#include "sim/controller_parts.h"

namespace eepromtest {

namespace {

// The program's working folder and hardware for the scope of one call.
class OnBoard {
 public:
  // The destructor undoes both steps, also on an early return. getcwd with a null buffer allocates
  // the string it returns, hence the free.
  OnBoard(const std::string& folder, sim::Board* board) {
    char* cwd = getcwd(nullptr, 0);
    saved_ = cwd ? cwd : ".";
    free(cwd);
    if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "cannot enter " << folder;
    PlatformAttachSimBoard(board);
  }
  ~OnBoard() {
    PlatformDetach();
    if (chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_;
  }

 private:
  std::string saved_;
};

// argv for the program: a name, then the arguments, as writable strings.
struct Argv {
  std::vector<std::string> text;
  std::vector<char*> pointers;
  // The pointers aim into the strings of text, so the name is inserted first: a later insert could
  // move the strings. Two arguments give argc 3 and four pointers, the last one null as argv
  // requires.
  explicit Argv(const std::vector<std::string>& args) : text(args) {
    text.insert(text.begin(), "ethburn");
    for (std::string& t : text) pointers.push_back(t.data());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(text.size()); }
};

}  // namespace

// Extra keys are raw JSON members without a leading comma, such as "fail_words": [2]; the
// separator is added here only when there are some.
std::string Board(const std::string& model, const std::string& eepromType, const std::string& eepromKeys,
                  const std::string& deviceKeys) {
  std::string eeprom = R"("eeprom": {"type": ")" + eepromType + R"(", "file": "eeprom.bin")" +
                       (eepromKeys.empty() ? "" : ", " + eepromKeys) + "}";
  return testsupport::OneControllerBoard(model, eeprom + (deviceKeys.empty() ? "" : ", " + deviceKeys),
                                         R"("stats": "stats.json")");
}

uint16_t Word(const std::vector<uint8_t>& image, unsigned k) {
  if (2 * k + 1 >= image.size()) return 0;
  return static_cast<uint16_t>(image[2 * k] | (image[2 * k + 1] << 8));
}

// The sum starts with the checksum word and wraps at 16 bits. Offset 0x32 is word 25, so words 0
// to 24 are added; with otp the loop runs over the whole image and skips the checksum word, which
// is already in. An empty image also sums to 0, so check its size first.
bool ChecksumHolds(const std::vector<uint8_t>& image, unsigned checksumOffset, bool otp) {
  unsigned w = checksumOffset / 2;
  unsigned end = otp ? static_cast<unsigned>(image.size() / 2) : w;
  uint16_t sum = Word(image, w);
  for (unsigned k = 0; k < end; ++k) {
    if (k != w) sum = static_cast<uint16_t>(sum + Word(image, k));
  }
  return sum == 0;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& image, unsigned at, unsigned n) {
  if (at + n > image.size()) return {};
  return std::vector<uint8_t>(image.begin() + at, image.begin() + at + n);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char pair[4];
    snprintf(pair, sizeof pair, "%02X", b);
    if (!text.empty()) text += " ";
    text += pair;
  }
  return text;
}

// Parsing is told not to throw: a missing or malformed file becomes a test failure, and the 0
// returned is no valid reading.
uint64_t Stat(const testsupport::Scenario& s, const std::string& key) {
  nlohmann::json stats = nlohmann::json::parse(s.Read("stats.json"), nullptr, false);
  if (stats.is_discarded() || !stats.contains(key)) {
    ADD_FAILURE() << "no " << key << " in the stats file";
    return 0;
  }
  return stats[key].get<uint64_t>();
}

InProcess::InProcess(testsupport::Scenario& s) : s_(s) {
  std::string error;
  board_ = sim::Board::Load(s.dir().Path("board.json"), &error);
  if (!board_) ADD_FAILURE() << error;
}

InProcess::~InProcess() {
  Save();
  if (adapter_) {
    free(adapter_->CfgCmpTable);
    free(adapter_);
  }
}

void InProcess::Save() {
  std::string error;
  if (board_ && !board_->Save(&error)) ADD_FAILURE() << error;
}

// An exit code of -1 means the program never started because no board was loaded. The inner block
// restores the folder and detaches the board before Save.
testsupport::RunResult InProcess::Run(ULONG editionBits, const std::vector<std::string>& args) {
  testsupport::RunResult result{-1, "", ""};
  if (!board_) return result;
  Argv argv(args);
  {
    OnBoard on(s_.dir().path(), board_.get());
    testing::internal::CaptureStdout();
    result.exitCode = EthburnMain(argv.argc(), argv.pointers.data(), editionBits);
    fflush(stdout);
    result.out = testing::internal::GetCapturedStdout();
  }
  Save();
  return result;
}

// The context is zeroed only when first allocated, so a repeated call keeps fields it does not
// set. The board is detached again on return; later hardware access has to go through PgEepromOn
// or RunOnBoard.
PMP_ADAPTER InProcess::Identify(ULONG editionBits, const std::vector<std::string>& args) {
  if (!board_) return nullptr;
  if (!adapter_) adapter_ = static_cast<MP_ADAPTER*>(calloc(1, sizeof(MP_ADAPTER)));
  PMP_ADAPTER a = adapter_;
  Argv argv(args);
  OnBoard on(s_.dir().path(), board_.get());
  testing::internal::CaptureStdout();
  a->PgSuppNic = editionBits;
  bool ok = ParseArg(a, argv.argc(), argv.pointers.data()) == 0;
  a->CardNum = ok ? EnumerateAdapters(a) : 0;
  if (a->CardNum > 0) {
    a->bus = a->BusAry[0];
    a->dev = a->DevAry[0];
    a->fun = a->FunAry[0];
    a->ioBase = static_cast<USHORT>(ReadPCIDword(a->bus, a->dev, a->fun, 0x10, 0));
    // Bit 0 of an I/O base address register marks I/O space and is no part of the address: 0xE001
    // gives 0xE000.
    a->ioaddr = a->ioBase & 0xFFFE;
    a->irq = ReadPCIByte(a->bus, a->dev, a->fun, 0x3C, 0);
    ReadPortUlong(a, 0x40, &a->TcrValue);
    ReadPortUlong(a, 0x44, &a->RcrValue);
    a->DeviceID = ReadPCIWord(a->bus, a->dev, a->fun, 0x02, 0);
    a->RevisionID = ReadPCIByte(a->bus, a->dev, a->fun, 0x08, 0);
    // Keeps bits 30 to 26 and bit 23 of the register: 0x2F900600 gives 0x2F90, then 0x2C80.
    a->TcrHwIcVer = (a->TcrValue >> 16) & 0x7C80;
    ok = CheckMacVersion(a) == 0;
    if (ok) SetupHwAfterIdentifyChipType(a);
  }
  std::string out = testing::internal::GetCapturedStdout();
  if (!ok || a->CardNum == 0) {
    ADD_FAILURE() << "identification failed:" << out;
    return nullptr;
  }
  return a;
}

SHORT InProcess::PgEepromOn(PMP_ADAPTER Adapter, std::string* out) {
  SHORT status;
  {
    OnBoard on(s_.dir().path(), board_.get());
    testing::internal::CaptureStdout();
    status = PgEeprom(Adapter);
    fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
  }
  Save();
  return status;
}

// Does not save the parts; call Save before reading their files. Without a board, fn is not
// called.
void InProcess::RunOnBoard(const std::function<void()>& fn) {
  if (!board_) return;
  OnBoard on(s_.dir().path(), board_.get());
  fn();
}

sim::Controller& InProcess::controller() { return *board_->ControllerAt(0); }
sim::ControllerParts& InProcess::parts() { return *board_->PartsAt(0); }

}  // namespace eepromtest
