// The identity of a --pool run: reserved at the start, used, given back or
// left reserved by the write flow, and given back at the end when no flow
// took it.
#include "identity/ledger_source.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/hex_text.h"
#include "core/status.h"
#include "hw/chip_models.h"
#include "identity/identity_advance.h"
#include "platform/platform.h"

namespace {


struct LedgerRun {
  LedgerOptions options;
  LedgerConnection* ledger = nullptr;
  std::string station;
  LedgerReservation reservation;
  bool reserved = false;  // this run holds an identity
  bool taken = false;     // a flow has it on its way to the board
  std::chrono::steady_clock::time_point renewed;  // the lease's last renewal
  bool lost = false;  // released while the board was being written
};

LedgerRun g_run;

// The writes that take their identity from the ledger: the EEPROM write,
// the eFuse write from a configuration file and the flash write (/wr).
bool IsLedgerWrite(PMP_ADAPTER Adapter) {
  if (Adapter->PgMode & PG_MODE_FLASH) return Adapter->FlashAction == ActionWriteFlash;
  if (Adapter->PgAction != ActionWriteEEPROM) return false;
  return !(Adapter->PgMode & PG_MODE_EFUSE) || !Adapter->ReadCfgFromEEPROM;
}

// What a write that takes its identity from the ledger may not be asked.
bool RequestFitsLedger(PMP_ADAPTER Adapter) {
  if ((Adapter->PgMode & PG_MODE_FLASH) && (Adapter->PgMode & PG_MODE_EFUSE)) {
    PlatPrintf("\n Error: --pool gives one write its identity; this run writes the flash and then the eFuse.\n");
    return false;
  }
  if (!IsLedgerWrite(Adapter)) {
    PlatPrintf("\n Error: --pool gives a board its identity in a write from a configuration file (/w, or /wr"
               " of the flash); this run writes none.\n");
    return false;
  }
  if (Adapter->KeepCurMacAddr || Adapter->KeepCurSn || Adapter->UseNicMacAddr || Adapter->ForceWrEfuseSn ||
      Adapter->nodashmac) {
    PlatPrintf("\n Error: --pool gives the board a new identity; /manchg, /snnchg, /nicmac, /efwsn and"
               " /nodashmac keep the board's own.\n");
    return false;
  }
  return true;
}

// The statuses the mode's write ends with when its configuration file cannot
// be opened, and when the file's range is used up: a ledger that cannot
// give an identity ends the run the same way. The flash write, whose file
// has no ENDID, ends as the eFuse write does (its files not opened: 5).
bool FileStatusesOfEfuse(PMP_ADAPTER Adapter) { return (Adapter->PgMode & (PG_MODE_EFUSE | PG_MODE_FLASH)) != 0; }
SHORT NoConfigStatus(PMP_ADAPTER Adapter) {
  return FileStatusesOfEfuse(Adapter) ? STATUS_FILE_NOT_OPENED : STATUS_NO_EEPROM;
}
SHORT PoolEndStatus(PMP_ADAPTER Adapter, LedgerStatus status) {
  if (FileStatusesOfEfuse(Adapter) || status == LEDGER_RANGE_USED_UP) return STATUS_BAD_OPERAND;
  return STATUS_NO_EEPROM;
}

std::string SnText(const LEDGER_IDENTITY& id) {
  return id.HasSn ? HexPairs(id.Sn, sizeof id.Sn, ' ') : "none";
}

// "VXF3, device D02F rev 09": the model as identification named it.
std::string ModelText(PMP_ADAPTER Adapter) {
  const ModelRow* row = FindModelRow(Adapter->GigChipType);
  std::string name = row && row->message ? row->message : "";
  const char kPrefix[] = "\n This is ";
  if (name.rfind(kPrefix, 0) == 0) name = name.substr(sizeof kPrefix - 1);
  if (name.empty()) name = "model " + std::to_string(static_cast<int>(Adapter->GigChipType));
  char ids[40];
  snprintf(ids, sizeof ids, ", device %04X rev %02X", Adapter->DeviceID, Adapter->RevisionID);
  return name + ids;
}

std::string PciLocation(PMP_ADAPTER Adapter) {
  char text[16];
  snprintf(text, sizeof text, "%02X:%02X.%X", Adapter->bus, Adapter->dev, Adapter->fun);
  return text;
}

bool GiveBack(const char* why) {
  const std::string mac = LedgerMacText(g_run.reservation.identity.NodeId);
  if (LedgerReleaseOwn(g_run.ledger, g_run.reservation, g_run.station) == LEDGER_OK) {
    PlatPrintf("\n Ledger: %s is back in pool %s (%s); the next board gets it.\n", mac.c_str(),
               g_run.reservation.pool.c_str(), why);
  } else {
    PlatPrintf("\n Ledger: %s could not be given back to pool %s: it stays reserved, and --ledger-stale lists it"
               " once its lease has lapsed.\n",
               mac.c_str(), g_run.reservation.pool.c_str());
    g_run.reserved = false;
    return false;
  }
  g_run.reserved = false;
  return true;
}

}  // namespace

