// The main driver: one pass from the banner to the exit code.
#include "app/main_driver.h"

#include <cstdio>
#include <cstdlib>

#include "app/action_clock.h"
#include "app/adapter_setup.h"
#include "app/board_capture.h"
#include "app/cmdline.h"
#include "app/eeprom_mode.h"
#include "app/ledger_commands.h"
#include "app/run_options.h"
#include "app/texts.h"
#include "app/traceability_log.h"
#include "app/verdict_line.h"
#include "core/program_version.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/status_texts.h"
#include "efuse/efuse_flow.h"
#include "flash/flash_flow.h"
#include "hw/chip_identify.h"
#include "hw/chip_models.h"
#include "hw/enumerate.h"
#include "hw/host_driver.h"
#include "hw/hw_setup.h"
#include "hw/pci_config.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "identity/ledger_source.h"
#include "platform/file_replace.h"
#include "platform/platform.h"
#include "platform/run_file_cache.h"

namespace {

// Carries one run from the command line to the exit code. RunProgram takes off the ledger and
// platform options, handles the capture, help and ledger command runs itself, and otherwise calls
// EthburnMain, which parses the rest, finds the adapters and loops ProgramAdapter over them. They
// share one heap context, whose ReturnValue brings each adapter's result back to the loop. Order
// matters: the trace log opens and the ledger options are stored before EthburnMain, and
// LedgerEndRun follows it to settle an identity still reserved. A late failure in logging,
// recording or saving turns success into failure but does not replace an earlier error.
void FreeAdapter(PMP_ADAPTER Adapter) {
  if (!Adapter) return;
  // The context owns this table. It starts as null from calloc, and free accepts null, so a run
  // that ended before the table was made can come through here too.
  free(Adapter->CfgCmpTable);
  free(Adapter);
}

// The /advance list and the operator's choice. Returns the 0-based adapter,
// or -1 when the operator left with Esc, q or Q.
int ChooseAdapterByKey(PMP_ADAPTER Adapter) {
  for (int i = 0; i < Adapter->CardNum; ++i) {
    USHORT ioBase;
    UCHAR irq;
    ReadIoBaseAndIrq(Adapter, i, &ioBase, &irq);
    // The port reads below need this card's address, so the context is overwritten for each card
    // listed and ends up holding the last one's. LoadControllerFields sets it again for the
    // adapter that is chosen.
    Adapter->ioBase = ioBase;
    Adapter->ioaddr = ioBase & 0xFFFE;
    PlatPrintf(" %d. NODE ID: ", i + 1);
    for (ULONG k = 0; k < NODE_ID_BYTES; ++k) {
      PlatPrintf("%02X ", PlatInPortByte(static_cast<uint16_t>(Adapter->ioaddr + REG_IDR0 + k)));
    }
    PlatPrintf(" IOBASE:%04X ", Adapter->ioaddr);
    PlatPrintf(" IRQ:%02X \n\r", irq);
  }
  PlatPrintf("Card Select, or \"Esc\" to exit: ");
  for (;;) {
    int key = PlatGetKey();
    if (key == PLAT_KEY_ESC || key == 'q' || key == 'Q') return -1;
    // An extended key arrives as 0 followed by a second code. Multiplied by 256, a nonzero code is
    // at least 256, far above '8' (56), so the range test below rejects it.
    if (key == 0) key = PlatGetKey() * 256;  // an extended key never selects
    // One key press is one choice, from '1' to '8'. With three cards, '3' returns index 2, while
    // '5' fails the CardNum test and the prompt is shown again.
    if (key >= '1' && key <= '8') {
      int choice = key - '1';
      if (choice + 1 <= Adapter->CardNum) {
        Adapter->iniAdapter = 1;
        return choice;
      }
    }
    PlatPrintf("\n\rPlease select Adapter '1'~'%x', or \"Esc\" to exit: ", Adapter->CardNum);
  }
}

UCHAR DevFnAt(PMP_ADAPTER Adapter, int i) {
  // The PCI devfn byte: the device number in bits 7 to 3, the function in bits 2 to 0. Device 3,
  // function 1 gives 3 * 8 + 1 = 0x19.
  return static_cast<UCHAR>((Adapter->DevAry[i] << 3) | (Adapter->FunAry[i] & 7));
}

// What the verdict of an adapter's action has said so far: the flash
// action of /flash /efuse has its own, before the eFuse action's.
struct TurnState {
  bool flashStepDone = false;
  bool verdictDone = false;
};
TurnState g_turn;

// After a stop signal: what was left undone. A run that left a write step
// undone has failed, whatever its flow concluded.
SHORT ReportStop(SHORT status) {
  if (PlatStopSignal() == 0) return status;
  unsigned long undone = PlatRefusedWriteSteps();
  PlatPrintf("\n Stopped by signal %d: the hardware step under way was finished", PlatStopSignal());
  if (undone == 0) {
    PlatPrintf(", no step was left undone.\n");
    return status;
  }
  PlatPrintf(", %lu write step(s) were left undone.\n", undone);
  // An error the flow already reported is more precise and is kept; only STATUS_OK is replaced.
  return status != STATUS_OK ? status : STATUS_FAILED;
}

}  // namespace

