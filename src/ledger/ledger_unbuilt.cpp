// The ledger in a build without libpq: every operation says so.
#include "ledger/ledger.h"
#include "ledger/ledger_secret.h"
#include "platform/platform.h"

namespace {

// Prints the one message that the operations below share and hands back its status, so a caller
// can return the call's result directly.
LedgerStatus NotBuilt() {
  PlatPrintf("\n Error: the identity ledger is not built into this program (it was built without libpq).\n");
  return LEDGER_NOT_BUILT;
}

}  // namespace

// Lets a caller find out beforehand, without triggering the message.
bool LedgerBuilt(void) { return false; }
bool LedgerConninfoHasPassword(const char*) { return false; }
// No connection is ever made in this build, so there is no server message to scrub and the text
// passes through unchanged.
std::string LedgerScrub(const std::string& text, const std::string&) { return text; }

LedgerStatus LedgerConnect(const std::string&, bool, LedgerConnection** out) {
  *out = nullptr;
  return NotBuilt();
}
void LedgerClose(LedgerConnection*) {}
LedgerStatus LedgerInitSchema(LedgerConnection*) { return NotBuilt(); }
LedgerStatus LedgerAddPool(LedgerConnection*, const std::string&, const std::string&,
                           const std::vector<LEDGER_IDENTITY>&, bool) {
  return NotBuilt();
}
LedgerStatus LedgerReserve(LedgerConnection*, const std::string&, const std::string&, LedgerReservation*, int) {
  return NotBuilt();
}
LedgerStatus LedgerRenewLease(LedgerConnection*, const LedgerReservation&) { return NotBuilt(); }
LedgerStatus LedgerMarkUsed(LedgerConnection*, const LedgerReservation&, const std::string&, const std::string&,
                            const std::string&) {
  return NotBuilt();
}
LedgerStatus LedgerReleaseOwn(LedgerConnection*, const LedgerReservation&, const std::string&) { return NotBuilt(); }
LedgerStatus LedgerListStale(LedgerConnection*, std::vector<std::string>*) { return NotBuilt(); }
LedgerStatus LedgerReleaseStale(LedgerConnection*, const UCHAR*, std::string*) { return NotBuilt(); }
LedgerStatus LedgerMacUsed(LedgerConnection*, const UCHAR*, bool*) { return NotBuilt(); }
LedgerStatus LedgerPoolCounts(LedgerConnection*, std::vector<LedgerPoolCount>*) { return NotBuilt(); }
