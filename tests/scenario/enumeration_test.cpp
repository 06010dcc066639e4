// Finding the supported controllers on simulated boards: the fast scan and
// its full-scan retry, the liveness and family tests of each edition, multi-
// function devices and the eight-adapter limit.
//
// The runs use /advance and end at the adapter choice (end of input reads as
// Esc, exit 7), so that what is seen is the list itself: one line per
// adapter with its node ID, I/O base and interrupt line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

using testsupport::Scenario;

// The search resumes one character after the start of a hit. The marker strings below cannot
// overlap themselves, so the result is how often a line was printed.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One such line stands for one walk over the buses, so its count tells a hit in the first walk (1)
// from a retry (2). The runs that look for it pass /vdldbg.
const char* kWalk = "\n SetBusNumMask======>";
const char* kFastScan = "\n Use Fast Scan Pci Bus";
const char* kFullScan = "\n Use Full Scan Pci Bus";
// Eight 32-bit words hold one bit for each of the 256 PCI buses. The text starts with a newline,
// so a test can append it to a scan line and demand that the mask follows at once.
const char* kAllBuses =
    "\n Bus Mask : 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF \n";
const char* kNotFound = "\n No Supported Card Found\n";
const char* kChoice = "Card Select, or \"Esc\" to exit: ";

// The listed adapters' I/O bases, in order.
std::vector<std::string> Listed(const std::string& out) {
  // The label is eight characters long, so the four hex digits start at at + 8: " IOBASE:E000"
  // gives "E000". Output without a list gives an empty vector.
  std::vector<std::string> bases;
  for (size_t at = out.find(" IOBASE:"); at != std::string::npos; at = out.find(" IOBASE:", at + 1)) {
    bases.push_back(out.substr(at + 8, 4));
  }
  return bases;
}

TEST(Enumeration, FastScanFindsTheControllerBehindABridgeInTheFirstWalk) {
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 3}],
    "devices": [{"bus": 3, "dev": 5, "model": "VXF3", "mac": "02 C0 DE 11 22 33"}]})");
  auto r = s.Run("f1burn", {"/vdldbg", "/advance"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Count(r.out, kWalk), 1u);
  EXPECT_NE(r.out.find(kFastScan), std::string::npos);
  EXPECT_NE(r.out.find("\n Bus Mask : 0x0000000E 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 "
                       "0x00000000 0x00000000 \n"),
            std::string::npos)
      << "buses 1 to 3";
  EXPECT_NE(r.out.find(std::string(" 1. NODE ID: 02 C0 DE 11 22 33  IOBASE:E000  IRQ:0B \n\r") + kChoice),
            std::string::npos)
      << r.out;
}

TEST(Enumeration, ControllerOnBusZeroWithoutBridgeIsFoundInTheFirstWalk) {
  Scenario s(R"({"devices": [{"dev": 3, "model": "VXF3"}]})");
  auto r = s.Run("f1burn", {"/vdldbg", "/advance"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Count(r.out, kWalk), 1u);
  // With no bridge to narrow the mask, the fast scan covers bus 0 as well and no second walk is
  // needed.
  EXPECT_NE(r.out.find(std::string(kFastScan) + kAllBuses), std::string::npos) << "no bridge: every bus";
  EXPECT_EQ(Listed(r.out), std::vector<std::string>{"E000"});
}

// The bridge narrows the fast mask to bus 1 while the controller is on bus 0. The first walk
// therefore finds nothing, and the program walks again with the full mask.
TEST(Enumeration, ControllerOnBusZeroBesideABridgeIsFoundByTheFullScanRetry) {
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}],
    "devices": [{"dev": 3, "model": "VXF3"}]})");
  auto r = s.Run("f1burn", {"/vdldbg", "/advance"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Count(r.out, kWalk), 2u);
  size_t fast = r.out.find(kFastScan);
  size_t full = r.out.find(std::string(kFullScan) + kAllBuses);
  // Both lines must be found before their positions are compared: npos is the largest value, so a
  // missing full scan would pass the order check.
  ASSERT_NE(fast, std::string::npos);
  ASSERT_NE(full, std::string::npos);
  EXPECT_LT(fast, full);
  EXPECT_EQ(Listed(r.out), std::vector<std::string>{"E000"});

  // Asked for at once, the full scan is the only walk.
  auto direct = s.Run("f1burn", {"/vdldbg", "/fullscan", "/advance"});
  EXPECT_EQ(direct.exitCode, 7);
  EXPECT_EQ(Count(direct.out, kWalk), 1u);
  EXPECT_EQ(Count(direct.out, kFullScan), 1u);
}

