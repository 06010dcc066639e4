// Identities from a configuration file: what each way a write ends leaves
// in the file and its backup, and a give-back that comes too late.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eeprom/config_reader.h"
#include "identity/identity.h"
#include "platform/file_lock.h"
#include "support/identity_outcomes.h"
#include "support/temp_dir.h"

namespace {

using testsupport::EndWrite;
using testsupport::kWriteEnds;
using testsupport::TempDir;
using testsupport::WriteEnd;

const char kCfg[] = "; line 3\nNODEID = 02 C0 DE 30 00 FF\nSN = 46 33 2D 30 00 00 00 09 ; label\nENDID = 02 C0 DE 30 FF FF\n";
const char kNext[] = "; line 3\nNODEID = 02 C0 DE 30 01 00\nSN = 46 33 2D 30 00 00 00 0A ; label\nENDID = 02 C0 DE 30 FF FF\n";

// A station's write on F3.cfg, with its identity lines noted as the
// readers note them.
class FileSource : public testing::Test {
 protected:
  void SetUp() override {
    cfg = dir.Write("F3.cfg", kCfg);
    backup = dir.Path("F3.bak");
    Note("NODEID", 6, &a->CfgNodeIdLine);
    Note("SN", 8, &a->CfgSnLine);
  }
  void Note(const std::string& keyword, unsigned n, CFG_ID_LINE* where) {
    std::string text = kCfg;
    size_t line = text.find("\n" + keyword) + 1;
    std::string copy = text.substr(line, text.find('\n', line) - line);
    ConfigLineFile in = {};
    in.start = static_cast<long>(line);
    snprintf(in.text, sizeof in.text, "%s", copy.c_str());
    char* values = &in.text[copy.find('=') + 1];
    UCHAR bytes[8];
    ReadIdentityValues(&values, in, bytes, n, where);
  }
  void Reserve(bool keepFile = false) {
    ASSERT_TRUE(IdentityBegin(a.get(), IDENTITY_REQUEST{cfg.c_str(), backup.c_str(), true, keepFile, false, false}));
    ASSERT_EQ(IdentityReserve(a.get()), IDENTITY_RESERVED);
  }
  // Whether another station could take the file's lock now.
  bool Free() {
    FILE_LOCK other = {};
    std::string why;
    bool taken = LockFileExclusive(cfg.c_str(), 0, &other, &why, nullptr) == FILE_LOCK_TAKEN;
    UnlockFile(&other);
    return taken;
  }

  TempDir dir;
  std::string cfg, backup;
  std::unique_ptr<MP_ADAPTER> a = std::make_unique<MP_ADAPTER>();
};

TEST_F(FileSource, EachWayAWriteEndsLeavesTheFileAsTheRuleSays) {
  for (const auto& c : kWriteEnds) {
    SCOPED_TRACE(c.name);
    dir.Write("F3.cfg", kCfg);
    std::remove(backup.c_str());
    Reserve();
    EXPECT_FALSE(Free()) << "the file is this station's from its read";
    testing::internal::CaptureStdout();
    EndWrite(a.get(), c.end);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a->Identity.State, c.state);
    const bool advanced = c.end == WriteEnd::FailedAfterAWrite || c.end == WriteEnd::Verified;
    EXPECT_EQ(dir.Read("F3.cfg"), advanced ? kNext : kCfg);
    // Put back from what this run wrote, not from the backup.
    EXPECT_EQ(dir.Read("F3.bak"), c.end == WriteEnd::StoppedBeforeCommit ? "" : kCfg);
    const bool putBack = c.end == WriteEnd::FailedAfterCommitNothingWritten;
    EXPECT_EQ(out.find("NODEID 02 C0 DE 30 00 FF never reached the board: " + cfg + " names it again") !=
                  std::string::npos,
              putBack)
        << out;
    EXPECT_TRUE(Free());
    EXPECT_EQ(a->Identity.Source, IDENTITY_SOURCE_FILE);
    EXPECT_EQ(a->Identity.Given.NodeId[5], 0xFF);
    EXPECT_EQ(a->Identity.Given.Sn[7], 0x09);
    EXPECT_EQ(a->Identity.LeftInBlock, 0xFFFFFFul - 0x3000FF - 1);
  }
}

// The operator keeps the file (/cfgnochg): whatever the end, it stays as it
// is, and no other station waits for it.
TEST_F(FileSource, AKeptFileStaysAsItIsWhateverTheEnd) {
  for (const auto& c : kWriteEnds) {
    SCOPED_TRACE(c.name);
    Reserve(true);
    EXPECT_TRUE(Free());
    testing::internal::CaptureStdout();
    EndWrite(a.get(), c.end);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(a->Identity.State, c.state);
    EXPECT_EQ(dir.Read("F3.cfg"), kCfg);
    EXPECT_EQ(dir.Read("F3.bak"), "");
  }
}

// Once another station has read the next identity and moved the file on,
// putting it back would hand that one out twice: this one is skipped.
TEST_F(FileSource, AGiveBackAfterAnotherStationMovedOnSkipsTheIdentity) {
  Reserve();
  ASSERT_TRUE(IdentityCommit(a.get()));
  const std::string other = "; line 3\nNODEID = 02 C0 DE 30 01 01\n";
  dir.Write("F3.cfg", other);
  testing::internal::CaptureStdout();
  IdentityReturned(a.get());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(a->Identity.State, IDENTITY_STATE_SKIPPED);
  EXPECT_EQ(dir.Read("F3.cfg"), other);
  EXPECT_NE(out.find("NODEID 02 C0 DE 30 00 FF is skipped: " + cfg + " could not be given it back"),
            std::string::npos)
      << out;
  IdentityEnd(a.get());
  EXPECT_TRUE(Free());
}

}  // namespace