void IncG11LEDDrivingCap(PMP_ADAPTER Adapter) {
  if (!ModelFacts(Adapter).ledDrive) return;
  UCHAR value;
  // Read, change and write back, so that the register's other bits keep their values.
  ReadPortUchar(Adapter, REG_LED_DRIVE, &value);
  WritePortUchar(Adapter, REG_LED_DRIVE, value | LED_DRIVE_BOOST);
}

void DecG11LEDDrivingCap(PMP_ADAPTER Adapter) {
  if (!ModelFacts(Adapter).ledDrive) return;
  UCHAR value;
  ReadPortUchar(Adapter, REG_LED_DRIVE, &value);
  // The complement is computed as an int; the cast brings the mask back to the register's 8 bits.
  // Clearing a bit that is already clear changes nothing, so this can run without a matching
  // IncG11LEDDrivingCap.
  WritePortUchar(Adapter, REG_LED_DRIVE, value & static_cast<UCHAR>(~LED_DRIVE_BOOST));
}

void CallBiosViaInt15(ULONG version) {
  if (version != 1) return;
  bool taken = PlatBiosInt15(0x9707);
  PlatPrintf("\n Call Bios Via Int 15. \n");
  if (!taken) PlatPrintf(" (The BIOS notification is not available on this platform.)\n");
}

namespace {

// The start of an action: what the verdict and the log say of it begins
// empty, and its clock runs.
void BeginAction(PMP_ADAPTER Adapter, bool flashStep) {
  Adapter->Identity = IDENTITY_RECORD{};
  Adapter->Rework = 0;
  Adapter->WriteVerified = -1;
  Adapter->FailureCause = CAUSE_NONE;
  // The flows read back what the board holds after the action: for the log,
  // and for the verdict of an EEPROM or eFuse write (an eFuse keeps the
  // serial number it got first; the flash write puts its node ID as given).
  const bool identityWrite = !flashStep && Adapter->PgAction == ActionWriteEEPROM;
  Adapter->NoteBoardAfter = TraceLogIsOpen() || identityWrite;
  ActionClockStart();
}

// One adapter's turn: claim, identification, the programming flow. False
// when no further adapter is to be handled (a failure, a refusal).
bool ProgramAdapter(PMP_ADAPTER Adapter, int* index, BOOLEAN* bListAllAdapter) {
  if (Adapter->WinPg2 != 1 && PlatClaimController(Adapter->BusAry[*index], DevFnAt(Adapter, *index)) != 0) {
    Adapter->ReturnValue = STATUS_FAILED;
    return false;
  }
  LoadControllerFields(Adapter, *index);
  TraceLogNoteBoard(Adapter);
  Adapter->TcrHwIcVer = (Adapter->TcrValue >> 16) & TCR_HW_VERSION_MASK;
  if (Adapter->PgAction == ActionViewAdapters || Adapter->PgAction == ActionViewMACAdapters) {
    *bListAllAdapter = 1;
    PlatPrintf("\n %d. ", *index + 1);
  } else {
    *bListAllAdapter = 0;
  }
  if (Adapter->CardSelected == 1) *bListAllAdapter = 0;

  ++*index;
  Adapter->ReturnValue = CheckMacVersion(Adapter);
  if (Adapter->ReturnValue != STATUS_OK) {
    PlatPrintf("\n This Adapter is Not Supported!!!");
    return false;
  }
  if (Adapter->WrOobNodeId == 1) {
    if (Adapter->HwSuppOob == 0) {
      PlatPrintf("\n /wroobnid is not supported for this chip.\n");
      Adapter->ReturnValue = STATUS_REFUSED;
      return false;
    }
    if (!(Adapter->PgMode & PG_MODE_EFUSE)) {
      PlatPrintf("\n /wroobnid only for PG EFuse.\n");
      Adapter->ReturnValue = STATUS_REFUSED;
      return false;
    }
  }
  SetupHwAfterIdentifyChipType(Adapter);

  if (Adapter->PgMode & PG_MODE_FLASH) {
    if (ModelFacts(Adapter).hasFlash) {
      Adapter->ReturnValue = PgFlash(Adapter);
      // The flash action has its line in the log and its verdict before the
      // eFuse action starts; without the line the board goes no further.
      if (Adapter->ReturnValue == STATUS_OK && (Adapter->PgMode & PG_MODE_EFUSE)) {
        bool written = TraceLogEndFlashStep(Adapter, *index - 1, STATUS_OK);
        NoteVerdict(Adapter, *index - 1, written ? STATUS_OK : STATUS_FAILED, true);
        if (!written) {
          Adapter->ReturnValue = STATUS_FAILED;
          g_turn.verdictDone = true;
          return false;
        }
        g_turn.flashStepDone = true;
        BeginAction(Adapter, false);
      }
      if (Adapter->ReturnValue == STATUS_OK && (Adapter->PgMode & PG_MODE_EFUSE)) {
        Adapter->ReturnValue = PgEfuse(Adapter);
        DecG11LEDDrivingCap(Adapter);
        if (Adapter->ReturnValue != STATUS_OK) PlatPrintf("\n PG EFuse is Failed!!!");
      }
    } else {
      PlatPrintf("\n PG Flash is not supported in this chip!!!");
      Adapter->ReturnValue = STATUS_MODE_NOT_POSSIBLE;
    }
  } else if (Adapter->PgMode & PG_MODE_EFUSE) {
    Adapter->ReturnValue = PgEfuse(Adapter);
    DecG11LEDDrivingCap(Adapter);
    if (Adapter->ReturnValue != STATUS_OK) {
      PlatPrintf("\n PG EFuse is Failed!!!");
      return false;
    }
  } else {
    IncG11LEDDrivingCap(Adapter);
    Adapter->ReturnValue = PgEeprom(Adapter);
    DecG11LEDDrivingCap(Adapter);
    if (Adapter->ReturnValue != STATUS_OK) {
      PlatPrintf("\n PG EEPROM is Failed!!!");
      return false;
    }
  }
  if (Adapter->CallBiosVer != 0) CallBiosViaInt15(Adapter->CallBiosVer);
  return true;
}

}  // namespace

