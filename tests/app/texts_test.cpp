// Banner, usage, option help and flash help: the exact texts of the F1BURN
// edition, the edition choice, and the shape of every edition's help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/adapter.h"
#include "app/texts.h"
#include "support/run_tool.h"

namespace {

using testsupport::BinPath;
using testsupport::RunResult;
using testsupport::RunTool;

// Every line of the box carries its own newline, so banner lines are joined by plain
// concatenation.
const std::string kStars = "*************************************************************************\n";
const std::string kVersionLine = "* \tVersion : 2.30.0.41  \t\t\t\t\t        *\n";
const std::string kNoticeLine = "*        Copyright (C) ETHBURN developers. All rights reserved.         *\n";
// Doubles as the separator that cuts captured help into pages, so it has to match the printed
// prompt exactly, including the blank lines around it.
const std::string kPause = "\nPress ENTER to continue...\n\n\n";
// Expected between the banner and the first page for /h. The /bogus runs and the /flash help are
// checked without it.
const std::string kPgModeDefault = "\n PG Mode is not assigned, default set to eeprom.\n";
// Holds the "Usage:" header as well, because ShowUsageLines prints only the option lines and
// ShowErrorMsg puts this text in front of them.
const std::string kSyntaxError = "\nArgument syntax error!\nUsage:\n";
// Standard input for runs that pause: twenty newlines, more than the six pauses of the F1BURN help
// need. The parentheses matter, since braces would build a two-character string instead.
const std::string kEnterKeys(20, '\n');

// What differs between editions in the checked texts. exe selects the program to run, name is the
// word its help examples must use, and title, model and usageFirst are whole lines with their
// newline. Tests compare edition pointers, so each edition must stay a single object.
struct Edition {
  const char* exe;
  const char* name;
  ULONG bit;
  const char* title;
  const char* model;
  const char* usageFirst;
};

const Edition kEthburn = {
    "ethburn", "ETHBURN", 0x10, "* \tETHBURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXF1/VXG1/VXP1 Family Ethernet Controller*\n",
    "   ETHBURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n"};
const Edition kF1burn = {
    "f1burn", "F1BURN", 0x1, "* \tF1BURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXF1 Family Ethernet Controller            *\n",
    "   F1BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n"};
const Edition kF10burn = {
    "f10burn", "F10BURN", 0x2, "* \tF10BURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXF10 Ethernet Controller            *\n",
    "   F10BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n"};
const Edition kG1burn = {
    "g1burn", "G1BURN", 0x4, "* \tG1BURN -  EEPROM/EFUSE Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXG1 Family Ethernet Controller            *\n",
    "   G1BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n"};
// The only title that speaks of EEPROM alone, and the only usage line with a space between [/h]
// and [/?]. Both are compared exactly.
const Edition kP1burn = {
    "p1burn", "P1BURN", 0x8, "* \tP1BURN -  EEPROM Programming Utility for\t\t        *\n",
    "*\t  \t  Vandrel VXP1 Family Ethernet Controller            *\n",
    "   P1BURN [/h] [/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n"};

// Builds seven lines: an empty one, stars, title, model, version, notice, stars. The notice is
// therefore at index 5 when the banner is split into lines.
std::string Banner(const Edition& e) {
  return "\n" + kStars + e.title + e.model + kVersionLine + kNoticeLine + kStars;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}

// Cuts the text at each separator and drops the separators, so n of them give n + 1 parts: six
// pauses give seven pages. The separator must not be empty, as the search would then never move
// forward.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t pos; (pos = text.find(sep, start)) != std::string::npos; start = pos + sep.size()) {
    parts.push_back(text.substr(start, pos - start));
  }
  // The rest after the last separator is added even when it is empty. The result thus has at least
  // one part, and pages[0] can be read without a size check.
  parts.push_back(text.substr(start));
  return parts;
}

// Returns the lines without their newlines. Unlike Split, it adds no empty part for a newline at
// the very end, and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The option named by a help line such as "      /nodeid HexNODEID"; empty otherwise.
std::string OptionOfHelpLine(const std::string& line) {
  // rfind with position 0 is a starts-with test. Description lines are indented deeper, so they
  // have a blank where the slash is expected and yield an empty string.
  if (line.rfind("      /", 0) != 0) return "";
  // The name starts at the slash, index 6, and ends before the next space. For "      /nodeid
  // HexNODEID" the space is at 13, so 7 characters are taken: "/nodeid". A line such as "
  // /93c46" has no further space and is taken to its end, which is why the newline must already be
  // gone.
  return line.substr(6, line.find(' ', 6) == std::string::npos ? std::string::npos : line.find(' ', 6) - 6);
}

