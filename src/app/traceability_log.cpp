#include "app/traceability_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "app/action_clock.h"
#include "app/action_names.h"
#include "app/texts.h"
#include "core/hex_text.h"
#include "core/program_version.h"
#include "core/status_texts.h"
#include "hw/chip_models.h"
#include "hw/port_access.h"
#include "hw/regs.h"
#include "identity/identity.h"
#include "identity/identity_advance.h"
#include "platform/platform.h"

namespace {

using Json = nlohmann::ordered_json;

struct TraceLog {
  int fd = -1;
  std::string path;
  std::string edition;
  std::string host;
  bool flashStepDone = false;  // this adapter's flash line is written
  bool turnEnded = false;      // its flash line failed: the eFuse action does not run
};

TraceLog g_log;

// /flash /efuse runs two actions on an adapter, each with its own line: the
// flash action's, then (once it has been written) the eFuse action's.
bool FlashStep(PMP_ADAPTER Adapter) { return (Adapter->PgMode & PG_MODE_FLASH) && !g_log.flashStepDone; }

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

Json SnTextJson(bool has, const UCHAR* sn) {
  std::string text = has ? SerialText(sn) : "";
  return text.empty() ? Json(nullptr) : Json(text);
}

// "mac", "sn" and "sn_text" of an identity (null where not known).
void AddIdentityFields(Json& j, const RUN_IDENTITY& id) {
  j["mac"] = id.HasNodeId ? Json(HexPairs(id.NodeId, sizeof id.NodeId, ':')) : Json(nullptr);
  j["sn"] = id.HasSn ? Json(HexPairs(id.Sn, sizeof id.Sn, ' ')) : Json(nullptr);
  j["sn_text"] = SnTextJson(id.HasSn, id.Sn);
}

// {"mac": "02:C0:DE:30:00:01", "sn": "46 33 2D 30 30 30 30 31", "sn_text":
// "F3-00001"}, or null.
Json IdentityJson(const RUN_IDENTITY& id) {
  if (!id.HasNodeId && !id.HasSn) return nullptr;
  Json j = Json::object();
  AddIdentityFields(j, id);
  return j;
}

// What the action did with the identity it handed out, or null.
Json OutcomeJson(PMP_ADAPTER Adapter) {
  const IDENTITY_RECORD& record = Adapter->Identity;
  const char* outcome = IdentityOutcomeWord(record);
  if (!outcome) return nullptr;
  Json j = Json::object();
  j["state"] = outcome;
  AddIdentityFields(j, record.Given);
  j["source"] = IdentitySourceText(Adapter);
  unsigned long long left = 0;
  j["left"] = IdentitiesLeft(Adapter, &left) ? Json(left) : Json(nullptr);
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

void TraceLogBeginAdapter(PMP_ADAPTER Adapter) {
  Adapter->IdentityFile = nullptr;
  Adapter->IdentityBefore = RUN_IDENTITY{};
  Adapter->IdentityAfter = RUN_IDENTITY{};
  g_log.flashStepDone = false;
  g_log.turnEnded = false;
}

bool TraceLogIsOpen(void) { return g_log.fd >= 0; }

bool TraceLogEndFlashStep(PMP_ADAPTER Adapter, int index, SHORT status) {
  bool written = TraceLogEndAdapter(Adapter, index, status);
  g_log.flashStepDone = true;
  g_log.turnEnded = !written;
  // The eFuse action notes its own file and identity; the board's MAC
  // address before it is the one the adapter answered with.
  Adapter->IdentityFile = nullptr;
  Adapter->IdentityAfter = RUN_IDENTITY{};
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
  unsigned long long virtualUs = 0;
  bool virtualKnown = ActionClockVirtualUs(&virtualUs);
  const bool flashStep = FlashStep(Adapter);

  Json line = Json::object();
  line["time"] = UtcNow();
  line["host"] = g_log.host;
  line["edition"] = g_log.edition;
  line["version"] = ProgramVersionText();
  line["programmer"] = TextOrNull(PlatformProgrammerText());
  line["pci"] = AdapterPciText(Adapter, index);
  line["model"] = TextOrNull(ChipTypeName(Adapter->GigChipType));
  line["mode"] = ModeLabel(Adapter, flashStep);
  line["action"] = ActionLabel(Adapter, flashStep);
  line["before"] = IdentityJson(Adapter->IdentityBefore);
  line["after"] = IdentityJson(Adapter->IdentityAfter);
  line["identity"] = OutcomeJson(Adapter);
  line["config"] = TextOrNull(Adapter->IdentityFile);
  line["status"] = status;
  line["status_name"] = FindStatusText(status, Adapter->FailureCause).name;
  line["rework"] = Adapter->Rework ? Json(HexPairs(Adapter->ReworkNodeId, 6, ':')) : Json(nullptr);
  // Whether the write was read back in the run; --verify: whether the flash
  // was found to hold the image after the write.
  // Absent when the run read nothing back.
  if (Adapter->WriteVerified >= 0) line["verified"] = Adapter->WriteVerified == 1;
  if (flashStep && Adapter->FlashVerifyAfterWrite) line["verified"] = Adapter->FlashVerified != 0;
  line["virtual_us"] = virtualKnown ? Json(virtualUs) : Json(nullptr);
  line["wall_us"] = ActionClockWallUs();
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
