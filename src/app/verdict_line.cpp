// The verdict line: built from what the identity layer kept of the action's
// identity, the status in words and the action's time.
#include "app/verdict_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/action_clock.h"
#include "app/action_names.h"
#include "app/run_options.h"
#include "core/hex_text.h"
#include "core/status_texts.h"
#include "hw/chip_models.h"
#include "identity/identity.h"
#include "identity/identity_advance.h"
#include "platform/platform.h"

namespace {

// 65530 -> "65,530"
std::string Grouped(unsigned long long n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

// " MAC 02:C0:DE:30:00:05 SN F3-00005": what the board holds after the
// write, as read from it (an eFuse keeps the serial number it was given
// first), else what the write gave it.
std::string IdentityWords(const RUN_IDENTITY& board, const IDENTITY_RECORD& record) {
  std::string words;
  if (board.HasNodeId || record.Given.HasNodeId) words += " MAC " + MacText(board.HasNodeId ? board.NodeId : record.Given.NodeId);
  if (board.HasSn || record.Given.HasSn) words += " SN " + SerialNumberText(board.HasSn ? board.Sn : record.Given.Sn);
  return words;
}

bool UseColor() {
  switch (RunOptionsInForce().color) {
    case VERDICT_COLOR_ALWAYS: return true;
    case VERDICT_COLOR_NEVER: return false;
    case VERDICT_COLOR_AUTO: break;
  }
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace

std::string MacText(const UCHAR* mac) { return HexPairs(mac, 6, ':'); }

std::string SerialNumberText(const UCHAR* sn) {
  std::string text = SerialText(sn);
  return text.empty() ? HexPairs(sn, 8, '\0') : text;
}

namespace {

// An action's verdict as it ended: everything the line says, so that the
// line can be made at the end of the run.
struct Verdict {
  std::string head;  // "01:00.0 VXF3 eeprom-write"
  SHORT status;
  UCHAR cause;
  IDENTITY_RECORD identity;
  RUN_IDENTITY board;  // read from the board after the action
  bool leftKnown;
  unsigned long long left;
  double seconds;
  bool rework;
  UCHAR reworkNodeId[6];
};

std::vector<Verdict> g_verdicts;

std::string Text(const Verdict& v, SHORT status, UCHAR cause) {
  std::string line = std::string(status == 0 ? "PASS " : "FAIL ") + v.head;
  const IDENTITY_RECORD& record = v.identity;
  const char* outcome = IdentityOutcomeWord(record);
  if (status == 0) {
    if (record.State == IDENTITY_STATE_USED) line += IdentityWords(v.board, record);
    char seconds[32];
    snprintf(seconds, sizeof seconds, " %.2f s", v.seconds);
    line += seconds;
    if (record.State == IDENTITY_STATE_USED && v.leftKnown) {
      line += "; " + Grouped(v.left) + (v.left == 1 ? " identity left" : " identities left");
    }
  } else {
    const STATUS_TEXT& text = FindStatusText(status, cause);
    line += " status " + std::to_string(status) + " (" + text.name + "): " + text.what + "; " + text.todo;
    if (outcome && record.Given.HasNodeId) line += "; MAC " + MacText(record.Given.NodeId) + " " + outcome;
  }
  if (v.rework) line += "; REWORK: the board held " + MacText(v.reworkNodeId);
  return line;
}

}  // namespace

void NoteVerdict(PMP_ADAPTER Adapter, int index, SHORT status, bool flashStep) {
  const char* model = ChipTypeName(Adapter->GigChipType);
  Verdict v = {};
  v.head = AdapterPciText(Adapter, index) + " " + (model ? model : "unknown") + " " + ActionLabel(Adapter, flashStep);
  v.status = status;
  v.cause = Adapter->FailureCause;
  v.identity = Adapter->Identity;
  v.board = Adapter->IdentityAfter;
  v.leftKnown = Adapter->Identity.State == IDENTITY_STATE_USED && IdentitiesLeft(Adapter, &v.left);
  v.seconds = ActionClockSeconds();
  v.rework = Adapter->Rework != 0;
  memcpy(v.reworkNodeId, Adapter->ReworkNodeId, sizeof v.reworkNodeId);
  g_verdicts.push_back(v);
}

std::vector<std::string> TakeVerdictTexts(SHORT runStatus, UCHAR cause) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < g_verdicts.size(); ++k) {
    const Verdict& v = g_verdicts[k];
    const bool last = k + 1 == g_verdicts.size();
    if (last && v.status == 0 && runStatus != 0) {
      lines.push_back(Text(v, runStatus, cause));
    } else {
      lines.push_back(Text(v, v.status, v.cause));
    }
  }
  g_verdicts.clear();
  return lines;
}

void PrintVerdicts(SHORT runStatus, UCHAR cause) {
  std::vector<std::string> lines = TakeVerdictTexts(runStatus, cause);
  if (RunOptionsInForce().quiet || lines.empty()) return;
  fflush(stdout);
  // A terminal shows both outputs on one screen: the verdict starts a line
  // of its own.
  const char* lead = PlatOutputIsTerminal() && !PlatOutputEndsLine() ? "\n" : "";
  const bool color = UseColor();
  for (const std::string& line : lines) {
    if (color) {
      const char* on = line.compare(0, 4, "PASS") == 0 ? "\x1b[32m" : "\x1b[31m";
      fprintf(stderr, "%s%s%s\x1b[0m%s\n", lead, on, line.substr(0, 4).c_str(), line.c_str() + 4);
    } else {
      fprintf(stderr, "%s%s\n", lead, line.c_str());
    }
    lead = "";
  }
  fflush(stderr);
}
