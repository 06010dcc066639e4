// Hardware dispatch to the selected backend, and the platform options.
#include "platform/platform.h"

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/file_lock.h"
#include "platform/option_args.h"

namespace {

// Without a programmer every hardware access ends the run.
class NoProgrammerBackend : public PlatformBackend {
 public:
  // The overrides that call Refuse need no return value, because Refuse ends the process.
  uint32_t PortIn(uint16_t, int) override { Refuse(); }
  void PortOut(uint16_t, int, uint32_t) override { Refuse(); }
  uint16_t PciBiosRead(uint8_t, uint8_t, uint8_t, int) override { Refuse(); }
  void PciBiosWrite(uint8_t, uint8_t, uint8_t, int, uint16_t) override { Refuse(); }
  void DelayMs(uint32_t) override { Refuse(); }
  bool BiosInt15(uint16_t) override { Refuse(); }
  // Reading the clock touches no hardware, so it works without a programmer.
  time_t Time() override { return time(nullptr); }

 private:
  [[noreturn]] static void Refuse() {
    PlatPrintf("\n No programmer selected: use --programmer internal or --programmer sim:FILE.\n");
    fflush(stdout);
    exit(1);
  }
};

// Every port access goes through the backend: a plain pointer, read
// without the guard of a function-local static.
NoProgrammerBackend g_no_programmer;
// Owns the attached backend; empty while g_backend points at g_no_programmer.
std::unique_ptr<PlatformBackend> g_attached;
// Never null, so the functions below call through it unchecked. It changes only in
// PlatformAttachBackend, together with g_attached.
PlatformBackend* g_backend = &g_no_programmer;

const char kHelpText[] =
    "\nPlatform options (given before the program's own options):\n"
    "  --programmer sim:FILE   run on the simulated board described by the machine file FILE\n"
    "  --programmer internal   run on this computer's PCI bus (Linux on x86; needs root)\n"
    "  --unbind                release a controller that a kernel driver holds for the run\n"
    "                          (internal; the driver is bound again at the end)\n"
    "  --capture DIR           read the selected controller (/# n) and write a clone of it,\n"
    "                          DIR/board.json with its images, for --programmer sim:\n"
    "  --lock-wait SECONDS     how long serial production waits for a configuration file\n"
    "                          that another station holds (default 60; 0: no wait)\n"
    "  --log FILE              append one JSON line per adapter and action to FILE\n"
    "  --verify                with /flash /wr or /flash /updatefw: compare the flash with\n"
    "                          the image in the same run, as /flash /verify does\n"
    "  --flash-timing TIMING   standard (the default) or datasheet: drive the SPI flash as\n"
    "                          fast as the part's data sheet allows\n"
    "  --help                  show this page and the program's usage\n"
    "  --version               print the edition and its version\n";

std::string g_captureDir;
bool g_captureGiven = false;
std::string g_programmer;
bool g_programmerGiven = false;
std::string g_logPath;
bool g_logGiven = false;
const unsigned kDefaultLockWaitMs = 60000;
unsigned g_lockWaitMs = kDefaultLockWaitMs;
bool g_flashVerify = false;
bool g_flashDatasheet = false;

// The value of an option given as "--name VALUE" or "--name=VALUE"; false
// with a message when it is missing or given twice.
bool TakeValue(int* argc, char** argv, int i, const char* name, bool* given, std::string* value) {
  const char* inlineValue = nullptr;
  OptionArgIs(argv[i], name, true, &inlineValue);
  if (*given) {
    fprintf(stderr, "%s given twice\n", name);
    return false;
  }
  if (inlineValue) {
    *value = inlineValue;
    OptionArgsRemove(argc, argv, i, 1);
  } else {
    if (i + 1 >= *argc) {
      fprintf(stderr, "%s needs a value (see --help)\n", name);
      return false;
    }
    *value = argv[i + 1];
    OptionArgsRemove(argc, argv, i, 2);
  }
  *given = true;
  return true;
}

// Seconds, with a fraction if wanted, within the longest wait a station accepts.
bool ParseLockWait(const std::string& text, unsigned* ms) {
  char* end = nullptr;
  double seconds = strtod(text.c_str(), &end);
  // The *end test rejects trailing text such as "5s". isfinite rejects NaN, which would pass both
  // comparisons. The upper limit must be tested before the cast below, since converting a double
  // that does not fit into unsigned is undefined. Rounding up turns 0.0001 s into 1 ms instead of
  // 0, which would mean no wait at all.
  if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
      seconds * 1000 > FILE_LOCK_WAIT_LIMIT_MS) {
    fprintf(stderr, "--lock-wait %s: expected a number of seconds from 0 to %u\n", text.c_str(),
            FILE_LOCK_WAIT_LIMIT_MS / 1000);
    return false;
  }
  *ms = static_cast<unsigned>(std::ceil(seconds * 1000));
  return true;
}

