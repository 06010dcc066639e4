// Runs one of the built executables as a child process: arguments passed
// as they are (no shell), standard input fed from a string, standard output
// and standard error collected separately.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int exitCode;     // the exit status; 128 + signal when killed; -1 when it could not run
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// exe is a path (or a name looked up on PATH); cwd, when not empty, is the
// child's working folder. A child still running after timeoutSeconds is
// killed and its exit code is 128 + SIGKILL.
RunResult RunTool(const std::string& exe, const std::vector<std::string>& args, const std::string& stdinText,
                  const std::string& cwd = "", int timeoutSeconds = 60);

// A child that runs while the test goes on: the test reads its standard
// output up to a text (a prompt), does what it must meanwhile, and then
// answers on its standard input. Killed when destroyed before Finish.
class RunningTool {
 public:
  RunningTool(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd = "");
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;
  // Whether text has appeared on standard output (false when the child
  // ended or the time passed first).
  bool WaitFor(const std::string& text, int timeoutSeconds = 60);
  bool Send(const std::string& text, int timeoutSeconds = 60);
  // Closes standard input, collects the rest and waits for the exit (a
  // child still running after timeoutSeconds is killed).
  RunResult Finish(int timeoutSeconds = 60);
  const std::string& Out() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The full path of an edition executable of this build, e.g. BinPath("f1burn").
std::string BinPath(const std::string& name);

}  // namespace testsupport
