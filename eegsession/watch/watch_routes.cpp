// The checks and the routes. A refused request gets its status and a short
// text, never a repetition of what it sent.
#include "watch/watch_routes.h"

#include <boost/beast/http/field.hpp>

#include "watch/access_rules.h"
#include "watch/marking.h"
#include "watch/page_files.h"

namespace http = boost::beast::http;

// Decides what each request gets without touching the socket: a request and a RouteContext go in,
// an Answer comes out. answerRequest runs the checks in a fixed order (Host, Fetch Metadata, token
// or loopback name) and only then lets routed choose among the marking, the page's files and the
// JSON and event routes. An Answer points at its bytes rather than owning them, so they must be
// literals, longer-lived buffers or a shared string kept in `held`. The headers below are not
// added to any answer here.
const std::pair<const char*, const char*> GUARD_HEADERS[3] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
};

namespace {

// Both parts stay as they were sent, with no percent escapes decoded, so "/state%2Ejson" matches
// nothing in GET_ROUTES.
struct Target {
    std::string path;
    std::string query;
};

using Serve = Answer (*)(const RouteContext&);

struct Route {
    const char* path;
    Serve serve;
};

// The text is not copied and `held` stays empty, so pass only literals.
Answer textAnswer(unsigned status, const char* text) {
    Answer answer;
    answer.status = status;
    answer.bytes = text;
    answer.size = std::char_traits<char>::length(text);
    return answer;
}

// Holding a share of the string keeps `bytes` valid while the answer is sent, even if a newer
// state is published meanwhile. `json` must not be null.
Answer jsonAnswer(const std::shared_ptr<const std::string>& json) {
    Answer answer;
    answer.contentType = "application/json";
    answer.held = json;
    answer.bytes = json->data();
    answer.size = json->size();
    answer.headers.emplace_back("Cache-Control", "no-store");
    return answer;
}

Answer serveState(const RouteContext& context) { return jsonAnswer(context.published.state); }
Answer serveMarkers(const RouteContext& context) { return jsonAnswer(context.published.markers); }
Answer serveIntervals(const RouteContext& context) {
    return jsonAnswer(context.published.intervals);
}

// An accepted stream has no bytes of its own: `eventStream` tells the connection to carry on with
// the events. When the places are taken, the client gets a 503 and loses its connection.
Answer serveEvents(const RouteContext& context) {
    if (context.streamsFull) {
        Answer full = textAnswer(503, "Too many event streams\n");
        full.close = true;
        return full;
    }
    Answer answer;
    answer.contentType = "text/event-stream";
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.eventStream = true;
    return answer;
}

// Searched last, after the marking and the page's files, and matched on the whole path.
const Route GET_ROUTES[] = {
    {"/state.json", serveState},
    {"/markers.json", serveMarkers},
    {"/intervals.json", serveIntervals},
    {"/events", serveEvents},
};

// Splits at the first question mark only: "/events?token=a?b" gives the path "/events" and the
// query "token=a?b".
Target targetOf(const WatchRequest& request) {
    const std::string target(request.target());
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return {target, ""};
    return {target.substr(0, question), target.substr(question + 1)};
}

// An absent header and an empty one both give "". Of repeated headers only the first is read, so
// where a repeat matters the caller counts them first.
std::string field(const WatchRequest& request, const char* name) {
    const auto found = request.find(name);
    return found == request.end() ? std::string() : std::string(found->value());
}

bool hasPlainHost(const WatchRequest& request) {
    return request.count(http::field::host) == 1 && isPlainHost(field(request, "Host"));
}

// On the loopback address, the Host names it; elsewhere, the token is in
// the query (and then handed over as a cookie) or in the cookie.
bool allowed(const WatchRequest& request, const Target& target, const RouteContext& context,
             Answer* answer) {
    // With no token set, the Host decides alone; query and cookies are not looked at.
    if (context.token.empty()) return isLoopbackHost(field(request, "Host"), context.port);
    std::string given;
    if (queryValue(target.query, "token", &given)) {
        // A token in the query settles it: a wrong one is refused without trying the cookie.
        if (!sameToken(given, context.token)) return false;
        // No route has been chosen yet, so the cookie waits in a separate Answer that
        // answerRequest merges into the final one.
        answer->headers.emplace_back("Set-Cookie", tokenCookie(context.token));
        return true;
    }
    return sameToken(tokenInCookies(field(request, "Cookie")), context.token);
}

// The marks' routes and checks are the marking's own (marking.h); the body
// has been read, within BODY_MOST_BYTES, by the connection.
Answer marked(const WatchRequest& request, const Target& target, const RouteContext& context) {
    MarkRequest asked;
    asked.method = std::string(request.method_string());
    asked.path = target.path;
    asked.query = target.query;
    // A chunked request counts as having a body even when nothing was in it: 0 bytes give 1, and
    // 12 bytes give 13. The figure is therefore not an exact length for chunked requests.
    asked.bodyLength = request.body().size() + (request.chunked() ? 1 : 0);
    asked.host = field(request, "Host");
    // Several Origin headers are passed on as none, so that the first is not taken for the only
    // one.
    asked.origin = request.count(http::field::origin) == 1 ? field(request, "Origin") : std::string();
    asked.secret = field(request, MARK_SECRET_HEADER);
    asked.cookies = field(request, "Cookie");
    asked.fetchSite = field(request, "Sec-Fetch-Site");
    const MarkReply reply =
        context.marking->answer(asked, std::chrono::steady_clock::now(), std::chrono::system_clock::now());
    Answer answer;
    answer.status = static_cast<unsigned>(reply.status);
    // `contentType` is a bare pointer and `reply` ends with this function, so the type is mapped
    // onto literals.
    answer.contentType = reply.contentType == "application/json" ? "application/json"
                                                                 : "text/plain; charset=utf-8";
    auto body = std::make_shared<const std::string>(reply.body);
    answer.bytes = body->data();
    answer.size = body->size();
    // Comes after `bytes` and `size` are taken, since the move leaves `body` null; the string
    // itself stays where it is.
    answer.held = std::move(body);
    answer.headers.emplace_back("Cache-Control", "no-store");
    if (!reply.allow.empty()) answer.headers.emplace_back("Allow", reply.allow);
    return answer;
}

// The marking goes first because its requests may use methods that the check below answers with
// 405. Without a marking, its paths are treated like any others.
Answer routed(const WatchRequest& request, const Target& target, const RouteContext& context) {
    if (context.marking != nullptr && isMarkingRequest(std::string(request.method_string()), target.path)) {
        return marked(request, target, context);
    }
    const http::verb method = request.method();
    if (method != http::verb::get && method != http::verb::head) {
        Answer refused = textAnswer(405, "Method not allowed\n");
        refused.headers.emplace_back("Allow", "GET, HEAD");
        return refused;
    }
    // Must precede the pageFile lookup, which would serve "/" without the secret. The bytes belong
    // to the context's page, which has to stay unchanged until they are sent; no-store keeps the
    // secret out of caches.
    if (context.marking != nullptr && target.path == "/") {
        Answer answer;
        answer.contentType = pageFile("/")->contentType;
        answer.bytes = context.markingPage.data();
        answer.size = context.markingPage.size();
        answer.headers.emplace_back("Cache-Control", "no-store");
        return answer;
    }
    if (const PageFile* file = pageFile(target.path)) {
        Answer answer;
        answer.contentType = file->contentType;
        answer.bytes = reinterpret_cast<const char*>(file->bytes);
        answer.size = file->size;
        return answer;
    }
    for (const Route& route : GET_ROUTES) {
        if (target.path == route.path) return route.serve(context);
    }
    // HTTP lets caches keep a 404 unless told otherwise.
    Answer missing = textAnswer(404, "Not found\n");
    missing.headers.emplace_back("Cache-Control", "no-store");
    return missing;
}

}  // namespace