bool ParseFlashTiming(const std::string& text, bool* datasheet) {
  if (text != "standard" && text != "datasheet") {
    fprintf(stderr, "--flash-timing %s: expected standard or datasheet\n", text.c_str());
    return false;
  }
  *datasheet = text == "datasheet";
  return true;
}

bool IsOption(const char* arg, const char* name) {
  const char* value;
  return OptionArgIs(arg, name, true, &value);
}

}  // namespace

// Takes ownership and destroys the backend attached before, so pointers to that one must not be
// used afterwards. A null argument selects g_no_programmer, which is how PlatformDetach works.
void PlatformAttachBackend(std::unique_ptr<PlatformBackend> backend) {
  g_attached = std::move(backend);
  g_backend = g_attached ? g_attached.get() : &g_no_programmer;
}

void PlatformAttachSimBoard(sim::Board* board) { PlatformAttachBackend(MakeSimBackend(board, false)); }

void PlatformDetach() { PlatformAttachBackend(nullptr); }

const char* PlatformHelpText(void) { return kHelpText; }

bool PlatformFinish(void) { return g_backend->Finish(); }

PlatformSetupResult PlatformSetup(int* argc, char** argv) {
  bool help = false;
  bool version = false;
  std::string programmer;
  bool programmerGiven = false;
  bool unbind = false;
  g_captureGiven = false;
  g_logGiven = false;
  bool lockWaitGiven = false;
  g_lockWaitMs = kDefaultLockWaitMs;
  bool timingGiven = false;
  g_flashVerify = false;
  g_flashDatasheet = false;
  int i = 1;
  while (i < *argc) {
    const char* arg = argv[i];
    if (strncmp(arg, "--", 2) != 0) {
      ++i;
      continue;
    }
    if (strcmp(arg, "--help") == 0) {
      help = true;
      OptionArgsRemove(argc, argv, i, 1);
    } else if (strcmp(arg, "--version") == 0) {
      version = true;
      OptionArgsRemove(argc, argv, i, 1);
    } else if (strcmp(arg, "--unbind") == 0) {
      unbind = true;
      OptionArgsRemove(argc, argv, i, 1);
    } else if (strcmp(arg, "--verify") == 0) {
      g_flashVerify = true;
      OptionArgsRemove(argc, argv, i, 1);
    } else if (IsOption(arg, "--flash-timing")) {
      std::string timing;
      if (!TakeValue(argc, argv, i, "--flash-timing", &timingGiven, &timing)) return PLATFORM_FAILED;
      if (!ParseFlashTiming(timing, &g_flashDatasheet)) return PLATFORM_FAILED;
    } else if (IsOption(arg, "--programmer")) {
      if (!TakeValue(argc, argv, i, "--programmer", &programmerGiven, &programmer)) return PLATFORM_FAILED;
    } else if (IsOption(arg, "--capture")) {
      if (!TakeValue(argc, argv, i, "--capture", &g_captureGiven, &g_captureDir)) return PLATFORM_FAILED;
      if (g_captureDir.empty()) {
        fprintf(stderr, "--capture needs a folder\n");
        return PLATFORM_FAILED;
      }
    } else if (IsOption(arg, "--lock-wait")) {
      std::string seconds;
      if (!TakeValue(argc, argv, i, "--lock-wait", &lockWaitGiven, &seconds)) return PLATFORM_FAILED;
      if (!ParseLockWait(seconds, &g_lockWaitMs)) return PLATFORM_FAILED;
    } else if (IsOption(arg, "--log")) {
      if (!TakeValue(argc, argv, i, "--log", &g_logGiven, &g_logPath)) return PLATFORM_FAILED;
      if (g_logPath.empty()) {
        fprintf(stderr, "--log needs a file\n");
        return PLATFORM_FAILED;
      }
    } else {
      fprintf(stderr, "unknown platform option %s (see --help)\n", arg);
      return PLATFORM_FAILED;
    }
  }
  g_programmer = programmer;
  g_programmerGiven = programmerGiven;
  if (help) return PLATFORM_SHOW_HELP;
  if (version) return PLATFORM_SHOW_VERSION;
  if (!programmerGiven) return PLATFORM_READY;
  PlatformInstallStopSignals();

  if (programmer == "internal") {
    InternalOptions options;
    options.unbind = unbind;
    std::unique_ptr<PlatformBackend> backend = MakeInternalBackend(options);
    if (!backend) return PLATFORM_FAILED;
    PlatformAttachBackend(std::move(backend));
    return PLATFORM_READY;
  }
  if (programmer.rfind("sim:", 0) == 0 && programmer.size() > 4) {
    std::string error;
    std::unique_ptr<PlatformBackend> backend = LoadSimBackend(programmer.substr(4), &error);
    if (!backend) {
      fprintf(stderr, "%s\n", error.c_str());
      return PLATFORM_FAILED;
    }
    PlatformAttachBackend(std::move(backend));
    return PLATFORM_READY;
  }
  fprintf(stderr, "--programmer %s: expected internal or sim:FILE\n", programmer.c_str());
  return PLATFORM_FAILED;
}

