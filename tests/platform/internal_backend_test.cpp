// The internal programmer on fake sysfs trees: configuration files, I/O
// ranges, I/O decoding, driver binding. The ports reach a simulated board
// or a recording fake; no test performs real port I/O.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/board_capture.h"
#include "app/main_driver.h"
#include "hw/enumerate.h"
#include "platform/backend.h"
#include "platform/fake_sysfs.h"
#include "platform/platform.h"
#include "sim/board.h"
#include "support/board_adapter.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeSysfs;

std::unique_ptr<sim::Board> LoadBoard(const std::string& json) {
  std::string error;
  auto board = sim::Board::FromJson(json, "", "board.json", &error);
  EXPECT_TRUE(board) << error;
  return board;
}

// Fills in just the fields these tests rely on, low byte first: vendor 0xC0DE becomes 0xDE, 0xC0
// at offsets 0 and 1, and class 0x020000 puts 0x02 at offset 11. The command argument sets the low
// byte of the command register; the rest stays zero.
std::array<uint8_t, 256> Header(uint16_t vendor, uint32_t classCode, uint8_t command) {
  std::array<uint8_t, 256> c;
  c.fill(0);
  c[0] = static_cast<uint8_t>(vendor);
  c[1] = static_cast<uint8_t>(vendor >> 8);
  c[4] = command;
  c[9] = static_cast<uint8_t>(classCode);
  c[10] = static_cast<uint8_t>(classCode >> 8);
  c[11] = static_cast<uint8_t>(classCode >> 16);
  return c;
}

// The defaulted comparison covers the order of the positions as well as the count, so two backends
// must find the controllers in the same sequence.
struct Found {
  int count;
  std::vector<std::array<int, 3>> at;
  bool operator==(const Found&) const = default;
};

// Works on whichever backend is attached at the moment, so the caller has to attach one first. The
// printed output is captured and dropped.
Found Enumerate(UCHAR direct) {
  MP_ADAPTER a{};
  a.PgSuppNic = 0xF;
  a.DircetScanPci = direct;
  Found f{0, {}};
  testsupport::CaptureOutput([&] { f.count = EnumerateAdapters(&a); });
  for (int i = 0; i < f.count; ++i) f.at.push_back({a.BusAry[i], a.DevAry[i], a.FunAry[i]});
  return f;
}

// A bridge to buses 1-2, a controller behind it, a multi-function device
// whose controller is function 1, and an Ethernet function of another kind
// without an I/O range.
const char kBus[] = R"({
  "bridges": [{"dev": 28, "secondary": 1, "subordinate": 2}],
  "devices": [
    {"bus": 1, "dev": 0, "model": "VXF3"},
    {"bus": 2, "dev": 0, "fun": 0, "class": "0x0C0330"},
    {"bus": 2, "dev": 0, "fun": 1, "model": "VXG8"},
    {"bus": 2, "dev": 5, "class": "0x020000", "vendor_id": "0x1234"}
  ]})";

TEST(InternalBackend, EnumeratesTheFakeTreeAsTheBoardItCopies) {
  for (UCHAR direct : {0, 1}) {
    auto board = LoadBoard(kBus);
    PlatformAttachSimBoard(board.get());
    Found onBoard = Enumerate(direct);
    FakeSysfs tree;
    tree.CopyBoard(*board);
    // The ports lead back to the same board that the tree was copied from, so configuration files
    // and controller registers describe one machine.
    PlatformAttachBackend(MakeInternalBackendUnchecked({tree.root(), false, testsupport::BoardPorts(*board)}));
    Found internal = Enumerate(direct);
    PlatformDetach();
    EXPECT_EQ(internal, onBoard) << "direct " << int(direct);
    // Checked against fixed positions too, because two equally wrong results would pass the
    // comparison above. The function of class 0x0C0330 and the one from vendor 0x1234 must not be
    // counted.
    EXPECT_EQ(internal, (Found{2, {{1, 0, 0}, {2, 0, 1}}})) << "direct " << int(direct);
  }
}