// The complete usage of F1BURN, compared byte for byte, so the blank before the newline after
// [/callbios version] counts. The first line must stay equal to kF1burn.usageFirst, because both
// are checked against the same output.
const std::vector<std::string> kF1Usage = {
    "   F1BURN [/h][/?][/b][/c HexOffset HexValue][/d NICNumber][/l][/r][/w][/v]\n",
    "          [/# NICNumber] [/nodeid HexNODEID] [/svid HexSVID HexSMID]\n",
    "          [/vMAC] [/cfgnchg] [/direct] [/manchg] [/snnchg] [/ewephy]\n",
    "          [/ewgphy] [/barmac] [/mapmac MapFile] [/maciob] /efuse | /eeprom\n",
    "          [/fmac version filename] [/nicmac] [/93c46 | /93c56 | /93c66]\n",
    "          [/effreep] [/efwsn] [/efcpeep] [/callbios version] \n",
    "          [/ewmacdbg HexValue] [/wrcrsid] [/clrpara HexClrParaFlag]\n",
    "          [/cpcfg CfgFileName] [/eepsize HexSize]\n",
};

// Pages 1, 5 and 7 are pinned in full here and below. The other four are recognised by their first
// lines and, for two of them, by one example line.
const std::vector<std::string> kF1HelpPage1 = {
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /v --- View information with each Adapter \n",
    "      /r --- Read EEPROM or EFuse content to standard output.\n",
    "      /w --- Write EEPROM or EFuse according to configuration file.\n",
    "             This is the default action if no other action specified.\n",
    "      /c HexOffset HexValue\n",
    "         --- Write a byte value into the offset of EEPROM.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /c 04 6A\n",
    "      /d NICnumber\n",
    "         --- Dump one of Multi_NIC EEPROM content into map file.\n",
    "             Example: F1BURN /d 1\n",
};

// This page has 22 lines, which is also the limit the test of all editions sets for any help page.
const std::vector<std::string> kF1HelpPage5 = {
    "      /mapmac MapFile\n",
    "         --- Program Map File's NODEID into EEPROM or Efuse.\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /efuse /mapmac F2.map\n",
    "      /maciob HexMacIoReg HexMacIoVal\n",
    "         --- Setting MacIo(BYTE) through Efuse.\n",
    "             Example: Setting MacIo Reg 1 Value 0x12.\n",
    "                      F1BURN /efuse /maciob 1 12\n",
    "      /fmac Version Filename\n",
    "         --- Program File's NODEID into EEPROM or Efuse.\n",
    "             NodeId Format of version 1 is \"001122334455\".\n",
    "             This action only takes effect on first adapter found.\n",
    "             Example: F1BURN /efuse /fmac 1 NodeId.txt\n",
    "      /nicmac\n",
    "         --- Program NIC's NODEID into EEPROM or Efuse.\n",
    "             Example: F1BURN /efuse /nicmac\n",
    "      /93c46\n",
    "         --- The Sepcified EEPROM Type is 93c46.\n",
    "             Example: F1BURN /eeprom /93c46.\n",
    "      /93c56\n",
    "         --- The Sepcified EEPROM Type is 93c56.\n",
    "             Example: F1BURN /eeprom /93c56.\n",
};

const std::vector<std::string> kF1HelpPage7 = {
    "      /ewmacdbg HexValue\n",
    "         --- Setting MACDBG Reg through efuse.\n",
    "             Example: F1BURN /efuse /ewmacdbg 21.\n",
    "      /wrcrsid\n",
    "         --- Write Card Reader SVID SDID according to configuration file.\n",
    "             Example: F1BURN /efuse /wrcrsid.\n",
    "      /clrpara HexClrParaFlag\n",
    "         --- Clear Efuse Parameters according to HexClrParaFlag.\n",
    "             Example: Clear Ethernet Phy parameters.\n",
    "             F1BURN /efuse /clrpara 1.\n",
    "      /cpcfg CfgFileName \n",
    "         --- Compare CfgFile with EEPROM/Efuse Content.\n",
    "             Example: Compare Efuse content with a.cfg.\n",
    "                      F1BURN /efuse /cpcfg a.cfg\n",
    "      /eepsize HexSize \n",
    "         --- PG EEPROM according to HexSize.\n",
    "             Example: PG EEPROM 128 bytes.\n",
    "                      F1BURN /eeprom /eepsize 80 \n",
};

