// The platform layer: the only road from the program to the machine.
//
// Ports, the PCI BIOS configuration service, the millisecond delay, the BIOS
// notification, the console and the clock all go through these functions.
// The backend behind the hardware functions is chosen by the platform
// options (--programmer sim:FILE | internal) before the program's own
// options are parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---- Hardware ------------------------------------------------------------
uint8_t PlatInPortByte(uint16_t port);
uint16_t PlatInPortWord(uint16_t port);
uint32_t PlatInPortDword(uint16_t port);
void PlatOutPortByte(uint16_t port, uint8_t value);
void PlatOutPortWord(uint16_t port, uint16_t value);
void PlatOutPortDword(uint16_t port, uint32_t value);

// PCI BIOS configuration service (software interrupt 0x1A, functions
// 0xB108/0xB109/0xB10B/0xB10C). devfn = (device << 3) | function.
uint8_t PlatPciBiosReadByte(uint8_t bus, uint8_t devfn, uint8_t reg);
uint16_t PlatPciBiosReadWord(uint8_t bus, uint8_t devfn, uint8_t reg);
void PlatPciBiosWriteByte(uint8_t bus, uint8_t devfn, uint8_t reg, uint8_t value);
void PlatPciBiosWriteWord(uint8_t bus, uint8_t devfn, uint8_t reg, uint16_t value);

void PlatDelayMs(uint32_t ms);

// System BIOS software interrupt 0x15 with the given AX. Returns false when
// the service is not available on this platform.
bool PlatBiosInt15(uint16_t ax);

// ---- Console -------------------------------------------------------------
int PlatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where PlatPrintf's texts go: standard output (the default), or nowhere, for
// a caller that reads none of them (the fuzz targets): nothing is formatted
// then, and PlatPrintf returns 0.
void PlatDiscardOutput(bool discard);
// Whether the program's texts so far end with a line feed (or there were
// none), and whether they go to a terminal: a line on standard error then
// starts on a line of its own.
bool PlatOutputEndsLine(void);
bool PlatOutputIsTerminal(void);
// One key without echo. Extended keys arrive as 0, then their code. When
// standard input is not a terminal the next byte of it is taken, and end of
// input reads as Esc.
int PlatGetKey(void);
// The Esc key's code.
constexpr int PLAT_KEY_ESC = 27;
// One character from standard input; EOF (-1) at end of input, at once.
int PlatReadChar(void);
// One blank-delimited word of at most maxLen characters from standard input
// (the scanf "%12s" conversion); buffer must hold maxLen + 1 bytes. Returns 1
// when a word was read, 0 at end of input.
int PlatReadWord(char* buffer, size_t maxLen);
void PlatClearScreen(void);
// Text colour by console colour number (4 red, 14 yellow, 15 white, ...).
void PlatSetColor(int color);

// ---- Clock and random numbers (the key generator's source) ---------------
time_t PlatTime(void);
void PlatSrand(unsigned seed);
int PlatRand(void);
// n fresh bytes for each draw of the key generator: the operating system's
// random source (getrandom) on a real machine; a simulated board keeps the
// standard generator seeded with its clock, so that its runs repeat. False
// when the source fails.
bool PlatFreshRandom(uint8_t* out, size_t n);

// ---- Stopping between hardware steps ----------------------------------------
// SIGINT, SIGTERM and SIGHUP only ask the run to stop. A write driver begins
// each whole step (a word or page write, an eFuse record, a replacement
// that voids and appends) with PlatBeginWriteStep: false once a stop was
// asked, and the step is left undone. Steps nest: inside a step that has
// begun, inner steps always begin, so that the outer one is finished.
bool PlatBeginWriteStep(void);
void PlatEndWriteStep(void);
// The signal that asked to stop; 0 when none did.
int PlatStopSignal(void);
// Steps left undone because of it.
unsigned long PlatRefusedWriteSteps(void);
void PlatformInstallStopSignals(void);
void PlatformResetStop(void);

// One step for the scope of a block: begun() tells whether to do it.
struct PlatWriteStep {
  PlatWriteStep() : begun_(PlatBeginWriteStep()) {}
  ~PlatWriteStep() {
    if (begun_) PlatEndWriteStep();
  }
  PlatWriteStep(const PlatWriteStep&) = delete;
  PlatWriteStep& operator=(const PlatWriteStep&) = delete;
  bool begun() const { return begun_; }

 private:
  bool begun_;
};

// ---- The controller the run works on --------------------------------------
// Before the run touches the controller at bus/devfn: 0 when it may; else a
// message was printed (a kernel driver holds it and --unbind was not given).
int PlatClaimController(uint8_t bus, uint8_t devfn);
// Puts back what the backend changed for the run (drivers unbound, I/O
// decoding switched on). Also runs at exit; idempotent.
void PlatformRelease(void);

// ---- Set-up --------------------------------------------------------------
enum PlatformSetupResult {
  PLATFORM_READY = 0,      // continue with the program's own options
  PLATFORM_SHOW_HELP = 1,  // --help: print PlatformHelpText(), then the usage
  PLATFORM_FAILED = 2,     // a message was printed; exit with 1
  PLATFORM_SHOW_VERSION = 3,  // --version: print the edition and version
};

// Removes the platform options (those starting with "--") from the argument
// list and selects the backend. Without --programmer, hardware access ends
// the run with the "No programmer selected" message and exit code 1.
PlatformSetupResult PlatformSetup(int* argc, char** argv);

// --capture DIR: the folder to write the clone of the selected board to;
// nullptr when the option was not given.
const char* PlatformCaptureDir(void);

// --programmer as given (sim:FILE or internal); nullptr without one.
const char* PlatformProgrammerText(void);
// --log FILE: the traceability log; nullptr when the option was not given.
const char* PlatformLogPath(void);
// --lock-wait SECONDS in milliseconds (default 60 s): how long a station
// waits for an identity file another station holds.
unsigned PlatformLockWaitMs(void);
// --verify: a flash write or firmware update is verified in the same run.
bool PlatformFlashVerify(void);
// --flash-timing datasheet (true) or standard (false, the default).
bool PlatformFlashDatasheetTiming(void);
// The simulated board's virtual time so far; false on a real machine.
bool PlatVirtualTimeUs(unsigned long long* us);

// The short page on the platform options shown by --help.
const char* PlatformHelpText(void);
// At the end of a run: saves what the programmer keeps (the simulated
// board's part images and stats file). False, with a message on standard
// error, when that fails.
bool PlatformFinish(void);