// The second argument of PortIn and PortOut is the access width in bytes; the cast drops bits
// above that width.
uint8_t PlatInPortByte(uint16_t port) { return static_cast<uint8_t>(g_backend->PortIn(port, 1)); }
uint16_t PlatInPortWord(uint16_t port) { return static_cast<uint16_t>(g_backend->PortIn(port, 2)); }
uint32_t PlatInPortDword(uint16_t port) { return g_backend->PortIn(port, 4); }
void PlatOutPortByte(uint16_t port, uint8_t value) { g_backend->PortOut(port, 1, value); }
void PlatOutPortWord(uint16_t port, uint16_t value) { g_backend->PortOut(port, 2, value); }
void PlatOutPortDword(uint16_t port, uint32_t value) { g_backend->PortOut(port, 4, value); }

uint8_t PlatPciBiosReadByte(uint8_t bus, uint8_t devfn, uint8_t reg) {
  return static_cast<uint8_t>(g_backend->PciBiosRead(bus, devfn, reg, 1));
}
uint16_t PlatPciBiosReadWord(uint8_t bus, uint8_t devfn, uint8_t reg) {
  return g_backend->PciBiosRead(bus, devfn, reg, 2);
}
void PlatPciBiosWriteByte(uint8_t bus, uint8_t devfn, uint8_t reg, uint8_t value) {
  g_backend->PciBiosWrite(bus, devfn, reg, 1, value);
}
void PlatPciBiosWriteWord(uint8_t bus, uint8_t devfn, uint8_t reg, uint16_t value) {
  g_backend->PciBiosWrite(bus, devfn, reg, 2, value);
}

void PlatDelayMs(uint32_t ms) { g_backend->DelayMs(ms); }
int PlatClaimController(uint8_t bus, uint8_t devfn) { return g_backend->ClaimFunction(bus, devfn); }
void PlatformRelease(void) { g_backend->Release(); }
const char* PlatformCaptureDir(void) { return g_captureGiven ? g_captureDir.c_str() : nullptr; }
const char* PlatformProgrammerText(void) { return g_programmerGiven ? g_programmer.c_str() : nullptr; }
const char* PlatformLogPath(void) { return g_logGiven ? g_logPath.c_str() : nullptr; }
unsigned PlatformLockWaitMs(void) { return g_lockWaitMs; }
bool PlatformFlashVerify(void) { return g_flashVerify; }
bool PlatformFlashDatasheetTiming(void) { return g_flashDatasheet; }
bool PlatVirtualTimeUs(unsigned long long* us) { return g_backend->VirtualTimeUs(us); }
bool PlatBiosInt15(uint16_t ax) { return g_backend->BiosInt15(ax); }

time_t PlatTime(void) { return g_backend->Time(); }
void PlatSrand(unsigned seed) { srand(seed); }
int PlatRand(void) { return rand(); }
bool PlatFreshRandom(uint8_t* out, size_t n) { return g_backend->FreshRandom(out, n); }

bool PlatformBackend::FreshRandom(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool ClockSeededRandom(time_t now, uint8_t* out, size_t n) {
  PlatSrand(static_cast<unsigned>(now));
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(PlatRand() % 256);
  return true;
}
