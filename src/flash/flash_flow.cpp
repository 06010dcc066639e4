// The flash flow's frame: trace log off, take-over, identification, the
// action, hand-back and the management firmware's system state.
#include "flash/flash_flow.h"

#include "core/status.h"
#include "flash/flash_actions.h"
#include "flash/flash_config_file.h"
#include "flash/flash_config_table.h"
#include "hw/flash_sectors.h"
#include "hw/flash_trace.h"
#include "hw/mgmt_cpu.h"
#include "hw/settings_journal.h"
#include "identity/identity.h"
#include "platform/platform.h"

namespace {

const int kTraceOff = -1;

// --verify: the write or update compared with its image as /verify does.
SHORT ThenVerify(PMP_ADAPTER Adapter, SHORT status) {
  if (status != STATUS_OK || !Adapter->FlashVerifyAfterWrite) return status;
  status = FlashActionVerify(Adapter);
  Adapter->FlashVerified = status == STATUS_OK;
  return status;
}

SHORT RunAction(PMP_ADAPTER Adapter) {
  switch (Adapter->FlashAction) {
    case ActionWriteFlash: return ThenVerify(Adapter, FlashActionWrite(Adapter));
    case ActionDumpFlash: return FlashActionDump(Adapter);
    case ActionReadFlashSector: return FlashActionReadSector(Adapter);
    case ActionUpdateFlashFirmware: return ThenVerify(Adapter, FlashActionUpdateFirmware(Adapter));
    case ActionEraseFlashSector: return FlashActionEraseSector(Adapter);
    case ActionFlashVerify: return FlashActionVerify(Adapter);
    case ActionOutputSCD: return FlashActionOutputScd(Adapter);
    case ActionFlashInfo: return FlashActionInfo(Adapter);
    case ActionSetDASHFunction: return FlashActionSetDash(Adapter);
    case ActionChangeKey: return FlashActionChangeKey(Adapter);
    default: return STATUS_OK;  // nothing to do
  }
}

// The frame around the action.
SHORT RunFlashFrame(PMP_ADAPTER Adapter) {
  EnableFlashConfiguration(Adapter);
  InitFlashTable();

  UCHAR id[4];
  ULONG idLength = sizeof id;
  // A part of a known maker whose device is not in the list has no known
  // size: every action would guess where the part ends (an image written
  // around it, a dump of nothing), so none runs.
  if (GetFlashInfo(Adapter, id, &idLength) == STATUS_WORD_FAILURE || Adapter->SectorSize == 0) {
    if (Adapter->SectorSize == 0) PlatPrintf(" The size of this flash part is not known.\n");
    PlatPrintf("\n PG Flash is Failed!!!");
    return FlashHandBack(Adapter, STATUS_FLASH_PROGRAM);
  }

  // A settings sector whose rewrite a cut left half-done is restored
  // before this run reads or writes anything of it.
  if (!FlashRecoverSettingsSector(Adapter)) return FlashHandBack(Adapter, STATUS_FLASH_SETTINGS);

  SHORT status = RunAction(Adapter);
  if (status != STATUS_OK) return status;
  FlashNoteBoardAfter(Adapter);
  DisableFlashConfiguration(Adapter);
  WriteOOBSystemState(Adapter);
  dbgflashclose();
  return STATUS_OK;
}

}  // namespace

bool FlashActionVerifiesAfterWrite(PMP_ADAPTER Adapter) {
  return (Adapter->PgMode & PG_MODE_FLASH) &&
         (Adapter->FlashAction == ActionWriteFlash || Adapter->FlashAction == ActionUpdateFlashFirmware);
}

SHORT PgFlash(PMP_ADAPTER Adapter) {
  Adapter->FlashVerified = 0;
  DBGLEVELFLASH = kTraceOff;
  dbgflashopen(dbgflashfilename);
  PlatPrintf("\n Program Flash \n");
  const bool write = Adapter->FlashAction == ActionWriteFlash;
  if (write) {
    Adapter->IdentityFile = FlashCfgName(Adapter);
    // /wr gives the board the file's node ID (or the ledger's); /NODASHMAC
    // keeps the board's own and the file as it is. Nothing of the board is
    // touched before the file is this station's.
    const IDENTITY_REQUEST request = {FlashCfgName(Adapter), nullptr, !Adapter->nodashmac, false, false, false};
    if (!IdentityBegin(Adapter, request)) {
      PlatPrintf(" The board was not programmed.\n");
      return STATUS_FAILED;
    }
  }
  SHORT status = RunFlashFrame(Adapter);
  if (write) {
    // The write's read-back of the settings has passed: the board holds it.
    if (status == STATUS_OK && IdentityUsed(Adapter) != STATUS_OK) status = STATUS_FAILED;
    IdentityEnd(Adapter);
  }
  return status;
}
