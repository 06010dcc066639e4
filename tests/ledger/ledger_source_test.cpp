// Identities from the ledger through the same interface as the files: what
// each way a write ends leaves in the pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "identity/identity.h"
#include "identity/ledger_source.h"
#include "ledger/ledger_server.h"
#include "support/identity_outcomes.h"

namespace {

using ledgertest::LedgerTest;
using testsupport::EndWrite;
using testsupport::kWriteEnds;

class LedgerSource : public LedgerTest {};

TEST_F(LedgerSource, EachWayAWriteEndsLeavesThePoolAsTheRuleSays) {
  const char* kRows[] = {"free", "free", "reserved", "used"};  // in the order of kWriteEnds
  int k = 0;
  for (const auto& c : kWriteEnds) {
    SCOPED_TRACE(c.name);
    const std::string pool = "P" + std::to_string(k);
    // A MAC address or serial number belongs to one pool only.
    const std::string n = std::to_string(k);
    MakePool(pool, "NODEID = 02 C0 DE 3" + n + " 00 01\nENDID = 02 C0 DE 3" + n + " 00 04\nSN = 46 33 2D 3" + n +
                       " 00 00 00 01\n");
    LedgerOptions options;
    options.given = true;
    options.conninfo = Url();
    options.pool = pool;
    LedgerRunConfigure(options);
    auto a = std::make_unique<MP_ADAPTER>();
    a->PgAction = ActionWriteEEPROM;  // the EEPROM write takes it as the others do
    testing::internal::CaptureStdout();
    ASSERT_EQ(LedgerBeginRun(a.get()), 0);
    ASSERT_TRUE(IdentityBegin(a.get(), CfgFileIdentityRequest(a.get())));
    EXPECT_TRUE(a->GivenIdentity.Active);
    ASSERT_EQ(IdentityReserve(a.get()), IDENTITY_RESERVED);
    EndWrite(a.get(), c.end);
    LedgerEndRun();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a->Identity.State, c.state) << out;
    EXPECT_EQ(a->Identity.Source, IDENTITY_SOURCE_LEDGER);
    EXPECT_EQ(a->Identity.Given.NodeId[5], 0x01);
    EXPECT_EQ(Sql("SELECT state FROM ethburn.identities WHERE pool = '" + pool + "' AND seq = 1"),
              std::vector<std::string>{kRows[k]})
        << out;
    ++k;
  }
}

}  // namespace