TEST(Enumeration, NothingSupportedEndsWithExitOneAfterExactlyTwoWalks) {
  // A USB function, an Ethernet function that is not ours, and a controller
  // of a family this edition does not take.
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}],
    "devices": [{"dev": 2, "class": "0x0C0330"}, {"bus": 1, "dev": 0, "class": "0x020000"},
                {"bus": 1, "dev": 1, "model": "VXP4"}]})");
  auto r = s.Run("f1burn", {"/vdldbg", "/advance"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Count(r.out, kWalk), 2u);
  EXPECT_EQ(Count(r.out, kFastScan), 1u);
  EXPECT_EQ(Count(r.out, kFullScan), 1u);
  EXPECT_EQ(r.out.substr(r.out.size() - std::string(kNotFound).size()), kNotFound);

  auto plain = s.Run("f1burn", {"/w"});
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_EQ(plain.out.substr(plain.out.size() - std::string(kNotFound).size()), kNotFound);
}

TEST(Enumeration, ControllerWhoseTimerDoesNotRunIsNotListed) {
  // E000: timer reads the same non-zero value; E100: reads zero (not a G9);
  // E200: a G9 whose timer reads the same non-zero value; E300: a healthy one.
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}],
    "devices": [{"bus": 1, "dev": 0, "model": "VXG8", "timer": "stopped"},
                {"bus": 1, "dev": 1, "model": "VXG8", "timer": "zero"},
                {"bus": 1, "dev": 2, "model": "VXG9revA", "timer": "stopped"},
                {"bus": 1, "dev": 3, "model": "VXG8"}]})");
  auto r = s.Run("g1burn", {"/advance"});
  EXPECT_EQ(r.exitCode, 7);
  // The bases follow the order of the devices on the board, so E300 alone means that the first
  // three were passed over.
  EXPECT_EQ(Listed(r.out), std::vector<std::string>{"E300"});
}

// The zero reading that drops the VXG8 at E100 in the test above is accepted for a G9, so the two
// families cannot share one liveness rule.
TEST(Enumeration, TheG9TimerAtRestPasses) {
  // Its timer counts only while enabled, so the walk reads zero twice.
  Scenario s(testsupport::OneControllerBoard("VXG9revB"));
  auto r = s.Run("g1burn", {"/advance"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Listed(r.out), std::vector<std::string>{"E000"});
}

// The device text is pasted into the JSON of the board, where config1, tcr or device_id can set a
// value apart from the model's own. The edition is the program to run.
struct FamilyCase {
  const char* what;
  const char* device;  // the keys of the one controller
  const char* edition;
  std::vector<std::string> options;
  bool listed;
};

TEST(Enumeration, EachEditionBitTakesItsFamilies) {
  // The config1 rows separate two tests of one nibble. 0x0D (1101) has bits 2-3 but not the full
  // nibble, and an F3 is refused; 0x0C (1100) is refused for a G8 yet enough for a P4; 0x0B (1011)
  // lacks bit 2 and fails for F3 and P4 alike.
  const FamilyCase kCases[] = {
      {"G6 version, F1 edition", R"("model": "VXG6revA")", "f1burn", {}, false},
      {"G6 version with /g1", R"("model": "VXG6revA")", "f1burn", {"/g1"}, true},
      {"G6 version, G1 edition", R"("model": "VXG6revC")", "g1burn", {}, true},
      {"G6 as F10 with /g1", R"("model": "VXG6revA", "device_id": "0xD001")", "f1burn", {"/g1"}, false},
      {"G6 as F10 with /f10", R"("model": "VXG6revA", "device_id": "0xD001")", "f1burn", {"/f10"}, true},
      {"G6 as F10, F10 edition", R"("model": "VXG6revD", "device_id": "0xD001")", "f10burn", {}, true},
      {"G6 as F10, G1 edition", R"("model": "VXG6revA", "device_id": "0xD001")", "g1burn", {}, false},
      {"G6 as F10, every family", R"("model": "VXG6revA", "device_id": "0xD001")", "ethburn", {}, true},
      {"G6, F10 edition", R"("model": "VXG6revA")", "f10burn", {}, false},
      {"G6, F10 edition with /g1: the F10 test passes it on", R"("model": "VXG6revA")", "f10burn", {"/g1"}, true},
      {"F3, F1 edition", R"("model": "VXF3")", "f1burn", {}, true},
      {"F3 version with bit 31, F1 edition", R"("model": "VXF5")", "f1burn", {}, true},
      {"F3, G1 edition", R"("model": "VXF3")", "g1burn", {}, false},
      {"F3 without the full register 0x52 nibble", R"("model": "VXF3", "config1": "0x0D")", "f1burn", {}, false},
      {"F3 without register 0x52 bits 2-3", R"("model": "VXF3", "config1": "0x0B")", "f1burn", {}, false},
      {"G8 version, F1 edition (it may be an F9)", R"("model": "VXG8")", "f1burn", {}, true},
      {"G8 version, G1 edition", R"("model": "VXG8revB")", "g1burn", {}, true},
      {"G8 without the full nibble, G1 edition", R"("model": "VXG8", "config1": "0x0C")", "g1burn", {}, false},
      {"P4, P1 edition, no nibble needed", R"("model": "VXP4", "config1": "0x0C")", "p1burn", {}, true},
      {"P4 without register 0x52 bits 2-3", R"("model": "VXP4", "config1": "0x0B")", "p1burn", {}, false},
      {"P4, F1 edition", R"("model": "VXP4")", "f1burn", {}, false},
      {"P4 with /p1", R"("model": "VXP2B")", "f1burn", {"/p1"}, true},
      {"G3 version with bit 31, G1 edition", R"("model": "VXG3", "tcr": "0xB8000700")", "g1burn", {}, true},
      {"unknown version", R"("model": "VXF3", "tcr": "0x08000700")", "ethburn", {}, false},
  };
  for (const FamilyCase& c : kCases) {
    Scenario s(std::string(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}],
      "devices": [{"bus": 1, "dev": 0, )") + c.device + "}]}");
    std::vector<std::string> args = c.options;
    args.push_back("/advance");
    auto r = s.Run(c.edition, args);
    // A listed controller brings the run to the adapter choice, where the end of input gives 7;
    // with none listed the run ends with 1.
    EXPECT_EQ(r.exitCode, c.listed ? 7 : 1) << c.what << r.out << r.err;
    EXPECT_EQ(Listed(r.out).size(), c.listed ? 1u : 0u) << c.what;
  }
}