void LedgerRunConfigure(const LedgerOptions& options) {
  LedgerEndRun();
  g_run.options = options;
}

SHORT LedgerBeginRun(PMP_ADAPTER Adapter) {
  const LedgerOptions& o = g_run.options;
  if (!o.given) return STATUS_OK;
  if (o.pool.empty()) {
    PlatPrintf("\n Error: --ledger names the ledger and --pool the pool a write takes its identity from;"
               " without --pool the run would use the configuration file.\n");
    return STATUS_FAILED;
  }
  if (!RequestFitsLedger(Adapter)) return STATUS_FAILED;
  LedgerStatus status = LedgerConnect(o.conninfo, true, &g_run.ledger);
  if (status == LEDGER_NOT_BUILT) return STATUS_FAILED;
  if (status != LEDGER_OK) return NoConfigStatus(Adapter);
  g_run.station = LedgerStationName();
  status = LedgerReserve(g_run.ledger, o.pool, g_run.station, &g_run.reservation, o.leaseSeconds);
  // The pool ends where the file it was made from ends: as that file would.
  if (status == LEDGER_EXHAUSTED) {
    ReportEndIdPassed();
    PlatPrintf("\n Ledger: pool %s has no free identity left.\n", o.pool.c_str());
  } else if (status == LEDGER_RANGE_USED_UP) {
    PlatPrintf("\n Error: the NODEID range is used up: pool %s ends at the end of its block;", o.pool.c_str());
    PlatPrintf(" no identity is left to hand out.\n");
    PlatPrintf(" The board was not programmed.\n");
  }
  if (status != LEDGER_OK) {
    LedgerEndRun();
    if (status == LEDGER_EXHAUSTED || status == LEDGER_RANGE_USED_UP) return PoolEndStatus(Adapter, status);
    return NoConfigStatus(Adapter);
  }
  g_run.reserved = true;
  g_run.renewed = std::chrono::steady_clock::now();
  PlatPrintf("\n Ledger: NODEID %s, SN %s reserved from pool %s by %s.\n",
             LedgerMacText(g_run.reservation.identity.NodeId).c_str(), SnText(g_run.reservation.identity).c_str(),
             o.pool.c_str(), g_run.station.c_str());
  return STATUS_OK;
}

const LEDGER_IDENTITY* LedgerRunTakeIdentity(void) {
  if (!g_run.reserved) return nullptr;
  g_run.taken = true;
  return &g_run.reservation.identity;
}

bool LedgerRunHasIdentity(void) { return g_run.reserved; }