// Fetch Metadata is judged before the token, so a request refused as another site's gets no
// further even with a valid cookie. A bad Host also ends the connection; the two 403 answers leave
// it open.
Answer answerRequest(const WatchRequest& request, const RouteContext& context) {
    if (!hasPlainHost(request)) return refusal(400);
    const Target target = targetOf(request);
    const FetchMetadata fetch{field(request, "Sec-Fetch-Site"), field(request, "Sec-Fetch-Mode"),
                              field(request, "Sec-Fetch-Dest")};
    const std::string method(request.method_string());
    if (refusedAsOtherSite(fetch, method, target.path)) return textAnswer(403, "Forbidden\n");
    Answer granted;
    if (!allowed(request, target, context, &granted)) return textAnswer(403, "Forbidden\n");
    Answer answer = routed(request, target, context);
    // routed builds a fresh Answer, so the cookie from the token check would be lost without this.
    // It is sent whatever the route answered, a 404 included.
    answer.headers.insert(answer.headers.begin(), granted.headers.begin(), granted.headers.end());
    return answer;
}

// A status other than 413, 414 or 431 becomes 400, in the number as well as the text.
Answer refusal(unsigned status) {
    Answer answer = status == 413   ? textAnswer(413, "Request body too large\n")
                    : status == 414 ? textAnswer(414, "Request line too long\n")
                    : status == 431 ? textAnswer(431, "Request header fields too large\n")
                                    : textAnswer(400, "Bad request\n");
    answer.close = true;
    return answer;
}