// Function 0 is a USB function and function 2 does not exist. A walk that gave up at either would
// miss C000 or C100, so the list shows that probing goes on past a foreign function and past a
// gap.
TEST(Enumeration, EthernetFunctionOneOfAMultiFunctionDeviceIsFound) {
  Scenario s(R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}],
    "devices": [{"bus": 1, "dev": 0, "fun": 0, "class": "0x0C0330"},
                {"bus": 1, "dev": 0, "fun": 1, "model": "VXF3", "io_base": "0xC000"},
                {"bus": 1, "dev": 0, "fun": 3, "model": "VXF1", "io_base": "0xC100"}]})");
  for (bool direct : {false, true}) {
    auto r = direct ? s.Run("f1burn", {"/direct", "/advance"}) : s.Run("f1burn", {"/advance"});
    EXPECT_EQ(r.exitCode, 7) << direct;
    EXPECT_EQ(Listed(r.out), (std::vector<std::string>{"C000", "C100"})) << direct;
  }
}

// One controller more than the list takes, on devices 0 to 8 of bus 1. No mac or io_base is given;
// the test below relies on the simulator numbering both in device order.
std::string NineControllers() {
  std::string devices;
  for (int i = 0; i < 9; ++i) {
    if (i) devices += ", ";
    devices += R"({"bus": 1, "dev": )" + std::to_string(i) + R"(, "model": "VXF3"})";
  }
  return R"({"bridges": [{"dev": 28, "secondary": 1, "subordinate": 1}], "devices": [)" + devices + "]}";
}

TEST(Enumeration, NineControllersListEight) {
  Scenario s(NineControllers());
  // The 9 given as input is not taken as a choice, so the run reaches the end of input and exits
  // with 7.
  auto r = s.Run("f1burn", {"/advance"}, "9");
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(Listed(r.out),
            (std::vector<std::string>{"E000", "E100", "E200", "E300", "E400", "E500", "E600", "E700"}));
  EXPECT_NE(r.out.find(" 8. NODE ID: 02 00 00 00 00 08 "), std::string::npos);
  EXPECT_EQ(r.out.find(" 9. "), std::string::npos);
  EXPECT_NE(r.out.find("\n\rPlease select Adapter '1'~'8', or \"Esc\" to exit: "), std::string::npos)
      << "the ninth cannot be chosen";

  // With a number: the eighth is the last one that exists.
  auto ninth = s.Run("f1burn", {"/#", "9", "/w"});
  EXPECT_EQ(ninth.exitCode, 8);
}

}  // namespace