// The usage line names ETHBURN although the test runs f1burn: this text does not follow the
// edition, unlike the banner printed before it. The leading empty line belongs to the page.
const std::vector<std::string> kFlashHelpPage1 = {
    "\n",
    "Usage:\n",
    "   ETHBURN /flash [/h | /?] | [/wr] | [/rd SectorNo] | [/er SectorNo] | \n",
    "        [/updatefw] | [/# NICNumber] | [/dump] | [/verify] | [/info] | \n",
    "       [ \n",
    "        [/daship IP] | [/asfip IP] | [/dns IP] | [/gateway IP] | [/subnet IP]|\n",
    "        [/dashmac mac_addr] | [/asf on|off] | [/dhcpv4 on|off]  \n",
    "       ]\n",
    "Option:\n",
    "      /? --- Display the help message.\n",
    "      /h --- Display the help message.\n",
    "      /wr --- Program the flash. \n",
    "      /rd n --- Read the content of Sector n of flash.\n",
    "      /er n --- Erase the content of Sector n of flash.\n",
    "      /updatefw --- Only update the firmware. The setting of configuration\n",
    "                     is remained.\n",
    "      /# NICumber --- Select the traget flash to program.\n",
    "      /dump --- Dump the content of the flash.\n",
    "      /verify --- Verify the firmware of the flash. The configuration setting \n",
    "                  is excluded.\n",
    "      /info --- Show the infomation of the flash.\n",
};

const std::vector<std::string> kFlashHelpPage2 = {
    "      /daship IP --- Set the DASH IP. The format of IP has to \n",
    "                   be xxx.xxx.xxx.xxx\n",
    "      /asfip IP --- Set the ASF target IP. The format of IP has to \n",
    "                    be xxx.xxx.xxx.xxx\n",
    "      /dns IP --- Set the DNS IP. The format of IP has to \n",
    "                  be xxx.xxx.xxx.xxx\n",
    "      /gateway IP --- Set the Gateway IP. The format of IP has to \n",
    "                      be xxx.xxx.xxx.xxx\n",
    "      /subnet IP --- Set the Subnet Mask. The format of IP has to \n",
    "                     be xxx.xxx.xxx.xxx\n",
    "      /dashmac mac_addr --- Set the DASH MAC address. The format of mac_addr\n",
    "                            has to be 6 two-digit hexadecimal number \n",
    "                            delimitated with white-space\n",
    "      /asf [on|off] --- Set the ASF feature on or off. \n",
    "      /dhcpv4 [on|off] --- Set the DHCP IPv4 feature on or off. \n",
};

// ---- In process: the edition chosen from PgSuppNic ----------------------

struct BitsCase {
  // Value stored in PgSuppNic. Several bits may be set at once, which is what makes the order of
  // the choice visible.
  ULONG bits;
  const Edition* edition;  // nullptr: nothing is printed
};

// The order is 0x10, 0x01, 0x02, 0x04, 0x08, so it is not numeric: 0x11 gives ETHBURN although
// 0x01 is set, 0x0F gives F1BURN, 0x06 gives F10BURN and 0x0C gives G1BURN. With no bit set, or
// only the unrelated 0x20, nothing is printed.
TEST(EditionChoice, FirstBitInTheOrderAllF1F10G1P1Wins) {
  const BitsCase cases[] = {
      {0x01, &kF1burn},  {0x11, &kEthburn}, {0x1F, &kEthburn}, {0x02, &kF10burn}, {0x06, &kF10burn},
      {0x0F, &kF1burn},  {0x0C, &kG1burn},  {0x04, &kG1burn},  {0x08, &kP1burn},  {0x00, nullptr},
      {0x20, nullptr},
  };
  for (const BitsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "PgSuppNic 0x" << std::hex << c.bits);
    // A new adapter for each case, so nothing an earlier call left in it can affect the choice.
    // Only PgSuppNic is set by the test.
    auto adapter = std::make_unique<MP_ADAPTER>();
    adapter->PgSuppNic = c.bits;
    // GoogleTest allows one stdout capture at a time, and GetCapturedStdout ends it. Each call
    // under test therefore gets its own start and end, which also keeps banner and usage apart.
    testing::internal::CaptureStdout();
    ShowVersionMsg(adapter.get());
    const std::string banner = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    ShowUsageLines(adapter.get());
    const std::string usage = testing::internal::GetCapturedStdout();
    // This branch must end with continue, because the checks after it dereference the edition.
    if (!c.edition) {
      // Without an edition the help has no pages, so it never waits for a key.
      testing::internal::CaptureStdout();
      ShowHelpMsg(adapter.get());
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(banner, "");
      EXPECT_EQ(usage, "");
      continue;
    }
    EXPECT_EQ(banner, Banner(*c.edition));
    // Takes the first line with its newline. If there is no newline at all, npos + 1 wraps to 0
    // and the empty result fails the comparison instead of throwing.
    EXPECT_EQ(usage.substr(0, usage.find('\n') + 1), c.edition->usageFirst);
    // Only F1BURN has its whole usage listed here, so the cases 0x01 and 0x0F go on to the full
    // comparison and the others stop at the first line.
    if (c.edition != &kF1burn) continue;
    EXPECT_EQ(usage, Join(kF1Usage));
  }
}

