// The line view's web server: the page and its two JSON documents, nothing
// that changes anything, each request bounded in size and time.
#pragma once

#include <string>

#include "lineview/line_state.h"

// How long a client may take to send its request, or to take the answer,
// and how long an idle kept-alive connection is held: a client that sends
// nothing holds a worker no longer than this.
constexpr int LINE_SERVER_TIMEOUT_S = 5;
// Workers: clients that hold connections open take one each, the others
// are served by the rest.
constexpr int LINE_SERVER_WORKERS = 16;
// No request of the view carries a body.
constexpr size_t LINE_SERVER_BODY_MAX = 1024;

struct LineServer;

LineServer* LineServerCreate(LineState* state);
// Binds to host:port (0: any free port); the port bound, or -1 with *why.
int LineServerBind(LineServer* server, const std::string& host, int port, std::string* why);
// Serves until LineServerStop (from another thread).
void LineServerRun(LineServer* server);
void LineServerStop(LineServer* server);
void LineServerDestroy(LineServer* server);
