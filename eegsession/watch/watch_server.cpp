// The server on cpp-httplib. Every request is answered by the pre-routing
// handler, so that the checks, the methods and the paths are decided in one
// place and nothing the library would route by itself is ever reached. An
// event stream holds one worker of the pool for its life; its provider wakes
// when the state changes, to send it, and on a stop, to end.
#include "watch/watch_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "frame/messages.h"
#include "watch/access_rules.h"
#include "watch/marking.h"
#include "watch/page_files.h"
#include "watch/platform.h"

using httplib::Request;
using httplib::Response;
using Answer = httplib::Server::HandlerResponse;
using std::chrono::milliseconds;
using StreamClock = std::chrono::steady_clock;

namespace {

const char* const CONTENT_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
const milliseconds EVENT_GAP(200);      // at most 5 events a second
const milliseconds EVENT_QUIET(2000);   // and one at least every 2 s
// A stop wakes the providers at once; this only bounds how long one waits.
const milliseconds PROVIDER_WAKE(500);
const int OTHER_WORKERS = 8;
const std::size_t EVENT_PIECE = 16 * 1024;
const int SEND_BUFFER_BYTES = 256 * 1024;  // about a second of events
// A client that reads nothing for this long is dropped; a stop waits for it.
const int WRITE_TIMEOUT_MS = 500;
const int READ_TIMEOUT_MS = 500;

struct StreamPosition {
    unsigned long long version = 0;
    StreamClock::time_point sent{};
};

void sendText(Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

struct WatchServer::Inside {
    ServerSettings settings;
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::mutex mutex;
    std::condition_variable changed;
    std::string state = "null";
    // The state as an event, made once for every stream.
    std::shared_ptr<const std::string> event =
        std::make_shared<const std::string>("event: state\ndata: null\n\n");
    std::string markers = "[]";
    std::string intervals = "[]";
    unsigned long long version = 1;
    bool stopping = false;
    std::atomic<int> streams{0};
    Marking* marking = nullptr;
    std::string markingPage;  // the page with the marks' secret

    explicit Inside(const ServerSettings& given) : settings(given) {}
    Answer answer(const Request& req, Response& res);
    bool allowed(const Request& req, Response& res) const;
    void serve(const std::string& path, const Request& req, Response& res);
    void serveEvents(const Request& req, Response& res);
    void serveMarking(const Request& req, Response& res);
    bool nextEvent(StreamPosition* position, httplib::DataSink& sink);
};

Answer WatchServer::Inside::answer(const Request& req, Response& res) {
    if (!allowed(req, res)) {
        sendText(res, 403, "Forbidden\n");
    } else if (marking != nullptr && isMarkingRequest(req.method, req.path)) {
        serveMarking(req, res);
    } else if (req.method != "GET" && req.method != "HEAD") {
        res.set_header("Allow", "GET, HEAD");
        sendText(res, 405, "Method not allowed\n");
    } else {
        serve(req.path, req, res);
    }
    return Answer::Handled;
}

bool WatchServer::Inside::allowed(const Request& req, Response& res) const {
    if (settings.token.empty()) return isLoopbackHost(req.get_header_value("Host"), port);
    if (req.has_param("token")) {
        if (!sameToken(req.get_param_value("token"), settings.token)) return false;
        res.set_header("Set-Cookie", tokenCookie(settings.token));
        return true;
    }
    return sameToken(tokenInCookies(req.get_header_value("Cookie")), settings.token);
}

void WatchServer::Inside::serve(const std::string& path, const Request& req, Response& res) {
    if (marking != nullptr && path == "/") {
        res.set_header("Cache-Control", "no-store");
        res.set_content(markingPage, pageFile(path)->contentType);
        return;
    }
    if (const PageFile* file = pageFile(path)) {
        res.set_content(reinterpret_cast<const char*>(file->bytes), file->size, file->contentType);
        return;
    }
    res.set_header("Cache-Control", "no-store");
    if (path == "/events") {
        serveEvents(req, res);
        return;
    }
    std::string body;
    if (path == "/state.json") {
        std::lock_guard<std::mutex> lock(mutex);
        body = state;
    } else if (path == "/markers.json") {
        std::lock_guard<std::mutex> lock(mutex);
        body = markers;
    } else if (path == "/intervals.json") {
        std::lock_guard<std::mutex> lock(mutex);
        body = intervals;
    } else {
        sendText(res, 404, "Not found\n");
        return;
    }
    res.set_content(body, "application/json");
}

// The body is not read before this handler; its length is what the head says.
void WatchServer::Inside::serveMarking(const Request& req, Response& res) {
    MarkRequest request;
    request.method = req.method;
    request.path = req.path;
    const std::size_t question = req.target.find('?');
    if (question != std::string::npos) request.query = req.target.substr(question + 1);
    const std::string length = req.get_header_value("Content-Length");
    request.bodyLength = req.has_header("Transfer-Encoding") || (!length.empty() && length != "0") ? 1 : 0;
    request.host = req.get_header_value("Host");
    request.origin = req.get_header_value("Origin");
    request.secret = req.get_header_value(MARK_SECRET_HEADER);
    request.cookies = req.get_header_value("Cookie");
    request.fetchSite = req.get_header_value("Sec-Fetch-Site");
    const MarkReply reply = marking->answer(request, std::chrono::steady_clock::now(),
                                            std::chrono::system_clock::now());
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    if (!reply.allow.empty()) res.set_header("Allow", reply.allow);
    res.set_content(reply.body, reply.contentType.c_str());
}

void WatchServer::Inside::serveEvents(const Request& req, Response& res) {
    if (req.method == "HEAD") {
        res.set_header("Content-Type", "text/event-stream");
        return;
    }
    if (streams.fetch_add(1) >= MOST_EVENT_STREAMS) {
        streams.fetch_sub(1);
        sendText(res, 503, "Too many event streams\n");
        return;
    }
    auto position = std::make_shared<StreamPosition>();
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, position](std::size_t, httplib::DataSink& sink) {
            return nextEvent(position.get(), sink);
        },
        [this](bool) { streams.fetch_sub(1); });
}