SHORT LedgerRunUsed(PMP_ADAPTER Adapter) {
  if (!g_run.reserved) return STATUS_OK;
  const std::string mac = LedgerMacText(g_run.reservation.identity.NodeId);
  g_run.reserved = false;
  if (g_run.lost) {
    PlatPrintf("\n Ledger: the board holds %s, which the ledger gave up while it was written: check this board"
               " and the one that took it.\n",
               mac.c_str());
    return STATUS_FAILED;
  }
  if (LedgerMarkUsed(g_run.ledger, g_run.reservation, g_run.station, PciLocation(Adapter), ModelText(Adapter)) !=
      LEDGER_OK) {
    PlatPrintf("\n Ledger: the board holds %s, which the ledger could not record as used; it stays reserved,"
               " so no other board gets it. Do not release it.\n",
               mac.c_str());
    return STATUS_FAILED;
  }
  PlatPrintf("\n Ledger: %s recorded as used in pool %s.\n", mac.c_str(), g_run.reservation.pool.c_str());
  return STATUS_OK;
}

bool LedgerRunReturned(void) {
  return !g_run.reserved || GiveBack("the board does not hold it");
}

bool LedgerRunConfirm(void) {
  if (!g_run.reserved) return true;
  LedgerStatus status = LedgerRenewLease(g_run.ledger, g_run.reservation);
  if (status == LEDGER_OK) {
    g_run.renewed = std::chrono::steady_clock::now();
    return true;
  }
  // Another station may hold it now: this run gives back nothing and
  // records nothing of it.
  if (status == LEDGER_LOST) g_run.reserved = false;
  PlatPrintf("\n Ledger: the board is not written: %s.\n",
             status == LEDGER_LOST ? "its identity is another's now"
                                   : "the ledger cannot confirm that its identity is still this station's");
  return false;
}

void LedgerRunRenew(void) {
  if (!g_run.reserved) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - g_run.renewed < std::chrono::seconds(g_run.reservation.leaseSeconds / 4)) return;
  LedgerStatus status = LedgerRenewLease(g_run.ledger, g_run.reservation);
  if (status == LEDGER_OK) {
    g_run.renewed = now;
    return;
  }
  const std::string mac = LedgerMacText(g_run.reservation.identity.NodeId);
  if (status == LEDGER_LOST) {
    // Released while this board was being written: two boards may get it.
    g_run.lost = true;
    PlatPrintf("\n Ledger: %s was released while this board was being written; the write goes on. Check this"
               " board and the one that took it: only one may keep it.\n",
               mac.c_str());
    return;
  }
  PlatPrintf("\n Ledger: the lease of %s could not be renewed; the write goes on.\n", mac.c_str());
}

void LedgerRunSkipped(void) {
  if (!g_run.reserved) return;
  PlatPrintf("\n Ledger: %s stays reserved: check the board before releasing it (--ledger-release).\n",
             LedgerMacText(g_run.reservation.identity.NodeId).c_str());
  g_run.reserved = false;
}

std::string LedgerRunPoolName(void) { return g_run.options.pool; }

bool LedgerRunFreeCount(unsigned long long* free) {
  if (!g_run.ledger || g_run.options.pool.empty()) return false;
  std::vector<LedgerPoolCount> pools;
  if (LedgerPoolCounts(g_run.ledger, &pools) != LEDGER_OK) return false;
  for (const LedgerPoolCount& pool : pools) {
    if (pool.name != g_run.options.pool) continue;
    *free = static_cast<unsigned long long>(pool.free);
    return true;
  }
  return false;
}

bool LedgerRunMacUsed(const UCHAR* mac) {
  bool used = false;
  return g_run.ledger && LedgerMacUsed(g_run.ledger, mac, &used) == LEDGER_OK && used;
}

void LedgerEndRun(void) {
  if (g_run.reserved) {
    if (g_run.taken) {
      // A flow took it and did not say how the write went.
      LedgerRunSkipped();
    } else {
      GiveBack("no board took it");
    }
  }
  LedgerClose(g_run.ledger);
  g_run = LedgerRun{};
}