TEST(EditionChoice, UsageTextKeepsItsHeaderAndFollowsTheEdition) {
  auto adapter = std::make_unique<MP_ADAPTER>();
  // F1BURN and G1BURN bits together: F1BURN comes first in the order, so its usage is expected
  // under the fixed header.
  adapter->PgSuppNic = 0x1 | 0x4;
  testing::internal::CaptureStdout();
  ShowErrorMsg(adapter.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kSyntaxError + Join(kF1Usage));
}

TEST(Banner, NoticeLineClosesTheBox) {
  // Compares the two expected texts with each other first, so a wrong constant is not mistaken for
  // a wrong printout.
  ASSERT_EQ(kNoticeLine.size(), kStars.size());
  auto adapter = std::make_unique<MP_ADAPTER>();
  adapter->PgSuppNic = 0x1;
  testing::internal::CaptureStdout();
  ShowVersionMsg(adapter.get());
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
  // Must be an assertion that stops the test, since lines[5] is read next.
  ASSERT_EQ(lines.size(), 7u);
  const std::string& notice = lines[5];
  // Lines removed the newline that kStars still holds, hence the + 1.
  EXPECT_EQ(notice.size() + 1, kStars.size());
  EXPECT_EQ(notice.rfind("* ", 0), 0u);
  EXPECT_EQ(notice.substr(notice.size() - 3), "  *");
  // Equal length means equal width on screen only if there are no tabs. The title, model and
  // version lines do contain tabs, so their lengths could not be compared this way.
  EXPECT_EQ(notice.find('\t'), std::string::npos);
}

// ---- The F1BURN executable -----------------------------------------------

TEST(F1burnTexts, UnknownOptionPrintsBannerThenUsageAndExits4) {
  RunResult r = RunTool(BinPath("f1burn"), {"/bogus"}, "");
  EXPECT_EQ(r.exitCode, 4);
  // The comparison covers the whole output, so it also proves that the default PG mode message
  // does not appear before a syntax error.
  EXPECT_EQ(r.out, Banner(kF1burn) + kSyntaxError + Join(kF1Usage));
}

TEST(F1burnTexts, HelpShowsSevenPagesWithSixPauses) {
  RunResult r = RunTool(BinPath("f1burn"), {"/h"}, kEnterKeys);
  EXPECT_EQ(r.exitCode, 0);
  const std::string head = Banner(kF1burn) + kPgModeDefault;
  // Besides checking the text, this guarantees that the output is at least as long as head. The
  // substr on the following lines would throw if it were shorter.
  ASSERT_EQ(r.out.substr(0, head.size()), head);
  const std::vector<std::string> pages = Split(r.out.substr(head.size()), kPause);
  // Stops the test on a wrong page count, because fixed indexes up to 6 are used below.
  ASSERT_EQ(pages.size(), 7u);
  EXPECT_EQ(pages[0], Join(kF1HelpPage1));
  EXPECT_EQ(pages[4], Join(kF1HelpPage5));
  EXPECT_EQ(pages[6], Join(kF1HelpPage7));
  const char* const firstLines[] = {
      "      /l --- Load EEPROM content from F3.map.\n", "      /vMAC\n", "      /manchg\n", "      /93c66\n"};
  // Zero-based indexes that pair with firstLines: "/l" opens index 1, which is page 2. With
  // indexes 0, 4 and 6 compared in full above, every page is covered.
  const int pageOf[] = {1, 2, 3, 5};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(pages[pageOf[k]].rfind(firstLines[k], 0), 0u) << "page " << pageOf[k] + 1;
  }
  EXPECT_NE(pages[1].find("             Example: F1BURN /svid C0DE D002\n"), std::string::npos);
  EXPECT_NE(pages[3].find("                      F1BURN /efuse /ewgphy 0 1 1234\n"), std::string::npos);

  // "/?" is the same help, and it runs to the end when input has ended.
  RunResult atEof = RunTool(BinPath("f1burn"), {"/?"}, "");
  EXPECT_EQ(atEof.exitCode, 0);
  // Equality with the run that had keys to read shows that the pause prompts are printed even at
  // end of input, and that the number of waiting keys leaves no trace in the output.
  EXPECT_EQ(atEof.out, r.out);
}

