#include "app/traceability_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "app/texts.h"
#include "core/hex_text.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "identity/identity.h"
#include "platform/platform.h"

namespace {

using Json = nlohmann::ordered_json;

// The action's names, by value: the enumerators without "Action".
const char* const kActionNames[] = {
    "Unknown",         "ShowHelp",          "ReadEEPROM",           "WriteEEPROM",         "WriteEEPROMByte",
    "LoadEEPROM",      "DumpEEPROM",        "BinEEPROM",            "ViewAdapters",        "ViewMACAdapters",
    "WriteNODEID",     "WriteVIDDID",       "WriteSVIDSMID",        "WriteUUID",           "AutoLoadEEPROM",
    "SelectNIC",       "DumpEfuseContent",  "EfuseWriteCardReaderMacIo", "EfuseWriteGPhyReg", "EfuseWriteEPhyReg",
    "EfuseWriteMacIoRegByte", "EfusePatchPhyCrc", "EfuseClrPara",   "CompareCfg",          "WriteFlash",
    "DumpFlash",       "ReadFlashSector",   "UpdateFlashFirmware",  "EraseFlashSector",    "FlashVerify",
    "OutputSCD",       "FlashInfo",         "SetDASHFunction",      "ChangeKey",
};
static_assert(sizeof kActionNames / sizeof kActionNames[0] == ActionChangeKey + 1, "one name per action");

struct TraceLog {
  int fd = -1;
  std::string path;
  std::string edition;
  std::string host;
  std::chrono::steady_clock::time_point wallStart;
  bool virtualKnown = false;
  unsigned long long virtualStartUs = 0;
  bool flashStepDone = false;  // this adapter's flash line is written
  bool turnEnded = false;      // its flash line failed: the eFuse action does not run
};

TraceLog g_log;

std::string ActionName(Action action) {
  return action <= ActionChangeKey ? kActionNames[action] : "Unknown";
}

// /flash /efuse runs two actions on an adapter, each with its own line: the
// flash action's, then (once it has been written) the eFuse action's.
bool FlashStep(PMP_ADAPTER Adapter) { return (Adapter->PgMode & PG_MODE_FLASH) && !g_log.flashStepDone; }

std::string ModeText(PMP_ADAPTER Adapter) {
  if (FlashStep(Adapter)) return "flash";
  if (Adapter->PgMode & PG_MODE_EFUSE) return "efuse";
  return "eeprom";
}

std::string ActionText(PMP_ADAPTER Adapter) {
  return ActionName(FlashStep(Adapter) ? Adapter->FlashAction : Adapter->PgAction);
}

// "2026-12-22T07:26:23.123Z"
std::string UtcNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc;
  gmtime_r(&now.tv_sec, &utc);
  char text[40];
  size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  snprintf(text + n, sizeof text - n, ".%03ldZ", now.tv_nsec / 1000000);
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// {"mac": "02:C0:DE:30:00:01", "sn": "46 33 2D 30 30 30 30 31"}, or null.
Json IdentityJson(const RUN_IDENTITY& id) {
  if (!id.HasNodeId && !id.HasSn) return nullptr;
  Json j = Json::object();
  j["mac"] = id.HasNodeId ? Json(HexPairs(id.NodeId, sizeof id.NodeId, ':')) : Json(nullptr);
  j["sn"] = id.HasSn ? Json(HexPairs(id.Sn, sizeof id.Sn, ' ')) : Json(nullptr);
  return j;
}

Json TextOrNull(const char* text) { return text ? Json(text) : Json(nullptr); }

}  // namespace

bool TraceLogOpen(ULONG editionBits) {
  const char* path = PlatformLogPath();
  if (!path) return true;
  // Non-blocking, so that a pipe nobody reads is refused rather than waited on.
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    fprintf(stderr, "--log %s: cannot be opened for appending: %s\n", path, strerror(errno));
    return false;
  }
  g_log.fd = fd;
  g_log.path = path;
  g_log.edition = EditionName(editionBits);
  g_log.host = HostName();
  return true;
}