TEST(InternalBackend, AbsentFunctionsReadAllOnes) {
  FakeSysfs tree;
  tree.AddFunction(0, 0, Header(0xC0DE, 0x060000, 7));
  auto backend = MakeInternalBackendUnchecked({tree.root(), false, {}});
  EXPECT_EQ(backend->PciBiosRead(0, 0, 0, 2), 0xC0DE);
  EXPECT_EQ(backend->PciBiosRead(0, 8, 0, 2), 0xFFFF);
  EXPECT_EQ(backend->PciBiosRead(3, 0x11, 0x0E, 1), 0xFF);
  backend->PciBiosWrite(3, 0x11, 0x04, 1, 7);  // nothing to write to, nothing breaks
}

TEST(InternalBackend, PortsReachOnlyTheConfigurationPortsAndAssignedRanges) {
  FakeSysfs tree;
  // The range assigned here is 0xE000 to 0xE0FF, and the accesses below probe both sides of its
  // end.
  tree.AddFunction(1, 0, Header(0xC0DE, 0x020000, 7), 0xE000);
  testsupport::FakeBackend record;
  record.reads[0xE052] = 0x0F;
  auto backend = MakeInternalBackendUnchecked({tree.root(), false, testsupport::RecordingPorts(&record)});
  EXPECT_EQ(backend->PortIn(0xE052, 1), 0x0Fu);
  EXPECT_EQ(backend->PortIn(0x0061, 1), 0xFFu);  // the machine's own devices stay untouched
  // Four bytes from 0xE0FE would reach 0xE101, so the whole access is refused rather than
  // shortened.
  EXPECT_EQ(backend->PortIn(0xE0FE, 4), 0xFFFFFFFFu);  // runs past the range
  backend->PortOut(0x0080, 1, 0x12);
  backend->PortOut(0xE100, 1, 0x12);
  backend->PortOut(0xCF8, 4, 0x80010000);
  backend->PortOut(0xE050, 1, 0xC0);
  // Of the four writes, 0x0080 and 0xE100, the first port after the range, are dropped. The
  // configuration address port 0xCF8 and 0xE050 get through in the order they were sent.
  ASSERT_EQ(record.writes.size(), 2u);
  EXPECT_EQ(record.writes[0].port, 0xCF8);
  EXPECT_EQ(record.writes[0].value, 0x80010000u);
  EXPECT_EQ(record.writes[1].port, 0xE050);
}

// Bit 0 of the command register switches I/O decoding on. The first port access to a controller
// turns 0x06 into 0x07, and Release() undoes just that change, so the function that began at 0x07
// keeps its bit.
TEST(InternalBackend, IoDecodingIsSwitchedOnForTheRunAndBackOffAfter) {
  FakeSysfs tree;
  tree.AddFunction(1, 0, Header(0xC0DE, 0x020000, 0x06), 0xE000);  // memory and bus master only
  tree.AddFunction(2, 0, Header(0xC0DE, 0x020000, 0x07), 0xD000);
  testsupport::FakeBackend record;
  auto backend = MakeInternalBackendUnchecked({tree.root(), false, testsupport::RecordingPorts(&record)});
  EXPECT_EQ(tree.Config(1, 0)[4], 0x06);  // nothing before the controller is reached
  backend->PortIn(0xE048, 4);
  backend->PortIn(0xD048, 4);
  EXPECT_EQ(tree.Config(1, 0)[4], 0x07);
  EXPECT_EQ(tree.Config(2, 0)[4], 0x07);
  backend->Release();
  EXPECT_EQ(tree.Config(1, 0)[4], 0x06);
  EXPECT_EQ(tree.Config(2, 0)[4], 0x07);
  // A second Release() must find nothing left to undo and leave the restored value alone.
  backend->Release();
  EXPECT_EQ(tree.Config(1, 0)[4], 0x06);
}