SHORT EthburnMain(int argc, char** argv, ULONG editionBits) {
  PMP_ADAPTER Adapter = NewAdapterWithBanner(editionBits);
  if (!Adapter) return STATUS_NO_MEMORY;
  RunOptionsApply(Adapter);

  SHORT rcode = ParseArg(Adapter, argc, argv);
  if (rcode != STATUS_OK) {
    ShowErrorMsg(Adapter);
    FreeAdapter(Adapter);
    return rcode;
  }
  if (Adapter->PgAction == ActionShowHelp) {
    if (Adapter->PgMode & PG_MODE_FLASH) {
      ShowFlashHelpMsg();
    } else {
      ShowHelpMsg(Adapter);
    }
    FreeAdapter(Adapter);
    return STATUS_OK;
  }
  Adapter->FlashTiming = PlatformFlashDatasheetTiming() ? FlashTimingDatasheet : FlashTimingStandard;
  Adapter->FlashVerifyAfterWrite = PlatformFlashVerify();
  // Given with any other action it would verify nothing, silently.
  if (Adapter->FlashVerifyAfterWrite && !FlashActionVerifiesAfterWrite(Adapter)) {
    fprintf(stderr, "--verify goes with /flash /wr or /flash /updatefw\n");
    FreeAdapter(Adapter);
    return STATUS_BAD_OPERAND;
  }
  // The firmware keys are settings; a flash run reads the optional file.
  if ((Adapter->PgMode & PG_MODE_FLASH) && LoadEthburnSettings(SETTINGS_FILE_NAME) != 0) {
    FreeAdapter(Adapter);
    return STATUS_FAILED;
  }
  // A write from the ledger holds its identity before any part is touched.
  rcode = LedgerBeginRun(Adapter);
  if (rcode != STATUS_OK) {
    FreeAdapter(Adapter);
    return rcode;
  }
  ExpandEditionFamilies(Adapter);
  if (FindAdapters(Adapter) == 0) {
    PlatPrintf("\n No Supported Card Found\n");
    FreeAdapter(Adapter);
    return STATUS_FAILED;
  }

  int index;
  if (Adapter->AdvanceSelected) {
    index = ChooseAdapterByKey(Adapter);
    if (index < 0) {
      FreeAdapter(Adapter);
      return STATUS_OPERATOR_LEFT;
    }
  } else {
    if (Adapter->CardNum < Adapter->SelectedNicNum) {
      ShowErrorMsg(Adapter);
      FreeAdapter(Adapter);
      return STATUS_NO_SUCH_ADAPTER;
    }
    index = Adapter->SelectedNicNum > 0 ? Adapter->SelectedNicNum - 1 : 0;
    // The views walk every adapter; anything else works on one.
    if (Adapter->PgAction != ActionViewAdapters && Adapter->PgAction != ActionViewMACAdapters) {
      SayWhichAdapter(Adapter);
    }
  }

  // The views handle one adapter after the other in this context; what the
  // previous adapter's identification and flow derived must not carry over.
  const EEPROM_TYPE requestedEepromType = Adapter->EEPROMType;
  const BOOLEAN requestedOobNodeId = Adapter->WrOobNodeId;
  BOOLEAN bListAllAdapter = 0;
  bool goOn;
  do {
    Adapter->EEPROMType = requestedEepromType;
    Adapter->WrOobNodeId = requestedOobNodeId;
    const int current = index;
    TraceLogBeginAdapter(Adapter);
    BeginAction(Adapter, (Adapter->PgMode & PG_MODE_FLASH) != 0);
    g_turn = TurnState{};
    goOn = ProgramAdapter(Adapter, &index, &bListAllAdapter);
    if (!TraceLogEndAdapter(Adapter, current, Adapter->ReturnValue) && Adapter->ReturnValue == STATUS_OK) {
      Adapter->ReturnValue = STATUS_FAILED;
    }
    const bool flashStep = (Adapter->PgMode & PG_MODE_FLASH) && !g_turn.flashStepDone;
    if (!g_turn.verdictDone) NoteVerdict(Adapter, current, Adapter->ReturnValue, flashStep);
  } while (goOn && bListAllAdapter == 1 && index < Adapter->CardNum && PlatStopSignal() == 0);

  rcode = Adapter->ReturnValue;
  FreeAdapter(Adapter);
  return rcode;
}

