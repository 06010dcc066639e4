// ethburn-line: the line view. Follows the stations' logs and serves a page
// that shows a supervisor the whole line, or writes it once (--once).
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "ledger/ledger.h"
#include "lineview/line_options.h"
#include "lineview/line_page.h"
#include "lineview/line_server.h"
#include "lineview/line_state.h"
#include "platform/file_replace.h"

namespace {

// How often the logs are looked at, and the ledger asked.
constexpr auto kLogPoll = std::chrono::milliseconds(500);
constexpr auto kLedgerPoll = std::chrono::seconds(5);
constexpr auto kLedgerRetry = std::chrono::seconds(15);

int WriteOnce(LineState* state, const LineOptions& o) {
  LineStatePollLogs(state);
  LineStateFinishLogs(state);
  for (const auto& f : state->follows) {
    if (!f->problem.empty()) {
      fprintf(stderr, "ethburn-line: the log %s %s\n", f->path.c_str(), f->problem.c_str());
      return 1;
    }
  }
  if (o.ledgerGiven) {
    LedgerConnection* connection = nullptr;
    LineStatePollLedger(state, o.conninfo, &connection);
    LedgerClose(connection);
  }
  nlohmann::ordered_json summary = LineStateSummary(state, LineNowMs(), false);
  std::string page = LinePageHtml(summary);
  std::string why;
  if (!ReplaceFileContent(o.once.c_str(), page.data(), page.size(), &why)) {
    fprintf(stderr, "ethburn-line: %s was not written: %s\n", o.once.c_str(), why.c_str());
    return 1;
  }
  printf("Wrote %s: %lld boards, %lld unreadable lines.\n", o.once.c_str(), summary["boards"].get<long long>(),
         summary["unreadable_lines"].get<long long>());
  return 0;
}

struct Stopper {
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  // Waits for the interval or the stop; true when it is time to stop.
  template <typename D>
  bool Wait(D interval) {
    std::unique_lock<std::mutex> guard(lock);
    return wake.wait_for(guard, interval, [this] { return stop; });
  }
  void Stop() {
    std::lock_guard<std::mutex> guard(lock);
    stop = true;
    wake.notify_all();
  }
};

int Serve(LineState* state, const LineOptions& o) {
  // The signals are taken by one thread of their own; every other thread
  // blocks them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  LineServer* server = LineServerCreate(state);
  std::string why;
  int port = LineServerBind(server, o.listenHost, o.listenPort, &why);
  if (port < 0) {
    fprintf(stderr, "ethburn-line: cannot listen on %s:%d: %s\n", o.listenHost.c_str(), o.listenPort, why.c_str());
    LineServerDestroy(server);
    return 1;
  }
  bool v6 = o.listenHost.find(':') != std::string::npos;
  printf("The line view of %zu log%s is at http://%s%s%s:%d/ (Ctrl-C stops it)\n", o.logs.size(),
         o.logs.size() == 1 ? "" : "s", v6 ? "[" : "", o.listenHost.c_str(), v6 ? "]" : "", port);
  fflush(stdout);

  Stopper stopper;
  std::thread reader([&] {
    do {
      LineStatePollLogs(state);
    } while (!stopper.Wait(kLogPoll));
  });
  std::thread ledger;
  if (o.ledgerGiven) {
    ledger = std::thread([&] {
      LedgerConnection* connection = nullptr;
      bool stop = false;
      while (!stop) {
        LineStatePollLedger(state, o.conninfo, &connection);
        // A ledger that does not answer is asked less often: each try says so.
        stop = stopper.Wait(connection ? kLedgerPoll : kLedgerRetry);
      }
      LedgerClose(connection);
    });
  }
  std::atomic<bool> serving{true};
  std::thread signaller([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    if (serving) LineServerStop(server);
    stopper.Stop();
  });

  LineServerRun(server);
  serving = false;
  stopper.Stop();
  // The signal thread waits for a signal: send it the one that ends it.
  pthread_kill(signaller.native_handle(), SIGTERM);
  signaller.join();
  reader.join();
  if (ledger.joinable()) ledger.join();
  LineServerDestroy(server);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  LineOptions options;
  std::string error;
  if (!LineParseOptions(argc, argv, &options, &error)) {
    fprintf(stderr, "ethburn-line: %s\n\n%s", error.c_str(), LineUsageText());
    return 2;
  }
  if (options.help) {
    fputs(LineUsageText(), stdout);
    return 0;
  }
  LineState state;
  LineStateInit(&state, options.logs, options.ledgerGiven, options.shiftStartMinutes);
  return options.once.empty() ? Serve(&state, options) : WriteOnce(&state, options);
}