TEST(F1burnTexts, FlashHelpShowsTwoPagesWithOnePause) {
  RunResult r = RunTool(BinPath("f1burn"), {"/flash", "/h"}, kEnterKeys);
  EXPECT_EQ(r.exitCode, 0);
  // The banner is F1BURN's and the first page follows it directly, without the default PG mode
  // message that /h alone prints.
  EXPECT_EQ(r.out, Banner(kF1burn) + Join(kFlashHelpPage1) + kPause + Join(kFlashHelpPage2));
}

// Runs each command line with and without the family options in front and expects the same exit
// code and output. The two tails cover the syntax error and the help, which both print texts that
// depend on the edition.
TEST(F1burnTexts, FamilyOptionsDoNotChangeTheEdition) {
  const std::vector<std::string> families = {"/g1", "/f10", "/p1"};
  for (const std::vector<std::string>& tail : {std::vector<std::string>{"/bogus"}, std::vector<std::string>{"/h"}}) {
    // The family options go before the tail, so they have been given by the time /bogus or /h is
    // reached.
    std::vector<std::string> args = families;
    args.insert(args.end(), tail.begin(), tail.end());
    RunResult plain = RunTool(BinPath("f1burn"), tail, kEnterKeys);
    RunResult withFamilies = RunTool(BinPath("f1burn"), args, kEnterKeys);
    EXPECT_EQ(withFamilies.exitCode, plain.exitCode) << tail[0];
    EXPECT_EQ(withFamilies.out, plain.out) << tail[0];
    // Equal outputs alone would not show which edition was printed, so this ties both runs to the
    // F1BURN banner.
    EXPECT_EQ(withFamilies.out.substr(0, Banner(kF1burn).size()), Banner(kF1burn));
  }
}

// ---- Every edition ---------------------------------------------------------

struct EditionHelpCase {
  // Points at one of the constants above, which live as long as the program, so the cases can be
  // copied and returned freely.
  const Edition* edition;
  std::vector<std::string> requiredOptions;
  // Options that must have no entry in the help. An option in neither list is still checked if the
  // usage text names it.
  std::vector<std::string> forbiddenOptions;
  std::vector<std::string> requiredLines;  // exact help lines, with the newline
  // When set, the help may not contain "fuse" in upper, lower or mixed case.
  bool eepromOnly;
};

// The options P1BURN must not explain; they serve as its whole forbidden list.
const char* const kEfuseOptions[] = {"/efuse",  "/ewgphy",   "/ewephy",  "/maciob",  "/effreep", "/efwsn",    "/efcpeep",
                                     "/callbios", "/ewmacdbg", "/wrcrsid", "/clrpara", "/uuid",    "/wroobnid"};

// The lists mark where editions differ: /cb is required for P1BURN and forbidden for the other
// four, while /wrcrsid is required for ETHBURN and F1BURN and forbidden for the rest.
std::vector<EditionHelpCase> EditionHelpCases() {
  return {
      {&kEthburn,
       {"/uuid", "/wroobnid", "/wa", "/nchkac", "/wrcrsid", "/clrpara"},
       {"/cb"},
       {"      /l --- Load EEPROM content from map file.\n", "         --- Doing Autoload On Windows Platform.\n",
        "         --- Bypass Check Power Status on Windows Platform.\n"},
       false},
      {&kF1burn, {"/wrcrsid", "/clrpara"}, {"/uuid", "/wroobnid", "/wa", "/nchkac", "/cb"}, {}, false},
      {&kF10burn, {}, {"/wrcrsid", "/clrpara", "/uuid", "/wroobnid", "/wa", "/nchkac", "/cb"}, {}, false},
      {&kG1burn,
       {"/uuid", "/wroobnid", "/clrpara"},
       {"/wrcrsid", "/wa", "/nchkac", "/cb"},
       {"         --- Program UUID into EEPROM.\n", "             This action only support VXG5.\n",
        "         --- Write Mac Address to OOB via Efuse.\n"},
       false},
      {&kP1burn,
       {"/cb"},
       std::vector<std::string>(std::begin(kEfuseOptions), std::end(kEfuseOptions)),
       {"      /r --- Read EEPROM content to standard output.\n",
        "      /w --- Write EEPROM according to configuration file.\n", "      /cb --- Target device is on CardBus.\n"},
       true},
  };
}

