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

}  // namespace

RunResult RunTool(const std::string& exe, const std::vector<std::string>& args, const std::string& stdinText,
                  const std::string& cwd, int timeoutSeconds) {
  RunResult result{-1, "", ""};
  IgnoreSigpipe();

  // Everything the child needs is built before fork.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(exe);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in words, which must stay unchanged until the child has
  // been started.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  // Without close-on-exec the child would inherit the write end of its own standard input and
  // could wait forever for end of file.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    for (int* p : {inPipe, outPipe, errPipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
    result.err = std::string("RunTool: pipe failed: ") + strerror(errno);
    return result;
  }

  pid_t pid = fork();
  if (pid == 0) ExecChild(inPipe[0], outPipe[1], errPipe[1], cwd.empty() ? nullptr : cwd.c_str(), exe.c_str(), argv.data());

  // The parent has to give up the child's ends: an output write end left open here would keep read
  // from reporting end of file.
  CloseFd(inPipe[0]);
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  if (pid < 0) {
    CloseFd(inPipe[1]);
    CloseFd(outPipe[0]);
    CloseFd(errPipe[0]);
    result.err = std::string("RunTool: fork failed: ") + strerror(errno);
    return result;
  }

  int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
  // With a blocking write, a large input could stall the parent while the child is stalled on a
  // full output pipe, and neither would move again.
  fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  // Closing at once gives the child an immediate end of file.
  if (stdinText.empty()) CloseFd(inFd);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool killed = false;
  char buffer[65536];
  // The loop ends when both outputs are closed; input not yet accepted by then is dropped.
  while (outFd >= 0 || errFd >= 0) {
    struct pollfd fds[3];
    int n = 0;
    int inIdx = -1, outIdx = -1, errIdx = -1;
    if (inFd >= 0) {
      fds[n] = {inFd, POLLOUT, 0};
      inIdx = n++;
    }
    if (outFd >= 0) {
      fds[n] = {outFd, POLLIN, 0};
      outIdx = n++;
    }
    if (errFd >= 0) {
      fds[n] = {errFd, POLLIN, 0};
      errIdx = n++;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (!killed) kill(pid, SIGKILL);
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
      // After the kill, a full second of silence ends the reading, since a descendant of the child
      // may still hold the pipes open.
      if (killed) break;
      continue;
    }
    // Error and hang-up events also lead to the write, which then fails with EPIPE and closes the
    // descriptor. EAGAIN and EINTR keep it open for another round.
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(inFd, stdinText.data() + written, stdinText.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == stdinText.size()) CloseFd(inFd);
    }
    // Reads at most one buffer per round, so both streams keep draining. A hang-up can arrive with
    // data still queued, so only a read of 0 or a real error closes the pipe.
    auto drain = [&](int idx, int& fd, std::string& text) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLERR | POLLHUP))) return;
      ssize_t r = read(fd, buffer, sizeof buffer);
      if (r > 0) {
        text.append(buffer, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseFd(fd);
      }
    };
    drain(outIdx, outFd, result.out);
    drain(errIdx, errFd, result.err);
  }
  CloseFd(inFd);
  CloseFd(outFd);
  CloseFd(errFd);

  int status = 0;
  // An interrupted wait is repeated; another failure leaves the exit code at -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child killed at the timeout by signal 9 reports 137.
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

std::string BinPath(const std::string& name) { return std::string(ETHBURN_BIN_DIR) + "/" + name; }

}  // namespace testsupport
