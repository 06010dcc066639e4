/*
 * Puts a LineState behind three GET routes: the page, the summary and the boards after a sequence
 * number. Create sets the limits and routes, Bind takes the port, Run then blocks its thread until
 * Stop is called from another, and Destroy comes after Run has returned. The handlers run on the
 * pool's workers and keep nothing between requests; the LineState functions they call do the
 * locking.
 */
#include "lineview/line_server.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>

#include "lineview/line_page.h"

struct LineServer {
  httplib::Server http;
  // Borrowed: the caller's state must outlive the server, since the handlers reach it through this
  // pointer.
  LineState* state;
};

namespace {

const char kPagePolicy[] =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self';"
    " img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void SendJson(httplib::Response& res, const nlohmann::ordered_json& j) {
  // Text stays UTF-8 here and needs no HTML escapes, as it is not placed in a page; invalid bytes
  // are replaced so that dump does not throw.
  res.set_content(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "application/json");
}

// "after=N": a sequence number of at most 18 digits.
bool ParseAfter(const std::string& text, long long* after) {
  // Eighteen digits stay below the long long limit of about 9.2e18, so std::stoll cannot throw.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *after = std::stoll(text);
  return true;
}

}  // namespace

LineServer* LineServerCreate(LineState* state) {
  LineServer* s = new LineServer;
  s->state = state;
  httplib::Server& h = s->http;
  h.new_task_queue = [] { return new httplib::ThreadPool(LINE_SERVER_WORKERS); };
  h.set_read_timeout(LINE_SERVER_TIMEOUT_S, 0);
  h.set_write_timeout(LINE_SERVER_TIMEOUT_S, 0);
  h.set_keep_alive_timeout(LINE_SERVER_TIMEOUT_S);
  h.set_keep_alive_max_count(100);
  h.set_payload_max_length(LINE_SERVER_BODY_MAX);
  // Answers go out at once, not after the client's delayed acknowledgement.
  h.set_tcp_nodelay(true);
  // A port another server holds is refused, not shared with it (the
  // library's default would let a second view take turns on the same port).
  h.set_socket_options([](socket_t sock) {
    // SO_REUSEADDR lets a restarted view bind again while old connections on the port are still
    // winding down.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  h.set_default_headers({{"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"}});

  h.Get("/", [s](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", kPagePolicy);
    res.set_content(LinePageHtml(LineStateSummary(s->state, LineNowMs(), true)), "text/html; charset=utf-8");
  });
  h.Get("/api/summary", [s](const httplib::Request&, httplib::Response& res) {
    SendJson(res, LineStateSummary(s->state, LineNowMs(), true));
  });
  h.Get("/api/boards", [s](const httplib::Request& req, httplib::Response& res) {
    long long after = 0;
    // Without the parameter, after stays 0; "after=" with nothing behind it gets the 400.
    if (req.has_param("after") && !ParseAfter(req.get_param_value("after"), &after)) {
      res.status = 400;
      res.set_content("after=N takes a board's sequence number\n", "text/plain");
      return;
    }
    SendJson(res, LineStateBoardsAfter(s->state, after, LineNowMs()));
  });
  return s;
}

int LineServerBind(LineServer* s, const std::string& host, int port, std::string* why) {
  // Cleared so that an older error is not reported as the reason; the library can also fail
  // without setting errno, hence the fallback text.
  errno = 0;
  // One library call returns the port it chose, the other just success, so both are brought to a
  // port or -1.
  int bound = port == 0 ? s->http.bind_to_any_port(host) : (s->http.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    *why = errno ? strerror(errno) : "not an address of this computer, or the port is taken";
    return -1;
  }
  return bound;
}

void LineServerRun(LineServer* s) { s->http.listen_after_bind(); }

void LineServerStop(LineServer* s) { s->http.stop(); }

void LineServerDestroy(LineServer* s) { delete s; }