// Sends the newest state when it changed and the last event is old enough,
// or when the stream has been quiet too long; otherwise waits a little and
// lets the library call again.
bool WatchServer::Inside::nextEvent(StreamPosition* position, httplib::DataSink& sink) {
    std::shared_ptr<const std::string> text;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto due = [&] {
            const auto since = StreamClock::now() - position->sent;
            return stopping || (version != position->version && since >= EVENT_GAP) ||
                   since >= EVENT_QUIET;
        };
        changed.wait_for(lock, PROVIDER_WAKE, due);
        if (stopping) return false;
        if (!due()) return true;
        text = event;
        position->version = version;
        position->sent = StreamClock::now();
    }
    // In pieces: the library copies each into a chunk of its own, and small
    // copies spare the allocator the trimming of large ones on every event.
    for (std::size_t at = 0; at < text->size(); at += EVENT_PIECE) {
        if (!sink.write(text->data() + at, std::min(EVENT_PIECE, text->size() - at))) return false;
    }
    return true;
}

WatchServer::WatchServer(const ServerSettings& settings)
    : inside_(std::make_unique<Inside>(settings)) {
    Inside* inside = inside_.get();
    httplib::Server& server = inside->server;
    server.new_task_queue = [] {
        return new httplib::ThreadPool(MOST_EVENT_STREAMS + OTHER_WORKERS);
    };
    server.set_socket_options([](socket_t socket) {
        setListeningOptions(static_cast<std::uintptr_t>(socket));
        // Inherited by every connection: a fixed buffer, not one the system
        // grows to megabytes for a client that does not read.
        const int size = SEND_BUFFER_BYTES;
        setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    });
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(0, READ_TIMEOUT_MS * 1000);
    server.set_write_timeout(0, WRITE_TIMEOUT_MS * 1000);
    server.set_default_headers({{"Content-Security-Policy", CONTENT_POLICY},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"}});
    server.set_pre_routing_handler(
        [inside](const Request& req, Response& res) { return inside->answer(req, res); });
}

WatchServer::~WatchServer() { stop(); }

int WatchServer::bind() {
    Inside& inside = *inside_;
    if (inside.settings.port == 0) {
        inside.port = inside.server.bind_to_any_port(inside.settings.address);
    } else if (inside.server.bind_to_port(inside.settings.address, inside.settings.port)) {
        inside.port = inside.settings.port;
    }
    return inside.port < 0 ? -1 : inside.port;
}

void WatchServer::markWith(Marking* marking, const std::string& secret) {
    const PageFile* page = pageFile("/");
    inside_->marking = marking;
    inside_->markingPage =
        pageWithSecret(std::string(reinterpret_cast<const char*>(page->bytes), page->size), secret);
}

void WatchServer::start() {
    Inside* inside = inside_.get();
    inside->thread = std::thread([inside] { inside->server.listen_after_bind(); });
}

void WatchServer::publish(std::string stateJson, std::string markersJson,
                          std::string intervalsJson) {
    auto event = std::make_shared<const std::string>("event: state\ndata: " + stateJson + "\n\n");
    {
        std::lock_guard<std::mutex> lock(inside_->mutex);
        inside_->event = std::move(event);
        inside_->state = std::move(stateJson);
        inside_->markers = std::move(markersJson);
        inside_->intervals = std::move(intervalsJson);
        ++inside_->version;
    }
    inside_->changed.notify_all();
}

void WatchServer::stop() {
    {
        std::lock_guard<std::mutex> lock(inside_->mutex);
        inside_->stopping = true;
    }
    inside_->changed.notify_all();
    inside_->server.stop();
    if (inside_->thread.joinable()) inside_->thread.join();
}