// ClaimFunction() returns 1 when a driver holds the function and may not be unbound, and 0 when
// the function is free to use. The driver files in the tree merely record what is written to them,
// so the checks read the PCI address back from there.
TEST(InternalBackend, ABoundDriverIsLeftAloneWithoutUnbindAndReboundAfterTheRunWithIt) {
  FakeSysfs tree;
  tree.AddFunction(1, 0, Header(0xC0DE, 0x020000, 7), 0xE000);
  tree.Bind(1, 0, "vxnet", "enp1s0");
  {
    // The inner scope destroys this backend before the unbind file is checked, so that check also
    // covers what its destructor does.
    auto backend = MakeInternalBackendUnchecked({tree.root(), false, {}});
    std::string out = testsupport::CaptureOutput([&] { EXPECT_EQ(backend->ClaimFunction(1, 0), 1); });
    EXPECT_NE(out.find("kernel driver vxnet (interface enp1s0)"), std::string::npos) << out;
    EXPECT_NE(out.find("--unbind"), std::string::npos) << out;
    EXPECT_EQ(backend->ClaimFunction(2, 0), 0);  // nothing bound there
  }
  EXPECT_EQ(tree.DriverFile("vxnet", "unbind"), "");
  // With --unbind: kept awake, unbound; at the end bound again, then its
  // power management as it was.
  tree.SetPowerControl(1, 0, "auto\n");
  auto backend = MakeInternalBackendUnchecked({tree.root(), true, {}});
  testsupport::CaptureOutput([&] { EXPECT_EQ(backend->ClaimFunction(1, 0), 0); });
  EXPECT_EQ(tree.DriverFile("vxnet", "unbind"), "0000:01:00.0");
  EXPECT_EQ(tree.PowerControl(1, 0), "on");
  // While the function is claimed, nothing may have been written to bind yet; the driver comes
  // back through Release().
  EXPECT_EQ(tree.DriverFile("vxnet", "bind"), "");
  testsupport::CaptureOutput([&] { backend->Release(); });
  EXPECT_EQ(tree.DriverFile("vxnet", "bind"), "0000:01:00.0");
  EXPECT_EQ(tree.PowerControl(1, 0), "auto");
}

// A whole run through the main driver on the internal programmer.
struct InternalRun {
  // The board and the tree are members, so they are destroyed after the destructor's body has
  // detached the backend whose ports refer to the board.
  std::unique_ptr<sim::Board> board = LoadBoard(testsupport::OneControllerBoard("VXF3", R"("eeprom": {"type": "93c46"})"));
  FakeSysfs tree;
  InternalRun(bool unbind) {
    tree.CopyBoard(*board);
    // Needs the function folder that CopyBoard() has just made, because the driver link is placed
    // inside it.
    tree.Bind(1, 0, "vxnet", "eth0");
    PlatformAttachBackend(MakeInternalBackendUnchecked({tree.root(), unbind, testsupport::BoardPorts(*board)}));
  }
  ~InternalRun() { PlatformDetach(); }
  // The arguments are taken by value because argv points into these strings, which must stay alive
  // and writable during the call.
  SHORT Run(std::vector<std::string> args, std::string* out) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    SHORT status = 0;
    *out = testsupport::CaptureOutput([&] {
      status = EthburnMain(static_cast<int>(argv.size()), argv.data(), 0x1);
      // Releasing inside the capture puts its messages into out, and the driver is bound again
      // before the caller looks at the tree.
      PlatformRelease();
    });
    return status;
  }
};

TEST(InternalBackend, ARunOnAHeldControllerEndsBeforeItWritesAnything) {
  InternalRun run(false);
  std::string out;
  EXPECT_EQ(run.Run({"f1burn", "/eeprom", "/w"}, &out), 1);
  EXPECT_NE(out.find("in use by the kernel driver vxnet (interface eth0)"), std::string::npos) << out;
  // The exit status alone would not show that the refusal came early enough; the board's own count
  // proves that no port write reached it.
  EXPECT_EQ(run.board->stats().port_writes, 0u);
  EXPECT_EQ(run.tree.DriverFile("vxnet", "unbind"), "");
}

