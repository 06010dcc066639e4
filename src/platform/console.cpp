// The console: output, key reads, standard-input reads, screen and colour.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "platform/platform.h"

namespace {

bool InputIsTerminal() {
  static const bool tty = isatty(STDIN_FILENO) == 1;
  return tty;
}

bool OutputIsTerminal() {
  static const bool tty = isatty(STDOUT_FILENO) == 1;
  return tty;
}

// A second key code pending after an extended key (0 first, then this).
int g_pendingKey = -1;

// Waits until standard input has a byte (1), the time runs out (0) or a
// stop signal came (-1), also one that came just before the wait: the stop
// signals are blocked while the note is looked at, and ppoll unblocks them
// as it starts to wait.
int WaitForInput(int timeoutMs) {
  sigset_t stops, saved;
  sigemptyset(&stops);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signo);
  sigprocmask(SIG_BLOCK, &stops, &saved);
  int result = -1;
  if (PlatStopSignal() == 0) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    struct timespec ts = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    int n = ppoll(&pfd, 1, timeoutMs >= 0 ? &ts : nullptr, &saved);
    result = n > 0 ? 1 : n == 0 ? 0 : -1;
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return result;
}

// Raw-mode read of one byte from the terminal; -1 on end of input or a stop
// signal, -2 when the time ran out.
int ReadRawByte(int timeoutMs) {
  int ready = WaitForInput(timeoutMs);
  if (ready <= 0) return ready == 0 ? -2 : -1;
  unsigned char c;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  return n == 1 ? c : -1;
}

// Terminal escape sequences of the cursor and function keys, mapped to the
// codes that follow the 0 of an extended key.
int ExtendedCodeFor(int final, int param) {
  switch (final) {
    case 'A': return 72;  // up
    case 'B': return 80;  // down
    case 'C': return 77;  // right
    case 'D': return 75;  // left
    case 'H': return 71;  // home
    case 'F': return 79;  // end
    case 'P': return 59;  // F1
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    case '~':
      switch (param) {
        case 2: return 82;  // insert
        case 3: return 83;  // delete
        case 5: return 73;  // page up
        case 6: return 81;  // page down
        default: return 0x7F;
      }
    default: return 0x7F;
  }
}

int GetKeyFromTerminal() {
  fflush(stdout);
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return PLAT_KEY_ESC;
  struct termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int c = ReadRawByte(-1);
  int result;
  if (c < 0) {
    result = PLAT_KEY_ESC;
  } else if (c == PLAT_KEY_ESC) {
    // A lone Esc, or the start of a key's escape sequence.
    int c2 = ReadRawByte(30);
    if (c2 == '[' || c2 == 'O') {
      int param = 0;
      int c3 = ReadRawByte(30);
      while (c3 >= '0' && c3 <= '9') {
        param = param * 10 + (c3 - '0');
        c3 = ReadRawByte(30);
      }
      g_pendingKey = ExtendedCodeFor(c3, param);
      result = 0;
    } else {
      result = PLAT_KEY_ESC;
    }
  } else if (c == '\n') {
    result = '\r';
  } else {
    result = c;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return result;
}

}  // namespace

namespace {
// The last character the program's own texts put out (0: none yet).
char g_lastOut = '\0';
bool g_discardOutput = false;
}  // namespace

void PlatDiscardOutput(bool discard) { g_discardOutput = discard; }

int PlatPrintf(const char* format, ...) {
  if (g_discardOutput) return 0;
  va_list args;
  va_start(args, format);
  char text[512];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  if (static_cast<size_t>(n) < sizeof text) {
    fwrite(text, 1, static_cast<size_t>(n), stdout);
    if (n > 0) g_lastOut = text[n - 1];
  } else {
    std::vector<char> long_text(static_cast<size_t>(n) + 1);
    vsnprintf(long_text.data(), long_text.size(), format, again);
    fwrite(long_text.data(), 1, static_cast<size_t>(n), stdout);
    g_lastOut = long_text[static_cast<size_t>(n) - 1];
  }
  va_end(again);
  return n;
}

bool PlatOutputEndsLine(void) { return g_lastOut == '\0' || g_lastOut == '\n'; }

bool PlatOutputIsTerminal(void) { return OutputIsTerminal(); }

int PlatGetKey(void) {
  if (g_pendingKey >= 0) {
    int key = g_pendingKey;
    g_pendingKey = -1;
    return key;
  }
  if (InputIsTerminal()) return GetKeyFromTerminal();
  fflush(stdout);
  if (PlatStopSignal() != 0) return PLAT_KEY_ESC;
  int c = getchar();
  return c == EOF ? PLAT_KEY_ESC : c;
}

int PlatReadChar(void) {
  fflush(stdout);
  return getchar();
}

int PlatReadWord(char* buffer, size_t maxLen) {
  fflush(stdout);
  size_t n = 0;
  int c = getchar();
  while (c != EOF && isspace(c)) c = getchar();
  while (c != EOF && !isspace(c)) {
    if (n < maxLen) buffer[n++] = static_cast<char>(c);
    if (n == maxLen) break;
    c = getchar();
  }
  buffer[n] = '\0';
  return n > 0 ? 1 : 0;
}

void PlatClearScreen(void) {
  if (OutputIsTerminal()) {
    fputs("\x1b[2J\x1b[H", stdout);
  }
}

void PlatSetColor(int color) {
  if (!OutputIsTerminal()) return;
  // Console colour numbers (0-15) to terminal colours.
  static const int kAnsi[8] = {30, 34, 32, 36, 31, 35, 33, 37};
  int base = kAnsi[color & 7];
  if (color & 8) {
    printf("\x1b[1;%dm", base);
  } else {
    printf("\x1b[0;%dm", base);
  }
}
