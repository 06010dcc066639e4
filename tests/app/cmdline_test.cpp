// The command-line parser: statuses, request fields and messages.
#include "app/cmdline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_names.h"

namespace {

// What one parse leaves behind: the returned status, a copy of the request, and the text printed
// to standard output.
struct Parsed {
  SHORT status;
  MP_ADAPTER adapter;
  std::string out;
};

// Runs ParseArg on a command line as main would receive it, with stdinText as standard input. The
// request starts zeroed apart from PgSuppNic, so a test can tell a field that was filled from one
// left alone, except where the value filled in is itself 0.
Parsed Parse(std::vector<std::string> args, const std::string& stdinText = "") {
  std::vector<std::string> storage = {"f1burn"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only after storage has its final size: growing the vector could move
  // the strings and leave argv dangling.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  Parsed result{};
  result.adapter.PgSuppNic = SUPP_NIC_F1;
  testsupport::StdinFeed feed(stdinText);
  testing::internal::CaptureStdout();
  // The count comes from storage and so leaves out the closing null pointer, as argc does.
  result.status = ParseArg(&result.adapter, static_cast<int>(storage.size()), argv.data());
  // Text still in the stdio buffer would miss the capture, so it is flushed before the capture
  // ends.
  fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  // File-name fields point into argv; they are not looked at after this.
  result.adapter.CfgCmpFileName = nullptr;
  return result;
}

// One command line, without the program name, and the status it must return.
struct StatusCase {
  std::vector<std::string> args;
  SHORT status;
};

// gtest prints a parameter through this instead of its raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << " ";
  *os << "-> " << c.status;
}

// Checks statuses alone; messages and request fields are covered by the tests further down.
class StatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, ReturnsTheStatus) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(Parse(c.args).status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    testing::Values(
        // 1: an action after an action, or an operand missing where that gives 1
        StatusCase{{"/w", "/w"}, 1}, StatusCase{{"/effreep", "/w"}, 1}, StatusCase{{"/r", "/d"}, 1},
        StatusCase{{"/hr", "/r"}, 1}, StatusCase{{"/c", "04"}, 1}, StatusCase{{"/nodeid"}, 1},
        StatusCase{{"/vid", "1234", "12345"}, 1}, StatusCase{{"/vid", "1234"}, 1}, StatusCase{{"/clrpara"}, 1},
        StatusCase{{"/flash", "/dump", "/info"}, 1}, StatusCase{{"/flash", "/dump", "/wr"}, 1},
        // 2: eFuse-only switches in EEPROM mode, /eepsize in eFuse mode
        StatusCase{{"/eeprom", "/effreep"}, 2}, StatusCase{{"/efwsn"}, 2}, StatusCase{{"/efcpeep"}, 2},
        StatusCase{{"/ewmacdbg", "21"}, 2}, StatusCase{{"/wrcrsid"}, 2}, StatusCase{{"/clrpara", "1"}, 2},
        StatusCase{{"/efuse", "/eepsize", "80"}, 2},
        // 3: operands that do not convert, missing operands that give 3
        StatusCase{{"/c", "zz", "01"}, 3}, StatusCase{{"/c", "01", "zz"}, 3}, StatusCase{{"/d", "/efuse"}, 3},
        StatusCase{{"/nodeid", "0211223344"}, 3}, StatusCase{{"/#"}, 3}, StatusCase{{"/#", "x"}, 3},
        StatusCase{{"/callbios"}, 3}, StatusCase{{"/callbios", "2"}, 3}, StatusCase{{"/callbios", "q"}, 3},
        StatusCase{{"/uuid", "0011"}, 3}, StatusCase{{"/uuid"}, 3}, StatusCase{{"/maciob", "1"}, 3},
        StatusCase{{"/maciob", "g", "1"}, 3}, StatusCase{{"/crmacio", "1"}, 3}, StatusCase{{"/ewgphy", "0", "1"}, 3},
        StatusCase{{"/ewgphy", "0", "1", "x"}, 3}, StatusCase{{"/ewephy", "1"}, 3},
        StatusCase{{"/ewephy", "x", "1"}, 3}, StatusCase{{"/mapmac"}, 3}, StatusCase{{"/fmac", "1"}, 3},
        StatusCase{{"/fmac", "x", "f.txt"}, 3}, StatusCase{{"/cpcfg"}, 3}, StatusCase{{"/eepsize"}, 3},
        StatusCase{{"/eepsize", "q"}, 3}, StatusCase{{"/ewmacdbg"}, 3}, StatusCase{{"/clrpara", "x"}, 3},
        StatusCase{{"/flash", "/wr", "/efuse"}, 3}, StatusCase{{"/flash", "/wr", "/NODASHIP", "/NODASHIP"}, 3},
        StatusCase{{"/flash", "/wr", "/nodaship", "/efuse"}, 3}, StatusCase{{"/flash", "/rd"}, 3},
        StatusCase{{"/flash", "/er"}, 3}, StatusCase{{"/flash", "/changekey", "/key", "abc"}, 3},
        // the management settings: their slot, operands and words
        StatusCase{{"/flash", "/dump", "/daship", "1.2.3.4"}, 1}, StatusCase{{"/flash", "/cert", "/info"}, 1},
        StatusCase{{"/daship"}, 3}, StatusCase{{"/daship", "1.2.3.256"}, 3}, StatusCase{{"/dns", "1.2.3"}, 3},
        StatusCase{{"/gateway", "foo"}, 3}, StatusCase{{"/subnet", "1.2.3.4.5"}, 3},
        StatusCase{{"/asfip", "1.2.3.4x"}, 3}, StatusCase{{"/daship", "1..2.3"}, 3},
        StatusCase{{"/dashmac", "00", "11", "22", "33", "44", "5"}, 3},
        StatusCase{{"/dashmac", "00", "11", "22", "33", "44"}, 3},
        StatusCase{{"/dashmac", "00", "11", "22", "33", "44", "55", "/asf", "on"}, 3},
        StatusCase{{"/dashmac", "0g", "11", "22", "33", "44", "55"}, 3}, StatusCase{{"/asf"}, 3},
        StatusCase{{"/asf", "maybe"}, 3}, StatusCase{{"/dhcpv4", "1"}, 3}, StatusCase{{"/hostname"}, 3},
        StatusCase{{"/biosvendor"}, 3}, StatusCase{{"/mbvendor"}, 3}, StatusCase{{"/biosvendor", "award"}, 25},
        StatusCase{{"/biostype", "bios"}, 26}, StatusCase{{"/mbvendor", "acme"}, 27},
        // 4: unknown options
        StatusCase{{"/x"}, 4}, StatusCase{{"/ww"}, 4}, StatusCase{{"w"}, 4}, StatusCase{{"/daship2", "1.2.3.4"}, 4},
        // 5: node-ID files that cannot be opened
        StatusCase{{"/mapmac", "/nonexistent/x.map"}, 5}, StatusCase{{"/fmac", "1", "/nonexistent/x.txt"}, 5},
        // accepted
        StatusCase{{}, 0}, StatusCase{{"/W", "/EEPROM"}, 0}, StatusCase{{"/w", "/effreep", "/efuse"}, 0},
        StatusCase{{"/efuse", "/advance", "/flash", "/bogus"}, 0}, StatusCase{{"/cb", "/c", "04", "6A"}, 0},
        StatusCase{{"/wa", "/nchkac", "/vdldbg", "/fullscan"}, 0}),
    [](const testing::TestParamInfo<StatusCase>& info) {
      std::string args;
      for (const std::string& a : info.param.args) args += a + " ";
      return "s" + std::to_string(info.param.status) + "_" + testsupport::CaseName(args) + "_" + std::to_string(info.index);
    });