TEST(InternalBackend, AFailingRunBindsTheDriverAgain) {
  InternalRun run(true);
  std::string out;
  // No F3.cfg in an empty folder: the write fails after the controller was taken.
  testsupport::TempDir empty;
  // The working folder belongs to the whole process. It is put back before the checks and before
  // the temporary folder is destroyed, so later tests do not start in a folder that is gone.
  std::string here = std::filesystem::current_path();
  std::filesystem::current_path(empty.path());
  SHORT status = run.Run({"f1burn", "/eeprom", "/w"}, &out);
  std::filesystem::current_path(here);
  EXPECT_NE(status, 0) << out;
  // An address in unbind proves that the controller really was taken before the failure; without
  // it, the check on bind would say little about recovery.
  EXPECT_EQ(run.tree.DriverFile("vxnet", "unbind"), "0000:01:00.0");
  EXPECT_EQ(run.tree.DriverFile("vxnet", "bind"), "0000:01:00.0") << out;
}

// Capture works on every backend: through the internal programmer on a
// fake tree it writes the clone the simulator's own backend writes.
TEST(InternalBackend, CaptureWritesTheSameCloneAsOnTheSimulator) {
  testsupport::TempDir dir;
  dir.Write("eeprom.bin", std::string(128, '\x5A'));
  const std::string json = testsupport::OneControllerBoard(
      "VXF6revA", R"("eeprom": {"type": "93c46", "file": "eeprom.bin"}, "efuse": {"file": "efuse.bin"})");
  char* argv[] = {const_cast<char*>("f1burn")};
  std::string error;
  auto onSim = sim::Board::FromJson(json, dir.path(), "board.json", &error);
  ASSERT_TRUE(onSim) << error;
  PlatformAttachSimBoard(onSim.get());
  std::string out;
  out = testsupport::CaptureOutput([&] { EXPECT_EQ(RunBoardCapture(1, argv, 0x1, dir.Path("sim").c_str()), 0); });
  // A second board is built from the same description, so whatever the first capture changed in
  // its board cannot leak into this one.
  auto onInternal = sim::Board::FromJson(json, dir.path(), "board.json", &error);
  FakeSysfs tree;
  tree.CopyBoard(*onInternal);
  PlatformAttachBackend(MakeInternalBackendUnchecked({tree.root(), false, testsupport::BoardPorts(*onInternal)}));
  out += testsupport::CaptureOutput([&] { EXPECT_EQ(RunBoardCapture(1, argv, 0x1, dir.Path("internal").c_str()), 0); });
  PlatformDetach();
  // The clock is this computer's on the internal programmer.
  auto withoutClock = [](std::string text) {
    // Removes the text from the key to the end of its line, keeping the newline; a text without
    // the key is returned whole. The rest of board.json still has to match exactly.
    size_t at = text.find("\"start_time\"");
    return at == std::string::npos ? text : text.erase(at, text.find('\n', at) - at);
  };
  for (const char* file : {"board.json", "eeprom.bin", "efuse.bin"}) {
    EXPECT_EQ(withoutClock(dir.Read(std::string("internal/") + file)), withoutClock(dir.Read(std::string("sim/") + file)))
        << file << out;
    // Two empty files would pass the comparison above, so the simulator's copy must also have
    // content.
    EXPECT_FALSE(dir.Read(std::string("sim/") + file).empty()) << file;
  }
  // Ties the clone to the known input: the captured EEPROM must equal the 128 bytes of 0x5A the
  // board was loaded with, not merely match the other capture.
  EXPECT_EQ(dir.Read("sim/eeprom.bin"), std::string(128, '\x5A'));
}

}  // namespace
