// Child-process runner for the command-line tests.
#include "support/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

namespace testsupport {

namespace {

// Resetting to -1 makes a second call harmless, and the poll loop uses the sign to tell which
// pipes are still open.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A write to a child that has stopped reading must fail with EPIPE rather
// than end the test process.
void IgnoreSigpipe() {
  // The static initialiser runs once per process, however many tools are started.
  static const bool done = [] {
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    return true;
  }();
  (void)done;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(int in, int out, int err, const char* dir, const char* file, char* const* argv) {
  // An ignored signal stays ignored across exec, so without this reset the tool would run with the
  // parent's SIGPIPE setting.
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
  // The copies made by dup2 lose the close-on-exec flag and survive exec, while the original pipe
  // ends close there. Setup failures exit with 127, as a shell does for a command it cannot find.
  if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
  if (dir && chdir(dir) != 0) {
    static const char msg[] = "RunTool: cannot change to the working folder\n";
    ssize_t n = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)n;
    _exit(127);
  }
  execvp(file, argv);
  static const char msg[] = "RunTool: cannot execute the program\n";
  ssize_t n = write(STDERR_FILENO, msg, sizeof msg - 1);
  (void)n;
  _exit(127);
}

// A child with its three pipes, as the runners drive it.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};

// Starts exe in cwd; false with why set when it could not be started.
bool Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd, Child* child,
           std::string* why) {
  IgnoreSigpipe();
  // Everything the child needs is built before fork.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    for (int* p : {inPipe, outPipe, errPipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
    *why = std::string("RunTool: pipe failed: ") + strerror(errno);
    return false;
  }

  pid_t pid = fork();
  if (pid == 0) ExecChild(inPipe[0], outPipe[1], errPipe[1], cwd.empty() ? nullptr : cwd.c_str(), exe.c_str(), argv.data());

  CloseFd(inPipe[0]);
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  if (pid < 0) {
    CloseFd(inPipe[1]);
    CloseFd(outPipe[0]);
    CloseFd(errPipe[0]);
    *why = std::string("RunTool: fork failed: ") + strerror(errno);
    return false;
  }
  child->pid = pid;
  child->in = inPipe[1];
  child->out = outPipe[0];
  child->err = errPipe[0];
  fcntl(child->in, F_SETFL, fcntl(child->in, F_GETFL) | O_NONBLOCK);
  return true;
}

// Writes input to the child (from *written on) while it collects the
// child's output, until done() holds, both outputs have closed, or the
// deadline has passed; closeInput: standard input closes once input is
// written. False when the deadline passed (the child is then killed when
// kill is set).
bool Pump(Child& child, const std::string& input, size_t* written, bool closeInput, RunResult* result,
          std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done, bool kill) {
  if (closeInput && *written == input.size()) CloseFd(child.in);
  bool killed = false;
  char buffer[65536];
  while ((child.out >= 0 || child.err >= 0) && !done()) {
    struct pollfd fds[3];
    int n = 0;
    int inIdx = -1, outIdx = -1, errIdx = -1;
    if (child.in >= 0 && *written < input.size()) {
      fds[n] = {child.in, POLLOUT, 0};
      inIdx = n++;
    }
    if (child.out >= 0) {
      fds[n] = {child.out, POLLIN, 0};
      outIdx = n++;
    }
    if (child.err >= 0) {
      fds[n] = {child.err, POLLIN, 0};
      errIdx = n++;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (!kill) return false;
      if (!killed) ::kill(child.pid, SIGKILL);
      killed = true;
      // The pipes close when the child dies; keep draining what is left.
      left = std::chrono::milliseconds(1000);
    }
    int ready = poll(fds, n, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      if (killed) break;
      continue;
    }
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(child.in, input.data() + *written, input.size() - *written);
      if (w > 0) *written += static_cast<size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) CloseFd(child.in);
      if (closeInput && *written == input.size()) CloseFd(child.in);
    }
    auto drain = [&](int idx, int& fd, std::string& text) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLERR | POLLHUP))) return;
      ssize_t r = read(fd, buffer, sizeof buffer);
      if (r > 0) {
        text.append(buffer, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseFd(fd);
      }
    };
    drain(outIdx, child.out, result->out);
    drain(errIdx, child.err, result->err);
  }
  return !killed;
}

// Closes the pipes and waits for the child; its exit code goes to result.
void Reap(Child& child, RunResult* result) {
  CloseFd(child.in);
  CloseFd(child.out);
  CloseFd(child.err);
  if (child.pid < 0) return;
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) {
      child.pid = -1;
      return;
    }
  }
  child.pid = -1;
  if (WIFEXITED(status)) {
    result->exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result->exitCode = 128 + WTERMSIG(status);
  }
}

std::chrono::steady_clock::time_point After(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

}  // namespace

RunResult RunTool(const std::string& exe, const std::vector<std::string>& args, const std::string& stdinText,
                  const std::string& cwd, int timeoutSeconds) {
  RunResult result{-1, "", ""};
  Child child;
  if (!Spawn(exe, args, cwd, &child, &result.err)) return result;
  size_t written = 0;
  Pump(child, stdinText, &written, true, &result, After(timeoutSeconds), [] { return false; }, true);
  Reap(child, &result);
  return result;
}

struct RunningTool::State {
  Child child;
  RunResult result{-1, "", ""};
};

RunningTool::RunningTool(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd)
    : state_(new State) {
  Spawn(exe, args, cwd, &state_->child, &state_->result.err);
}

RunningTool::~RunningTool() {
  if (state_->child.pid > 0) kill(state_->child.pid, SIGKILL);
  Reap(state_->child, &state_->result);
}

bool RunningTool::WaitFor(const std::string& text, int timeoutSeconds) {
  size_t none = 0;
  const std::string& out = state_->result.out;
  Pump(state_->child, "", &none, false, &state_->result, After(timeoutSeconds),
       [&] { return out.find(text) != std::string::npos; }, false);
  return out.find(text) != std::string::npos;
}

bool RunningTool::Send(const std::string& text, int timeoutSeconds) {
  size_t written = 0;
  Pump(state_->child, text, &written, false, &state_->result, After(timeoutSeconds),
       [&] { return written == text.size(); }, false);
  return written == text.size();
}

RunResult RunningTool::Finish(int timeoutSeconds) {
  size_t none = 0;
  Pump(state_->child, "", &none, true, &state_->result, After(timeoutSeconds), [] { return false; }, true);
  Reap(state_->child, &state_->result);
  return state_->result;
}

const std::string& RunningTool::Out() const { return state_->result.out; }

std::string BinPath(const std::string& name) { return std::string(ETHBURN_BIN_DIR) + "/" + name; }

}  // namespace testsupport
