// Chip identification in whole runs: modes the model lacks (fall-back and
// refusals with their exit codes), the alternate identities and the edition
// each is accepted by, and the refusals of /clrpara and /wroobnid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

using testsupport::OneControllerBoard;
using testsupport::Scenario;

const char* kRefused = "\n This Adapter is Not Supported!!!";
const char* kCallBios = "\n Call Bios Via Int 15. \n";

// What follows the banner.
std::string Body(const std::string& out) {
  // The banner ends with a line of 73 asterisks, and the search runs backwards to skip any earlier
  // one. Without such a line the whole output is returned, so a failing comparison shows
  // everything the run printed.
  const std::string last = std::string(73, '*') + "\n";
  size_t at = out.rfind(last);
  return at == std::string::npos ? out : out.substr(at + last.size());
}

// The start position 0 lets rfind match only at the beginning of the text, so a later occurrence
// does not count.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The body is compared as a whole, not searched, so an extra or missing message fails a case just
// as a wrong one does.
struct RunCase {
  const char* what;
  const char* model;
  const char* keys;  // more device keys, or ""
  const char* edition;
  std::vector<std::string> args;
  int exitCode;
  std::string body;  // the whole output after the banner
};

// Exit codes 9 and 10 come from identification itself; 11 is the EEPROM
// flow that finds no configuration file under the model's name, which shows
// the files identification chose.
void RunCases(const std::vector<RunCase>& cases) {
  // Each case gets a new Scenario, so no file passes from one to the next. The checks are EXPECT,
  // so one failing case does not hide those after it, and the text in "what" tells which one it
  // was.
  for (const RunCase& c : cases) {
    Scenario s(OneControllerBoard(c.model, c.keys));
    auto r = s.Run(c.edition, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(Body(r.out), c.body) << c.what;
  }
}

// Builds the end of an EEPROM run without a configuration file. The file name is the interesting
// part: "F3.cfg" after "This is VXF3" shows that the printed model and the chosen files agree.
std::string NoFile(const std::string& message, const std::string& file) {
  return message + "\n Use EEPROM\n\n\t Can't open " + file + " !!\n PG EEPROM is Failed!!!";
}

TEST(Identification, ModesTheModelLacks) {
  // An eFuse request can fall back to EEPROM, but flash, or EEPROM on a G7, has no substitute and
  // ends with 10. The G5 case shows both in a row: the fall-back is reported first, then the flash
  // request is still refused. Where "This is ..." appears before the refusal, identification had
  // already succeeded.
  RunCases({
      {"eFuse request on an F3 falls back to EEPROM", "VXF3", "", "f1burn", {"/efuse", "/w"}, 11,
       "\n This Chip does not support PG EFuse.\n Set PG Mode to EEPROM." + NoFile("\n This is VXF3", "F3.cfg")},
      {"/eeprom alone on a G7", "VXG7revA", "", "g1burn", {"/eeprom"}, 10,
       std::string("\n This Chip does not support PG EEPROM.\n Please Set PG Mode to EFuse or Flash.") + kRefused},
      {"/eeprom with an action on a G7", "VXG7revF", "", "g1burn", {"/eeprom", "/w"}, 10,
       std::string("\n This Chip does not support PG EEPROM.\n Please Set PG Mode to EFuse or Flash.") + kRefused},
      {"flash on an F3", "VXF3", "", "f1burn", {"/flash", "/info"}, 10,
       std::string("\n This Chip does not support Flash.") + kRefused},
      {"eFuse and flash on a G5", "VXG5revC", "", "g1burn", {"/efuse", "/flash", "/info"}, 10,
       std::string("\n This Chip does not support PG EFuse.\n Set PG Mode to EEPROM."
                   "\n This Chip does not support Flash.") +
           kRefused},
      {"flash on a P4", "VXP4", "", "p1burn", {"/flash", "/info"}, 10,
       std::string("\n This Chip does not support Flash.") + kRefused},
      // The eFuse models without the management processor: the main driver
      // refuses, and the BIOS notification still runs.
      {"flash on a G6", "VXG6revA", "", "g1burn", {"/flash", "/info"}, 10,
       "\n This is VXG6\n PG Flash is not supported in this chip!!!"},
      {"flash on an F8", "VXF8", "", "f1burn", {"/flash", "/callbios", "1", "/info"}, 10,
       std::string("\n This is VXF8\n PG Flash is not supported in this chip!!!") + kCallBios},
      {"flash on a G9", "VXG9revB", "", "g1burn", {"/flash", "/info"}, 10,
       "\n This is VXG9\n PG Flash is not supported in this chip!!!"},
  });
}

TEST(Identification, ViewsTakeTheModesTheModelHasSilently) {
  Scenario s(OneControllerBoard("VXF3"));
  // The same eFuse request that produces two lines of explanation with /w prints none with /v; the
  // view simply goes on with EEPROM. Only the beginning is compared, because the view's own output
  // follows.
  auto view = s.Run("f1burn", {"/efuse", "/v"});
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_TRUE(StartsWith(Body(view.out), "\n 1. \n This is VXF3\n Use EEPROM")) << view.out;
}

TEST(Identification, AlternateIdentitiesAndTheirEditions) {
  // The name of the missing file shows which identity was settled on: a G6 with the other device
  // ID asks for F10.cfg, and a strapped G9 asks for G10.cfg. Exit code 9 means that the edition
  // does not accept the identity found, so the same strapped G8 passes with f1burn and is refused
  // by g1burn.
  RunCases({
      {"G6 with device ID 0xD001 is the F10", "VXG6revB", R"("device_id": "0xD001")", "f10burn", {"/w"}, 11,
       "\n PG Mode is not assigned, default set to eeprom.\n" + NoFile("\n This is VXF10", "F10.cfg")},
      {"G6 otherwise", "VXG6revB", "", "g1burn", {"/eeprom", "/w"}, 11, NoFile("\n This is VXG6", "G6.cfg")},
      {"G8 strapped as F9, F1 edition", "VXG8", R"("strap_f9": true)", "f1burn", {"/eeprom", "/w"}, 11,
       NoFile("\n This is VXF9", "F9.cfg")},
      {"G8 strapped as F9, G1 edition", "VXG8", R"("strap_f9": true)", "g1burn", {"/eeprom", "/w"}, 9, kRefused},
      {"G8, G1 edition", "VXG8revB", "", "g1burn", {"/eeprom", "/w"}, 11, NoFile("\n This is VXG8", "G8.cfg")},
      {"G8, F1 edition", "VXG8revB", "", "f1burn", {"/eeprom", "/w"}, 9, kRefused},
      {"G8 of either identity, every family", "VXG8", R"("strap_f9": true)", "ethburn", {"/eeprom", "/w"}, 11,
       NoFile("\n This is VXF9", "F9.cfg")},
      {"G9 strapped as G8", "VXG9revA", R"("strap_g8": true)", "g1burn", {"/eeprom", "/w"}, 11,
       NoFile("\n This is VXG10", "G10.cfg")},
  });
}

TEST(Identification, G8FusedAsF9IsAcceptedOnlyByTheF1Edition) {
  // eFuse bytes 0x17-0x19 read 89 00 00.
  Scenario s(OneControllerBoard("VXG8", R"("efuse": {"file": "efuse.bin"})"));
  // All other bytes stay 0xFF, so the three set below are the only ones that can make the
  // difference.
  std::vector<uint8_t> fuses(256, 0xFF);
  fuses[0x17] = 0x89;
  fuses[0x18] = fuses[0x19] = 0x00;
  s.WriteBytes("efuse.bin", fuses);
  // Exit code 11 is the success here: the F1 edition accepted the chip and went on until it missed
  // F9.cfg.
  auto f1 = s.Run("f1burn", {"/eeprom", "/w"});
  EXPECT_EQ(f1.exitCode, 11);
  EXPECT_EQ(Body(f1.out), NoFile("\n This is VXF9", "F9.cfg"));
  auto g1 = s.Run("g1burn", {"/eeprom", "/w"});
  EXPECT_EQ(g1.exitCode, 9);
  EXPECT_EQ(Body(g1.out), kRefused);
  // The debug option adds a reason in front of the same refusal; without it the user sees only the
  // refusal itself, as compared above.
  auto debug = s.Run("g1burn", {"/vdldbg", "/eeprom", "/w"});
  EXPECT_NE(debug.out.find(std::string("\n Unknow Type.") + kRefused), std::string::npos);
  // Compares all 256 bytes after three runs, one accepted and two refused.
  EXPECT_EQ(s.ReadBytes("efuse.bin"), fuses) << "identification only reads the fuses";
}

TEST(Identification, ClearParameterOnAFirstGenerationModelIsDropped) {
  // Identification goes on with ClrPara 0; /wroobnid then stops the run
  // before the eFuse flow, at a known exit code.
  Scenario s(OneControllerBoard("VXG6revC"));
  // The value is reported and replaced by 0 instead of ending the run, so the refusal of /wroobnid
  // that follows comes from a later step and supplies the exit code.
  auto r = s.Run("g1burn", {"/efuse", "/wroobnid", "/clrpara", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Body(r.out),
            "\n This is VXG6\n This chip does not support \"/clrpara\".\n\n Set ClrPara form 0x1 to 0x00.\n"
            "\n /wroobnid is not supported for this chip.\n");
  // The argument is read as hexadecimal: A5 is reported as 0xA5, and the 1 above as 0x1 without
  // padding. With no /wroobnid the run continues into the eFuse flow, so only the start of the
  // output is fixed.
  auto alone = s.Run("g1burn", {"/efuse", "/clrpara", "A5"});
  EXPECT_TRUE(StartsWith(Body(alone.out), "\n This is VXG6\n This chip does not support \"/clrpara\".\n"
                                          "\n Set ClrPara form 0xA5 to 0x00.\n"))
      << alone.out;
  EXPECT_EQ(alone.out.find(kRefused), std::string::npos);
}

TEST(Identification, WriteOobNodeIdRefusals) {
  // All three stop with 2. Two of them also ask for /callbios 1, yet its message is missing from
  // the expected text: this refusal ends the run before the BIOS notification, unlike the flash
  // refusal on an F8. The G7 is refused for its mode, not for its model.
  RunCases({
      {"model without the management interface", "VXG6revA", "", "g1burn",
       {"/efuse", "/wroobnid", "/callbios", "1", "/w"}, 2,
       "\n This is VXG6\n /wroobnid is not supported for this chip.\n"},
      {"F family", "VXF3", "", "f1burn", {"/wroobnid", "/w"}, 2,
       "\n PG Mode is not assigned, default set to eeprom.\n\n This is VXF3"
       "\n /wroobnid is not supported for this chip.\n"},
      {"G7 in flash mode", "VXG7revA", "", "g1burn", {"/flash", "/wroobnid", "/callbios", "1", "/info"}, 2,
       "\n This is VXG7\n /wroobnid only for PG EFuse.\n"},
  });
}

}  // namespace