int RunProgram(int argc, char** argv, ULONG editionBits) {
  LedgerOptions ledger;
  if (!LedgerTakeOptions(&argc, argv, &ledger)) return STATUS_FAILED;
  RunOptions options;
  if (!RunTakeOptions(&argc, argv, &options)) return STATUS_FAILED;
  PlatformSetupResult setup = PlatformSetup(&argc, argv);
  if (setup == PLATFORM_FAILED) return STATUS_FAILED;
  if (setup == PLATFORM_READY && PlatformCaptureDir()) {
    SHORT status = ReportStop(static_cast<SHORT>(RunBoardCapture(argc, argv, editionBits, PlatformCaptureDir())));
    PlatformRelease();
    fflush(stdout);
    if (!PlatformFinish() && status == STATUS_OK) status = STATUS_FAILED;
    return static_cast<int>(status);
  }
  if (setup == PLATFORM_SHOW_VERSION) {
    PlatPrintf("%s %s\n", EditionName(editionBits), ProgramVersionText());
    fflush(stdout);
    return STATUS_OK;
  }
  if (setup == PLATFORM_SHOW_HELP) {
    MP_ADAPTER texts = {};
    texts.PgSuppNic = editionBits;
    PlatPrintf("%s", PlatformHelpText());
    PlatPrintf("%s", LedgerHelpText());
    PlatPrintf("%s", RunOptionsHelpText());
    PlatPrintf("\nUsage:\n");
    ShowUsageLines(&texts);
    fflush(stdout);
    return STATUS_OK;
  }
  if (ledger.command != LEDGER_CMD_NONE) {
    int code = RunLedgerCommand(ledger, argc);
    PlatformRelease();
    fflush(stdout);
    return code;
  }
  // A file replacement that an earlier run here could not finish (a power
  // cut) left its temporary file: it goes now.
  RemoveStaleReplacements(".");
  // The run's readers share one read of each configuration file.
  RunFileScope runFiles;
  // The log is there before any part is touched, or the run does not start.
  if (!TraceLogOpen(editionBits)) return STATUS_FAILED;
  LedgerRunConfigure(ledger);
  const SHORT flowStatus = EthburnMain(argc, argv, editionBits);
  SHORT status = ReportStop(flowStatus);
  UCHAR cause = status != flowStatus ? CAUSE_STOPPED : CAUSE_NONE;
  // The ledger learns of a run that ended without a board.
  LedgerEndRun();
  TraceLogClose();
  PlatformRelease();
  fflush(stdout);
  // What was programmed must also be kept: a board that cannot save its
  // parts fails the run.
  if (!PlatformFinish() && status == STATUS_OK) {
    status = STATUS_FAILED;
    cause = CAUSE_NOT_SAVED;
  }
  PrintVerdicts(status, cause);
  // The exit code is the status's low byte, as the shell sees it.
  return static_cast<int>(status);
}