// PgMode 1 is EEPROM mode and 2 is eFuse mode, as the /efuse tests below show. The exact
// comparison of the output also proves that nothing but the notice is printed.
TEST(ParseArg, NoOptionsDefaultsToEepromWrite) {
  Parsed p = Parse({});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteEEPROM);
  EXPECT_EQ(p.adapter.PgMode, 0x1u);
  EXPECT_EQ(p.out, "\n PG Mode is not assigned, default set to eeprom.\n");
}

// /unknown would give status 4 if it were read, so status 0 shows that the arguments after
// /advance are ignored. The mode set before it is kept, and the action is the default write.
TEST(ParseArg, AdvanceEndsTheParseAtOnce) {
  Parsed p = Parse({"/efuse", "/advance", "/flash", "/unknown"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgMode, 0x2u);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteEEPROM);
  EXPECT_EQ(p.adapter.AdvanceSelected, 1);
  EXPECT_EQ(p.out, "");  // closing checks skipped
}

// Operands are hexadecimal here: "4" and "6a" become 4 and 0x6A. p is replaced by each Parse, so
// no field carries over from one command line to the next.
TEST(ParseArg, OperandsFillTheRequest) {
  Parsed p = Parse({"/c", "4", "6a"});
  EXPECT_EQ(p.adapter.PgAction, ActionWriteEEPROMByte);
  EXPECT_EQ(p.adapter.OffsetToWrite, 4u);
  EXPECT_EQ(p.adapter.ValueToWrite, 0x6Au);

  p = Parse({"/nodeid", "02c0de001234"});
  EXPECT_EQ(p.adapter.PgAction, ActionWriteNODEID);
  const UCHAR id[6] = {0x02, 0xC0, 0xDE, 0x00, 0x12, 0x34};
  EXPECT_EQ(memcmp(p.adapter.NodeID, id, 6), 0);

  // The IDs are kept as text in upper case, whatever case they were typed in.
  p = Parse({"/svid", "c0de", "D002"});
  EXPECT_EQ(p.adapter.PgAction, ActionWriteSVIDSMID);
  EXPECT_STREQ(p.adapter.SVID, "C0DE");
  EXPECT_STREQ(p.adapter.SMID, "D002");

  p = Parse({"/efuse", "/ewgphy", "0", "1", "1234"});
  EXPECT_EQ(p.adapter.PgAction, ActionEfuseWriteGPhyReg);
  EXPECT_EQ(p.adapter.GphyPageNum, 0u);
  EXPECT_EQ(p.adapter.GphyReg, 1u);
  EXPECT_EQ(p.adapter.GphyValue, 0x1234u);

  // Only the low 12 bits of the offset are kept: 0x12345 becomes 0x345.
  p = Parse({"/efuse", "/crmacio", "12345", "abcd"});
  EXPECT_EQ(p.adapter.CROffsetToWrite, 0x345u);
  EXPECT_EQ(p.adapter.CRValueToWrite, 0xABCDu);

  // The parse stops with an error at the last option, yet the fields of the options before it are
  // already filled. A caller must therefore look at the status before it uses the request.
  // /ewmacdbg and /callbios follow /maciob without a clash, so they do not compete for the action
  // slot.
  p = Parse({"/efuse", "/maciob", "f0", "55", "/ewmacdbg", "21", "/callbios", "1", "/clrpara"});
  EXPECT_EQ(p.status, 1);  // /clrpara after /maciob: the action slot is taken
  EXPECT_EQ(p.adapter.MacIoReg, 0xF0u);
  EXPECT_EQ(p.adapter.MacDbgValue, 0x21u);
  EXPECT_EQ(p.adapter.EfuseWrMacDbg, 1);
  EXPECT_EQ(p.adapter.CallBiosVer, 1u);

  // Switches that only set a flag or a field can be combined freely in one line; none of them
  // counts as a second action.
  p = Parse({"/eeprom", "/eepsize", "80", "/93c56", "/cfgnchg", "/manchg", "/snnchg", "/sver", "/nicmac", "/f8p",
             "/led", "/cape", "/direct", "/intrbl", "/f10", "/g1", "/p1"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.EepLimitedSize, 0x80u);
  EXPECT_EQ(p.adapter.EepVolumeLimited, 1);
  EXPECT_EQ(p.adapter.EEPROMType, EepromType93C56);
  // One combined check: when it fails, it does not tell which of the flags is missing.
  EXPECT_TRUE(p.adapter.KeepCurCfgFile && p.adapter.KeepCurMacAddr && p.adapter.KeepCurSn && p.adapter.CfgCheckOk &&
              p.adapter.UseNicMacAddr && p.adapter.DiffF864Pin && p.adapter.LedDrvPatch && p.adapter.EnableCapaPatch &&
              p.adapter.DircetScanPci && p.adapter.ShowInternalBlock);
  EXPECT_EQ(p.adapter.PgSuppNic, 0xFu);
}

// The operand must look like hex but is then converted as decimal. "A" passes the check and
// converts to 0, while "12" gives 12 and not 0x12 = 18.
TEST(ParseArg, DumpAndSelectTakeDecimalAfterAHexCheck) {
  // Without an operand /d still succeeds and leaves the selection at 0; a following option in its
  // place is refused, as the row /d /efuse with status 3 shows.
  Parsed p = Parse({"/d"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgAction, ActionDumpEEPROM);
  EXPECT_EQ(p.adapter.SelectedNicNum, 0);

  p = Parse({"/d", "A"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.SelectedNicNum, 0);

  p = Parse({"/d", "12"});
  EXPECT_EQ(p.adapter.SelectedNicNum, 12);

  // /# selects a card without taking the action slot, so the default write remains the action.
  // CardSelected records that the choice was explicit.
  p = Parse({"/#", "2"});
  EXPECT_EQ(p.adapter.SelectedNicNum, 2);
  EXPECT_EQ(p.adapter.CardSelected, 1);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteEEPROM);
}

// After /w, /effreep only sets ReadCfgFromEEPROM and the write stays the action. Given first, it
// takes the action slot itself, so the later /w counts as a second action. /efuse is present in
// both lines because /effreep is refused with 2 in EEPROM mode.
TEST(ParseArg, EffreepJoinsAWriteButNotTheReverse) {
  Parsed p = Parse({"/w", "/effreep", "/efuse"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.ReadCfgFromEEPROM, 1);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteEEPROM);
  EXPECT_EQ(Parse({"/effreep", "/w", "/efuse"}).status, 1);
}

// With no other action, /efcpeep turns the default write into an eFuse dump, so that a mere
// comparison does not write.
TEST(ParseArg, CompareEepromAloneInEfuseModeDumpsTheEfuse) {
  Parsed p = Parse({"/efuse", "/efcpeep"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgAction, ActionDumpEfuseContent);
  // Without a mode the default is EEPROM, where /efcpeep is refused. The message is searched for,
  // not compared whole, because the notice about the default mode may be in the output too.
  p = Parse({"/efcpeep"});
  EXPECT_EQ(p.status, 2);
  EXPECT_NE(p.out.find("\n /efcpeep is not supported for PG EEPROM.\n"), std::string::npos);
}

// The order of the checks is fixed in the parser and does not follow the command line. The exact
// comparisons also show that the first refusal ends the checks, so one message appears and not
// two.
TEST(ParseArg, ClosingChecksRefuseInOrderWithTheirMessages) {
  Parsed p = Parse({"/eeprom", "/wrcrsid", "/efwsn"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.out, "\n /efwsn is not supported for PG EEPROM.\n");  // /efwsn comes before /wrcrsid
  p = Parse({"/efuse", "/eepsize", "80"});
  EXPECT_EQ(p.out, "\n /eepsize is not supported for PG EFUSE.\n");
  // No notice about the default mode appears here although no mode was given: the bad operand ends
  // the parse before that point.
  p = Parse({"/callbios", "2"});
  EXPECT_EQ(p.out, "\n /callbios Version Number Mismatch.\n");
}

// /icinfo selects eFuse mode by itself, without /efuse on the line.
TEST(ParseArg, IcInfoSetsEfuseModeAndTheDump) {
  Parsed p = Parse({"/icinfo"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgAction, ActionDumpEfuseContent);
  EXPECT_EQ(p.adapter.PgMode, 0x2u);
  EXPECT_EQ(p.adapter.ShowICInfo, 1);
}

// Behind /flash, options fill FlashAction. They are matched without regard to case, as /NODASHIP
// and /NoDashMac show, while the value of a key is taken exactly as typed.
TEST(ParseArg, FlashActions) {
  Parsed p = Parse({"/flash", "/wr", "/NODASHIP"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.FlashAction, ActionWriteFlash);
  EXPECT_EQ(p.adapter.nodaship, 1);
  EXPECT_EQ(p.adapter.nodashmac, 0);

  p = Parse({"/flash", "/wr", "/nodaship", "/NoDashMac"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.nodaship, 1);
  EXPECT_EQ(p.adapter.nodashmac, 1);

  // A negative number is accepted and wraps: -1 is stored as 0xFFFFFFFF.
  p = Parse({"/flash", "/rd", "-1"});
  EXPECT_EQ(p.adapter.FlashAction, ActionReadFlashSector);
  EXPECT_EQ(p.adapter.SectorNo, 0xFFFFFFFFu);

  p = Parse({"/flash", "/er", "5"});
  EXPECT_EQ(p.status, 0);  // the range is known only once the part is identified
  EXPECT_EQ(p.adapter.SectorNo, 5u);

  p = Parse({"/flash", "/changekey", "/nkey", "Secret1"});
  EXPECT_EQ(p.adapter.FlashAction, ActionChangeKey);
  EXPECT_STREQ(p.adapter.nkey, "Secret1");  // the key keeps its case

  p = Parse({"/flash", "/changekey", "/nkey", std::string(16, 'k')});
  EXPECT_EQ(p.status, 0);
  // Building the string from nkey reads up to the first NUL, so this also checks that a key of the
  // full 16 characters is still terminated.
  EXPECT_EQ(std::string(p.adapter.nkey), std::string(16, 'k'));

  // Only 16 bytes reach the controller: a longer key is refused, not cut.
  p = Parse({"/flash", "/changekey", "/nkey", std::string(17, 'k')});
  EXPECT_EQ(p.status, 3);
  EXPECT_NE(p.out.find(" The key of /NKEY can't exceed 16 characters.\n"), std::string::npos);
  // The refused key leaves the field as Parse zeroed it; nothing is copied before the length
  // check.
  EXPECT_EQ(p.adapter.nkey[0], 0);

  // /b behind /flash sets both action fields to the same action, unlike the flash options above,
  // where only FlashAction is checked.
  p = Parse({"/flash", "/b"});
  EXPECT_EQ(p.adapter.PgAction, ActionBinEEPROM);
  EXPECT_EQ(p.adapter.FlashAction, ActionBinEEPROM);
}

// Management options share one action, and each sets its own bit in PgOptions, so several fit on
// one line without being taken for a second action.
TEST(ParseArg, ManagementSettingsCombineInOneAction) {
  Parsed p = Parse({"/flash", "/daship", "192.168.0.2", "/dns", "192.168.0.1", "/cert"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.FlashAction, ActionSetDASHFunction);
  // /cert contributes 0x10000, as the 0x10080 of /dashmac with /cert below confirms; the remaining
  // 0x14 holds one bit each for /daship and /dns.
  EXPECT_EQ(p.adapter.PgOptions, 0x10014u);
  EXPECT_EQ(std::vector<UCHAR>(p.adapter.Daship, p.adapter.Daship + 4), (std::vector<UCHAR>{192, 168, 0, 2}));
  EXPECT_EQ(std::vector<UCHAR>(p.adapter.Dnsip, p.adapter.Dnsip + 4), (std::vector<UCHAR>{192, 168, 0, 1}));

  p = Parse({"/flash", "/asfip", "10.0.0.9", "/gateway", "10.0.0.1", "/subnet", "255.255.0.0", "/asf", "Off",
             "/dhcpv4", "on", "/biosvendor", "phoenix", "/biostype", "Legacy", "/mbvendor", "samsung"});
  EXPECT_EQ(p.status, 0);
  // Eight options, eight bits. The bits matter because "Off" and "Legacy" are stored as 0, the
  // same as a field never touched: only PgOptions tells that the option was given.
  EXPECT_EQ(p.adapter.PgOptions, 0x8u | 0x20 | 0x40 | 0x200 | 0x100 | 0x1000 | 0x2000 | 0x4000);
  EXPECT_EQ(p.adapter.Asfip[3], 9);
  EXPECT_EQ(p.adapter.Gatewayip[3], 1);
  EXPECT_EQ(p.adapter.Subnetip[1], 255);
  EXPECT_EQ(p.adapter.Asfon, 0);
  EXPECT_EQ(p.adapter.Dhcpipv4, 1);
  EXPECT_EQ(p.adapter.biosvendor, 1);
  EXPECT_EQ(p.adapter.biostype, 0);
  EXPECT_EQ(p.adapter.mbvendor, 4);

  // 999 does not fit into one byte of an address, so the parse ends with 3 and a message.
  p = Parse({"/flash", "/daship", "1.2.3.999"});
  EXPECT_EQ(p.status, 3);
  EXPECT_NE(p.out.find(" IP address error !\n"), std::string::npos);
}

TEST(ParseArg, DashMacTakesSixBytesAndAnOptionalHostName) {
  testsupport::TempDir dir;
  testsupport::ScopedWorkingDir cwd(dir.path());
  dir.Write("G7SPI.cfg", "HN_SUFFIX = OFF\n");
  Parsed p = Parse({"/flash", "/dashmac", "02", "11", "22", "33", "44", "55"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgOptions, 0x80u);
  EXPECT_EQ(std::vector<UCHAR>(p.adapter.Dashmac, p.adapter.Dashmac + 6),
            (std::vector<UCHAR>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(p.adapter.dashmac_hostname, 0);

  p = Parse({"/flash", "/dashmac", "0a", "bB", "22", "33", "44", "55", "/hn", "Station"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.Dashmac[0], 0x0A);
  EXPECT_EQ(p.adapter.Dashmac[1], 0xBB);
  EXPECT_EQ(p.adapter.dashmac_hostname, 1);
  EXPECT_STREQ(p.adapter.HostName, "Station");

  // Seven operands: the seventh is the next option.
  p = Parse({"/flash", "/dashmac", "00", "11", "22", "33", "44", "55", "/cert"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgOptions, 0x10080u);

  p = Parse({"/flash", "/dashmac", "00", "11", "22", "33", "44", "5"});
  EXPECT_EQ(p.status, 3);
  EXPECT_NE(p.out.find(" IP out of range !\n"), std::string::npos);
}

// The limit is 10 characters with the suffix on and 16 with it off. A missing file counts as ON,
// while a file without the HN_SUFFIX line counts as OFF; when the line appears twice, the first
// one decides. The lengths 10, 11, 16 and 17 sit right at these limits.
TEST(ParseArg, HostNameLengthFollowsTheSuffixOfTheConfigurationFile) {
  testsupport::TempDir dir;
  testsupport::ScopedWorkingDir cwd(dir.path());
  struct Case {
    const char* config;  // nullptr: no file
    std::string name;
    SHORT status;
    const char* message;
  };
  const Case cases[] = {
      {"HN_SUFFIX = ON\n", std::string(10, 'a'), 0, ""},
      {"HN_SUFFIX = ON\n", std::string(11, 'a'), 24, "Hostname can't exceed 10 characters with hostname suffix ON\n"},
      {nullptr, std::string(11, 'a'), 24, "Hostname can't exceed 10 characters with hostname suffix ON\n"},
      {"HN_SUFFIX = OFF\nHN_SUFFIX = ON\n", std::string(16, 'a'), 0, ""},
      {"HOSTNAME = x\n", std::string(17, 'a'), 24, "Hostname can't exceed 16 characters\n"},
      {"HN_SUFFIX = OFF\n", "", 24, "Hostname can't empty\n"},
  };
  // All cases share one folder, so a case without a file has to delete the one that the case
  // before it wrote.
  for (const Case& c : cases) {
    if (c.config) {
      dir.Write("G7SPI.cfg", c.config);
    } else {
      remove("G7SPI.cfg");
    }
    // The name can arrive by /hostname or by the /HN part of /dashmac; both must apply the same
    // limits and messages.
    const std::vector<std::string> lines[] = {
        {"/flash", "/hostname", c.name},
        {"/flash", "/dashmac", "00", "11", "22", "33", "44", "55", "/HN", c.name},
    };
    for (const std::vector<std::string>& args : lines) {
      Parsed p = Parse(args);
      EXPECT_EQ(p.status, c.status) << args[1] << " " << c.name;
      // For accepted names the expected message is empty and find succeeds at once, so this line
      // tests refusals only.
      EXPECT_NE(p.out.find(c.message), std::string::npos) << p.out;
      if (c.status == 0) {
        // A name of 16 characters may fill the field with no room for a NUL, so the length is
        // capped at 16 instead of reading on past it.
        EXPECT_EQ(std::string(p.adapter.HostName, strnlen(p.adapter.HostName, 16)), c.name);
      }
    }
  }
}

// The 32 digits are read as 16 pairs and stored in reverse: the first pair, 00, lands in UUID[15]
// and the last, ff, in UUID[0].
TEST(ParseArg, UuidPairsAreStoredLastByteFirst) {
  Parsed p = Parse({"/uuid", "00112233445566778899aabbccddeeff"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteUUID);
  EXPECT_EQ(p.adapter.UUID[0], 0xFF);
  EXPECT_EQ(p.adapter.UUID[1], 0xEE);
  EXPECT_EQ(p.adapter.UUID[15], 0x00);
}

TEST(Str2NodeId, ConvertsPairsAsFarAsTheirHexDigitsGo) {
  UCHAR id[6] = {};
  EXPECT_FALSE(Str2NodeId("0211223344", id));
  EXPECT_FALSE(Str2NodeId("0211223344556", id));
  ASSERT_TRUE(Str2NodeId("021G22Z3-1zz", id));
  const UCHAR expected[6] = {0x02, 0x01, 0x22, 0x00, 0xFF, 0x00};
  EXPECT_EQ(memcmp(id, expected, 6), 0);
}

TEST(ParseArg, BarMacReadsTheNodeIdFromInput) {
  Parsed p = Parse({"/barmac"}, "  021122aabbcc\n");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteNODEID);
  const UCHAR id[6] = {0x02, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(memcmp(p.adapter.NodeID, id, 6), 0);
  EXPECT_EQ(p.out.rfind("\n Please Enter Mac Address:", 0), 0u);

  EXPECT_EQ(Parse({"/barmac"}, "0011\n").status, 3);
  EXPECT_EQ(Parse({"/barmac"}, "").status, 3);
}

// The node-ID files themselves are read (and tested) with the other node-ID
// files; here only that a good one chooses the node-ID write.
TEST(ParseArg, NodeIdFileOptionsChooseTheNodeIdWrite) {
  testsupport::TempDir dir;
  Parsed p = Parse({"/fmac", "1", dir.Write("id.txt", "021122334455\n")});
  EXPECT_EQ(p.status, 0);
  const UCHAR id[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(memcmp(p.adapter.NodeID, id, 6), 0);
  EXPECT_EQ(p.adapter.PgAction, ActionWriteNODEID);
}

}  // namespace