TEST(EditionTexts, EachExecutableShowsItsOwnBannerUsageAndHelp) {
  const std::regex editionName("[A-Z0-9]+BURN");
  const std::regex usageOption("/[A-Za-z0-9#?]+");
  for (const EditionHelpCase& c : EditionHelpCases()) {
    const Edition& e = *c.edition;
    SCOPED_TRACE(e.exe);

    RunResult bad = RunTool(BinPath(e.exe), {"/bogus"}, "");
    EXPECT_EQ(bad.exitCode, 4);
    const std::string head = Banner(e) + kSyntaxError;
    ASSERT_EQ(bad.out.substr(0, head.size()), head);
    const std::string usage = bad.out.substr(head.size());
    EXPECT_EQ(usage.substr(0, usage.find('\n') + 1), e.usageFirst);

    // The platform help page ends with the same usage lines.
    RunResult platformHelp = RunTool(BinPath(e.exe), {"--help"}, "");
    EXPECT_EQ(platformHelp.exitCode, 0);
    ASSERT_GE(platformHelp.out.size(), usage.size());
    EXPECT_EQ(platformHelp.out.substr(platformHelp.out.size() - usage.size()), usage);

    // --version: the edition and its version alone, without the banner.
    RunResult version = RunTool(BinPath(e.exe), {"--version"}, "");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, e.name + std::string(" 2.30.0.41\n"));

    RunResult help = RunTool(BinPath(e.exe), {"/h"}, kEnterKeys);
    EXPECT_EQ(help.exitCode, 0);
    const std::string helpHead = Banner(e) + kPgModeDefault;
    ASSERT_EQ(help.out.substr(0, helpHead.size()), helpHead);
    const std::string body = help.out.substr(helpHead.size());
    const std::vector<std::string> pages = Split(body, kPause);
    EXPECT_GE(pages.size(), 4u);
    EXPECT_EQ(pages[0].rfind("Option:\n      /? --- Display the help message.\n", 0), 0u);

    std::vector<std::string> options;
    for (size_t p = 0; p < pages.size(); ++p) {
      const std::vector<std::string> lines = Lines(pages[p]);
      // About as long as F1BURN's longest page, and never empty.
      EXPECT_LE(lines.size(), 22u) << "page " << p + 1;
      ASSERT_FALSE(lines.empty()) << "page " << p + 1;
      EXPECT_FALSE(OptionOfHelpLine(lines[0]).empty() && lines[0] != "Option:") << "page " << p + 1;
      for (const std::string& l : lines) {
        if (!OptionOfHelpLine(l).empty()) options.push_back(OptionOfHelpLine(l));
      }
    }
    const std::set<std::string> optionSet(options.begin(), options.end());
    EXPECT_EQ(optionSet.size(), options.size()) << "an option has two entries";

    // The examples name this edition and no other.
    for (std::sregex_iterator it(body.begin(), body.end(), editionName), end; it != end; ++it) {
      EXPECT_EQ(it->str(), e.name);
    }
    // Every option of the usage text is explained.
    for (std::sregex_iterator it(usage.begin(), usage.end(), usageOption), end; it != end; ++it) {
      EXPECT_TRUE(optionSet.count(it->str())) << it->str() << " is in the usage but not in the help";
    }
    for (const std::string& o : c.requiredOptions) EXPECT_TRUE(optionSet.count(o)) << o;
    for (const std::string& o : c.forbiddenOptions) EXPECT_FALSE(optionSet.count(o)) << o;
    for (const std::string& l : c.requiredLines) EXPECT_NE(body.find(l), std::string::npos) << l;
    if (optionSet.count("/uuid")) {
      auto svid = std::find(options.begin(), options.end(), "/svid");
      ASSERT_NE(svid, options.end());
      EXPECT_EQ(*(svid + 1), "/uuid");
    }
    if (c.eepromOnly) {
      std::string lower = body;
      for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(lower.find("fuse"), std::string::npos);
    }
  }
}

}  // namespace
