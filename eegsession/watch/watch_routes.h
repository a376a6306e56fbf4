// What each request gets, decided in one place: the checks that every
// request passes first (one plain Host header, Fetch Metadata, the loopback
// name or the token), then its route. Every route is a method and a path;
// the methods are GET and HEAD, and a route that writes (POST) is added to
// the table in watch_routes.cpp behind the same checks. The connection
// (http_connection.h) only carries the answer.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using WatchRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The newest of what the watching loop handed over, shared by every answer.
struct Published {
    std::shared_ptr<const std::string> state;
    std::shared_ptr<const std::string> markers;
    std::shared_ptr<const std::string> intervals;
};

class Marking;

struct RouteContext {
    const std::string& token;  // empty: loopback only
    int port;
    const Published& published;
    bool streamsFull;  // every event stream's place is taken
    Marking* marking;                 // with --conditions, else null
    const std::string& markingPage;  // the page with the marks' secret
};

struct Answer {
    unsigned status = 200;
    const char* contentType = "text/plain; charset=utf-8";
    const char* bytes = "";
    std::size_t size = 0;
    std::shared_ptr<const std::string> held;  // keeps `bytes` while it is sent
    std::vector<std::pair<std::string, std::string>> headers;
    bool eventStream = false;  // the connection carries the events from now on
    bool close = false;        // the connection ends after the answer
};

// Sent with every answer, event streams and refusals included.
extern const std::pair<const char*, const char*> GUARD_HEADERS[3];

Answer answerRequest(const WatchRequest& request, const RouteContext& context);

// The answer to a request the connection refused before any route: 400,
// 413, 414 or 431, with its text. The connection ends after it.
Answer refusal(unsigned status);
