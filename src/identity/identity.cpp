// The one interface of identities over its two sources.
#include "identity/identity.h"

#include <cstring>

#include "core/hex_text.h"
#include "core/status_texts.h"
#include "platform/platform.h"

#include "identity/cfg_file_source.h"
#include "identity/identity_advance.h"
#include "identity/identity_lock.h"
#include "identity/ledger_source.h"

namespace {

bool FromLedger(PMP_ADAPTER Adapter) { return Adapter->Identity.Source == IDENTITY_SOURCE_LEDGER; }

void NoteRecord(IDENTITY_RECORD& record, const UCHAR* nodeId, const UCHAR* sn) {
  NoteRunIdentity(&record.Given, nodeId, sn);
  if (nodeId) {
    record.LeftInBlock = NodeIdsLeftInBlock(nodeId);
    if (record.LeftInBlock) --record.LeftInBlock;
  }
}

bool Open(const IDENTITY_RECORD& record) {
  return record.State == IDENTITY_STATE_RESERVED || record.State == IDENTITY_STATE_COMMITTED;
}

}  // namespace

BOOLEAN IdentityBegin(PMP_ADAPTER Adapter, const IDENTITY_REQUEST& request) {
  IDENTITY_RECORD& record = Adapter->Identity;
  record = IDENTITY_RECORD{};
  Adapter->CfgAdvance = CFG_ADVANCE{};
  Adapter->GivenIdentity = GIVEN_IDENTITY{};
  if (const LEDGER_IDENTITY* id = LedgerRunTakeIdentity()) {
    record.Source = IDENTITY_SOURCE_LEDGER;
    record.State = IDENTITY_STATE_RESERVED;
    NoteRecord(record, id->NodeId, id->HasSn ? id->Sn : nullptr);
    Adapter->GivenIdentity = GIVEN_IDENTITY{1, *id};
    return 1;
  }
  record.Source = IDENTITY_SOURCE_FILE;
  record.File = request.file;
  record.Backup = request.backup;
  record.KeepFile = request.keepFile || !request.advances;
  record.KeepNodeId = request.keepNodeId;
  record.KeepSn = request.keepSn;
  // The file is this station's from the read of its identity until it names
  // the next one: another station sharing it waits, then reads that one.
  if (record.KeepFile) return 1;
  if (!CfgFileHasOneName(request.file)) return 0;
  if (!LockIdentityFile(Adapter, request.file)) {
    Adapter->FailureCause = CAUSE_CFG_HELD;
    return 0;
  }
  record.Locked = 1;
  return 1;
}

IDENTITY_REQUEST CfgFileIdentityRequest(PMP_ADAPTER Adapter) {
  return IDENTITY_REQUEST{Adapter->CfgFileName,      Adapter->BackupCfgFileName, true,
                          Adapter->KeepCurCfgFile != 0, Adapter->KeepCurMacAddr != 0, Adapter->KeepCurSn != 0};
}

namespace {

// The ledger's reservation, checked right before the board is touched: one
// that went elsewhere is not this run's any more.
SHORT ConfirmLedgerIdentity(PMP_ADAPTER Adapter) {
  if (LedgerRunConfirm()) return IDENTITY_RESERVED;
  if (!LedgerRunHasIdentity()) Adapter->Identity.State = IDENTITY_STATE_NONE;
  return IDENTITY_FILE_ERROR;
}

}  // namespace

SHORT IdentityReserve(PMP_ADAPTER Adapter) {
  IDENTITY_RECORD& record = Adapter->Identity;
  if (FromLedger(Adapter)) return ConfirmLedgerIdentity(Adapter);
  SHORT advance = PrepareCfgAdvance(Adapter);
  if (advance == CFG_ADVANCE_RANGE_USED_UP) {
    Adapter->FailureCause = CAUSE_RANGE_USED_UP;
    return IDENTITY_USED_UP;
  }
  if (advance != CFG_ADVANCE_OK) {
    Adapter->FailureCause = CAUSE_CFG_NOT_ADVANCED;
    return IDENTITY_FILE_ERROR;
  }
  const CFG_ID_LINE& node = Adapter->CfgNodeIdLine;
  const CFG_ID_LINE& sn = Adapter->CfgSnLine;
  NoteRecord(record, node.Found && !record.KeepNodeId ? node.Value : nullptr,
             sn.Found && sn.Count >= 8 && !record.KeepSn ? sn.Value : nullptr);
  record.State = IDENTITY_STATE_RESERVED;
  return IDENTITY_RESERVED;
}

BOOLEAN IdentityCommit(PMP_ADAPTER Adapter) {
  IDENTITY_RECORD& record = Adapter->Identity;
  if (record.State == IDENTITY_STATE_COMMITTED) return 1;
  if (!FromLedger(Adapter) && !CommitCfgAdvance(Adapter)) {
    Adapter->FailureCause = CAUSE_CFG_NOT_ADVANCED;
    return 0;
  }
  if (FromLedger(Adapter) && ConfirmLedgerIdentity(Adapter) != IDENTITY_RESERVED) return 0;
  if (record.State == IDENTITY_STATE_RESERVED || FromLedger(Adapter)) record.State = IDENTITY_STATE_COMMITTED;
  return 1;
}

bool IdentityCommitted(PMP_ADAPTER Adapter) { return Adapter->Identity.State == IDENTITY_STATE_COMMITTED; }

