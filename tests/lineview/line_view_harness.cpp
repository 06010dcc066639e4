/*
 * Builds synthetic log lines and runs a real ethburn-line process for tests to query over HTTP.
 * LogLine turns a LoggedRun into one JSON line whose times come from NowMs and MinutesAgo.
 * ServedLineView forks the program, learns its port from the first line it prints, and signals and
 * reaps it on destruction. WaitForSummary polls through Summary, which fetches through Get, so a
 * failed request surfaces as a value that is no JSON object.
 */
#include "lineview/line_view_harness.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <thread>

#include "support/run_tool.h"

namespace linetest {

namespace {

// Formats UTC with exactly three millisecond digits: 1797925267573 gives
// "2026-12-22T07:41:07.573Z".
std::string IsoTime(long long ms) {
  time_t s = static_cast<time_t>(ms / 1000);
  struct tm utc;
  gmtime_r(&s, &utc);
  char text[48];
  size_t n = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  snprintf(text + n, sizeof text - n, ".%03lldZ", ms % 1000);
  return text;
}

}  // namespace

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long long MinutesAgo(double minutes) { return NowMs() - static_cast<long long>(minutes * 60000); }

std::string LogLine(const LoggedRun& r) {
  nlohmann::ordered_json j;
  // A timeMs of 0 means unset and takes the current time, so the epoch itself cannot be logged.
  j["time"] = IsoTime(r.timeMs ? r.timeMs : NowMs());
  j["host"] = r.host;
  j["edition"] = "F1BURN";
  j["version"] = "2.30.0.41";
  j["programmer"] = "sim:board.json";
  j["pci"] = r.pci;
  j["model"] = r.model;
  j["mode"] = r.mode;
  j["action"] = r.action;
  j["before"] = {{"mac", r.before}, {"sn", nullptr}};
  j["after"] = r.mac.empty() ? nlohmann::ordered_json(nullptr)
                             : nlohmann::ordered_json{{"mac", r.mac}, {"sn", r.sn.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.sn)}};
  j["config"] = r.source;
  // A negative left is written as null, which keeps "not known" apart from 0, a source that has
  // run out.
  if (!r.identityState.empty()) {
    j["identity"] = {{"state", r.identityState}, {"mac", r.identityMac}, {"source", r.source},
                     {"left", r.left >= 0 ? nlohmann::ordered_json(r.left) : nlohmann::ordered_json(nullptr)}};
  }
  j["status"] = r.status;
  j["virtual_us"] = nullptr;
  j["wall_us"] = r.wallUs;
  return j.dump() + "\n";
}

const nlohmann::json& StationIn(const nlohmann::json& summary, const std::string& host) {
  for (const auto& st : summary["stations"]) {
    if (st["host"] == host) return st;
  }
  // Static, so the reference returned for a missing station stays valid; a found station is a
  // reference into the caller's summary, which must outlive it.
  static const nlohmann::json none;
  ADD_FAILURE() << "no station " << host;
  return none;
}

int ConnectLocal(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Null means the script element was not found or not closed; text that is no JSON gives a
// discarded value instead of an exception.
nlohmann::json PageData(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"line-data\">";
  size_t at = html.find(open);
  if (at == std::string::npos) return nullptr;
  at += open.size();
  size_t end = html.find("</script>", at);
  if (end == std::string::npos) return nullptr;
  return nlohmann::json::parse(html.substr(at, end - at), nullptr, false);
}

ServedLineView::ServedLineView(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return;
  std::vector<std::string> all = {testsupport::BinPath("ethburn-line"), "--listen", "127.0.0.1:0"};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers reach into the strings of `all`, which must not change or go away before execv.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves without running the exit handlers and stream
    // flushes inherited from the test process.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or the read loop would not see end of file
  // when the child exits without printing a line.
  close(out[1]);
  // Its first line names the address: "... is at http://127.0.0.1:PORT/ ...".
  std::string line;
  char c;
  while (line.size() < 4096 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  size_t at = line.find("http://127.0.0.1:");
  if (at != std::string::npos) port_ = atoi(line.c_str() + at + 17);
}

ServedLineView::~ServedLineView() {
  // Without a child there is nothing to stop, and kill with -1 would signal every process the test
  // may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Allows 200 waits of 25 ms, about five seconds, for a normal exit. Once this loop has reaped
  // the child, the next waitpid returns -1, not 0, so SIGKILL is skipped.
  for (int k = 0; k < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

std::string ServedLineView::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// On -1 the body is left as it was; it may be null when only the status matters.
int ServedLineView::Get(const std::string& path, std::string* body) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(5, 0);
  auto res = client.Get(path.c_str());
  if (!res) return -1;
  if (body) *body = res->body;
  return res->status;
}

nlohmann::json ServedLineView::Summary() const {
  std::string body;
  if (Get("/api/summary", &body) != 200) return nullptr;
  return nlohmann::json::parse(body, nullptr, false);
}

nlohmann::json ServedLineView::WaitForSummary(const std::function<bool(const nlohmann::json&)>& pred,
                                              std::chrono::seconds deadline) const {
  auto end = std::chrono::steady_clock::now() + deadline;
  nlohmann::json s;
  do {
    s = Summary();
    // The type check comes first, so pred is not handed the null or discarded value of a failed
    // fetch.
    if (s.is_object() && pred(s)) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  // Reached at the deadline, so the result may be no object or may not satisfy pred; callers have
  // to check it.
  return s;
}

}  // namespace linetest