namespace {

void StartTimes() {
  g_log.wallStart = std::chrono::steady_clock::now();
  g_log.virtualKnown = PlatVirtualTimeUs(&g_log.virtualStartUs);
}

}  // namespace

void TraceLogBeginAdapter(PMP_ADAPTER Adapter) {
  Adapter->IdentityFile = nullptr;
  Adapter->IdentityBefore = RUN_IDENTITY{};
  Adapter->IdentityAfter = RUN_IDENTITY{};
  g_log.flashStepDone = false;
  g_log.turnEnded = false;
  if (g_log.fd < 0) return;
  StartTimes();
}

bool TraceLogEndFlashStep(PMP_ADAPTER Adapter, int index, SHORT status) {
  bool written = TraceLogEndAdapter(Adapter, index, status);
  g_log.flashStepDone = true;
  g_log.turnEnded = !written;
  // The eFuse action notes its own file and identity; the board's MAC
  // address before it is the one the adapter answered with.
  Adapter->IdentityFile = nullptr;
  Adapter->IdentityAfter = RUN_IDENTITY{};
  if (g_log.fd >= 0) StartTimes();
  return written;
}

void TraceLogNoteBoard(PMP_ADAPTER Adapter) {
  if (g_log.fd < 0) return;
  UCHAR mac[NODE_ID_BYTES];
  for (ULONG k = 0; k < NODE_ID_BYTES; ++k) ReadPortUchar(Adapter, REG_IDR0 + k, &mac[k]);
  NoteRunIdentity(&Adapter->IdentityBefore, mac, nullptr);
}

bool TraceLogEndAdapter(PMP_ADAPTER Adapter, int index, SHORT status) {
  if (g_log.fd < 0 || g_log.turnEnded) return true;
  char pci[16];
  snprintf(pci, sizeof pci, "%02X:%02X.%X", Adapter->BusAry[index], Adapter->DevAry[index] & 0x1F,
           Adapter->FunAry[index] & 0x7);
  unsigned long long virtualNowUs = 0;
  bool virtualKnown = g_log.virtualKnown && PlatVirtualTimeUs(&virtualNowUs);
  auto wall = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_log.wallStart);

  Json line = Json::object();
  line["time"] = UtcNow();
  line["host"] = g_log.host;
  line["edition"] = g_log.edition;
  line["version"] = ProgramVersionText();
  line["programmer"] = TextOrNull(PlatformProgrammerText());
  line["pci"] = pci;
  line["model"] = TextOrNull(ChipTypeName(Adapter->GigChipType));
  line["mode"] = ModeText(Adapter);
  line["action"] = ActionText(Adapter);
  line["before"] = IdentityJson(Adapter->IdentityBefore);
  line["after"] = IdentityJson(Adapter->IdentityAfter);
  line["config"] = TextOrNull(Adapter->IdentityFile);
  line["status"] = status;
  // --verify: whether the flash was found to hold the image after the write.
  if (FlashStep(Adapter) && Adapter->FlashVerifyAfterWrite) line["verified"] = Adapter->FlashVerified != 0;
  line["virtual_us"] = virtualKnown ? Json(virtualNowUs - g_log.virtualStartUs) : Json(nullptr);
  line["wall_us"] = static_cast<long long>(wall.count());
  // Names from the command line or the system may hold any bytes: those
  // that are not UTF-8 are replaced rather than refused.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";

  // One write, so that lines of stations appending at once never mix.
  ssize_t n = write(g_log.fd, text.data(), text.size());
  std::string why;
  if (n < 0) {
    why = strerror(errno);
  } else if (static_cast<size_t>(n) != text.size()) {
    why = "only part of it was written; the disk may be full";
  } else if (fsync(g_log.fd) != 0 && errno != EINVAL) {  // EINVAL: nothing there to sync
    why = strerror(errno);
  }
  if (why.empty()) return true;
  PlatPrintf("\n Error: the log %s did not take the line of this adapter (%s).\n", g_log.path.c_str(), why.c_str());
  return false;
}

void TraceLogClose(void) {
  if (g_log.fd < 0) return;
  close(g_log.fd);
  g_log.fd = -1;
}