SHORT IdentityUsed(PMP_ADAPTER Adapter) {
  IDENTITY_RECORD& record = Adapter->Identity;
  if (FromLedger(Adapter)) {
    if (!Open(record)) return 0;
    record.State = IDENTITY_STATE_USED;
    return LedgerRunUsed(Adapter);
  }
  // A write that put no identity on the board before it was done commits
  // the advance here.
  if (!CommitCfgAdvance(Adapter)) {
    Adapter->FailureCause = CAUSE_CFG_NOT_ADVANCED;
    return 1;
  }
  if (Open(record)) record.State = IDENTITY_STATE_USED;
  return 0;
}

void IdentityReturned(PMP_ADAPTER Adapter) {
  IDENTITY_RECORD& record = Adapter->Identity;
  if (!Open(record)) return;
  if (FromLedger(Adapter)) {
    if (!LedgerRunReturned()) {
      record.State = IDENTITY_STATE_SKIPPED;
      return;
    }
  } else if (record.State == IDENTITY_STATE_COMMITTED) {
    if (!RestoreCfgAdvance(Adapter)) {
      record.State = IDENTITY_STATE_SKIPPED;
      return;
    }
  } else {
    AbandonCfgAdvance(Adapter);
  }
  record.State = IDENTITY_STATE_RETURNED;
}

void IdentitySkipped(PMP_ADAPTER Adapter) {
  IDENTITY_RECORD& record = Adapter->Identity;
  if (!Open(record)) return;
  if (FromLedger(Adapter)) {
    LedgerRunSkipped();
  } else if (record.State == IDENTITY_STATE_RESERVED) {
    // In doubt before the commit point: the file moves on all the same.
    CommitCfgAdvance(Adapter);
  }
  record.State = IDENTITY_STATE_SKIPPED;
}

void IdentityRenew(PMP_ADAPTER Adapter) {
  if (FromLedger(Adapter) && Adapter->Identity.State == IDENTITY_STATE_COMMITTED) LedgerRunRenew();
}

void IdentityEnd(PMP_ADAPTER Adapter) {
  IDENTITY_RECORD& record = Adapter->Identity;
  if (record.State == IDENTITY_STATE_RESERVED) IdentityReturned(Adapter);
  if (record.State == IDENTITY_STATE_COMMITTED) IdentitySkipped(Adapter);
  AbandonCfgAdvance(Adapter);
  UnlockIdentityFile(Adapter);
  record.Locked = 0;
}

void NoteRunIdentity(RUN_IDENTITY* identity, const UCHAR* nodeId, const UCHAR* sn) {
  if (nodeId) {
    memcpy(identity->NodeId, nodeId, sizeof identity->NodeId);
    identity->HasNodeId = 1;
  }
  if (sn) {
    memcpy(identity->Sn, sn, sizeof identity->Sn);
    identity->HasSn = 1;
  }
}

const char* IdentityOutcomeWord(const IDENTITY_RECORD& record) {
  switch (record.State) {
    case IDENTITY_STATE_USED: return "used";
    case IDENTITY_STATE_RETURNED: return "returned";
    case IDENTITY_STATE_SKIPPED: return "skipped";
    default: return nullptr;
  }
}

std::string IdentitySourceText(PMP_ADAPTER Adapter) {
  const IDENTITY_RECORD& record = Adapter->Identity;
  if (FromLedger(Adapter)) return "ledger:" + LedgerRunPoolName();
  return record.File ? record.File : "";
}

bool IdentitiesLeft(PMP_ADAPTER Adapter, unsigned long long* left) {
  const IDENTITY_RECORD& record = Adapter->Identity;
  if (FromLedger(Adapter)) return LedgerRunFreeCount(left);
  if (record.Source != IDENTITY_SOURCE_FILE || !record.Given.HasNodeId || record.KeepFile) return false;
  unsigned long long n = record.LeftInBlock;
  if (Adapter->CfgEndIdFound) {
    unsigned long long end = NodeIdValue(Adapter->CfgEndId);
    unsigned long long id = NodeIdValue(record.Given.NodeId);
    unsigned long long toEnd = end > id ? end - id : 0;
    if (toEnd < n) n = toEnd;
  }
  if (record.Given.HasSn) {
    unsigned long long serials = SerialsLeftAfter(record.Given.Sn, static_cast<SerialCounter>(Adapter->SnCounter));
    if (serials < n) n = serials;
  }
  // The identity the file names again is left as well.
  if (record.State == IDENTITY_STATE_RETURNED) ++n;
  *left = n;
  return true;
}

BOOLEAN NoteRework(PMP_ADAPTER Adapter, const UCHAR* held) {
  Adapter->Rework = 1;
  memcpy(Adapter->ReworkNodeId, held, sizeof Adapter->ReworkNodeId);
  if (!Adapter->FreshOnly) return 1;
  PlatPrintf("\n Error: the board already carries %s, an identity of this line: --fresh-only refuses it;"
             " nothing was written to it.\n",
             HexPairs(held, 6, ':').c_str());
  return 0;
}

BOOLEAN NoteReworkIfOfLine(PMP_ADAPTER Adapter, const UCHAR* held, const UCHAR* next) {
  const bool sameBlock = memcmp(held, next, 3) == 0 && NodeIdValue(held) < NodeIdValue(next);
  if (sameBlock || LedgerRunMacUsed(held)) return NoteRework(Adapter, held);
  return 1;
}
