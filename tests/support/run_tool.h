// Runs one of the built executables as a child process: arguments passed
// as they are (no shell), standard input fed from a string, standard output
// and standard error collected separately.
#pragma once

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

// The full path of an edition executable of this build, e.g. BinPath("f1burn").
std::string BinPath(const std::string& name);

}  // namespace testsupport
