// Synthetic logs and a running ethburn-line for the line view's tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace linetest {

// One run as a station logs it; the fields of the newer stations are
// written only when `identityState` is set.
struct LoggedRun {
  std::string host = "station1";
  long long timeMs = 0;
  std::string pci = "01:00.0";
  std::string model = "VXF3";
  std::string mode = "eeprom";
  std::string action = "WriteEEPROM";
  int status = 0;
  std::string before = "02:00:00:00:00:01";
  std::string mac;  // after the run; none: "after" is null
  std::string sn;
  std::string identityState;
  std::string identityMac;
  std::string source = "F3.cfg";
  long long left = -1;
  long long wallUs = 580000;
};

std::string LogLine(const LoggedRun& run);
// Now, and minutes before it, in milliseconds since 1970.
long long NowMs();
long long MinutesAgo(double minutes);
// The page's embedded summary.
nlohmann::json PageData(const std::string& html);
// A station of a summary by host; a test failure (and null) when it has none.
const nlohmann::json& StationIn(const nlohmann::json& summary, const std::string& host);
// A client connected to 127.0.0.1:port, or -1.
int ConnectLocal(int port);

// ethburn-line serving on a free port of 127.0.0.1, stopped when it goes.
class ServedLineView {
 public:
  explicit ServedLineView(const std::vector<std::string>& args);
  ~ServedLineView();
  ServedLineView(const ServedLineView&) = delete;
  ServedLineView& operator=(const ServedLineView&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  // GET on the server: the status (-1 when it did not answer) and the body.
  int Get(const std::string& path, std::string* body) const;
  nlohmann::json Summary() const;
  // Polls the summary until pred holds or the deadline passes; the last one.
  nlohmann::json WaitForSummary(const std::function<bool(const nlohmann::json&)>& pred,
                                std::chrono::seconds deadline = std::chrono::seconds(20)) const;

 private:
  pid_t pid_ = -1;
  int port_ = -1;
};

}  // namespace linetest
