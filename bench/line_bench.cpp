// The line view with a long log: how many log lines a second it reads (the
// follower, the parser and the tally over a file of a million lines of
// eight stations), and how long /api/summary takes over HTTP with all of
// them read. Each against a target: the reading against 100,000 lines a
// second (a restart on a year's log takes seconds), the summary against
// 50 ms (the page asks every two seconds).
//
// Prints table rows in Markdown ("| measure | ours | target | ratio |"),
// above 1 being better than the target. Medians over the repetitions.
//
//   line_bench [lines [requests]]    (defaults 1000000 and 200)
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lineview/line_server.h"
#include "lineview/line_state.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLinesPerSecondTarget = 100000;
constexpr double kSummaryTargetMs = 50;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A log of `lines` runs of eight stations over the last day, one in
// seventeen failing, one in a hundred retried.
void WriteLog(const fs::path& path, long lines) {
  FILE* out = fopen(path.c_str(), "w");
  if (!out) {
    perror(path.c_str());
    exit(1);
  }
  long long now = static_cast<long long>(time(nullptr)) * 1000;
  long long step = 86400000LL / lines + 1;
  for (long k = 0; k < lines; ++k) {
    long long ms = now - 86400000LL + k * step;
    time_t s = static_cast<time_t>(ms / 1000);
    struct tm utc;
    gmtime_r(&s, &utc);
    char when[32];
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &utc);
    int status = k % 17 == 0 ? 1 : 0;
    long board = k - (k % 100 == 1 ? 1 : 0);
    fprintf(out,
            "{\"time\":\"%s.%03lldZ\",\"host\":\"station%ld\",\"edition\":\"F1BURN\",\"version\":\"2.30.0.41\","
            "\"programmer\":\"internal\",\"pci\":\"01:00.0\",\"model\":\"VXF3\",\"mode\":\"eeprom\","
            "\"action\":\"WriteEEPROM\",\"before\":{\"mac\":\"02:00:00:%02lX:%02lX:%02lX\",\"sn\":null},"
            "\"after\":%s,\"config\":\"F3.cfg\",\"status\":%d,\"virtual_us\":null,\"wall_us\":584000}\n",
            when, ms % 1000, k % 8 + 1, (board >> 16) & 0xFF, (board >> 8) & 0xFF, board & 0xFF,
            status ? "null" : "{\"mac\":\"02:C0:DE:30:00:01\",\"sn\":\"46 33 2D 30 30 30 30 31\"}", status);
  }
  fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? atol(argv[1]) : 1000000;
  int requests = argc > 2 ? atoi(argv[2]) : 200;
  if (lines < 1 || requests < 1) {
    fprintf(stderr, "usage: line_bench [lines [requests]]\n");
    return 2;
  }
  fs::path dir = fs::temp_directory_path() / ("ethburn-line-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path log = dir / "line.log";
  WriteLog(log, lines);

  LineState state;
  LineStateInit(&state, {log.string()}, false, 0);
  auto start = Clock::now();
  LineStatePollLogs(&state);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double perSecond = static_cast<double>(lines) / seconds;
  printf("| line view: log lines read per second (%ld lines of 8 stations, %.0f MB) | %.0f k | %.0f k (target) | %.2f |\n",
         lines, static_cast<double>(fs::file_size(log)) / 1e6, perSecond / 1e3, kLinesPerSecondTarget / 1e3,
         perSecond / kLinesPerSecondTarget);
  fflush(stdout);

  LineServer* server = LineServerCreate(&state);
  std::string why;
  int port = LineServerBind(server, "127.0.0.1", 0, &why);
  if (port < 0) {
    fprintf(stderr, "line_bench: cannot listen: %s\n", why.c_str());
    return 1;
  }
  std::thread serving([server] { LineServerRun(server); });
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::vector<double> ms;
  size_t bytes = 0;
  for (int k = 0; k < requests; ++k) {
    auto t0 = Clock::now();
    auto res = client.Get("/api/summary");
    if (!res || res->status != 200) {
      fprintf(stderr, "line_bench: /api/summary did not answer\n");
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    bytes = res->body.size();
  }
  double median = Median(ms);
  printf("| line view: GET /api/summary with %ld lines read (%zu kB, median of %d) | %.2f ms | %.0f ms (target) | %.2f |\n",
         lines, bytes / 1000, requests, median, kSummaryTargetMs, kSummaryTargetMs / median);
  LineServerStop(server);
  serving.join();
  LineServerDestroy(server);
  fs::remove_all(dir);
  return 0;
}
