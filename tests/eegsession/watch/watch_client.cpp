// The tests' side of the watch verb's server.
#include "watch_client.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <mutex>

namespace watchtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts the program, sends it single requests and holds event streams open against it.
// startWatch() polls the program's output file for the first line and takes from it the port that
// the other calls need. An EventStream's reader thread and its owner meet only in a Shared block
// that both keep alive: the mutex covers the texts, and the counters and flags are atomic.
// SilentClient goes below the HTTP library, to a plain socket, because it must leave its answer
// unread.
std::string lowered(std::string text) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The time limits keep a hung server from hanging the tests. On an event stream the 5 s read limit
// also bounds the silence between two pieces.
httplib::Client clientFor(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(5, 0);
    client.set_write_timeout(5, 0);
    return client;
}

}  // namespace

Reply request(int port, const std::string& method, const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& headers) {
    httplib::Client client = clientFor(port);
    httplib::Request req;
    req.method = method;
    req.path = path;
    // A Host given here is used instead of the one the library would add.
    for (const auto& [name, value] : headers) req.headers.emplace(name, value);
    const httplib::Result result = client.send(req);
    Reply reply{-1, "", {}};
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    // Lower-case names let the tests look a header up whatever its spelling on the wire.
    for (const auto& [name, value] : result->headers) reply.headers.emplace(lowered(name), value);
    return reply;
}

Watching startWatch(const fs::path& console, const eegtest::Arguments& arguments) {
    fs::create_directories(console);
    const fs::path input = console / "no-input.txt";
    eegtest::writeFile(input, "");
    eegtest::Arguments all = {"watch"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    Watching watching{eegtest::startProgram(EEGSESSION_PROGRAM, console, input, {}, all), -1, "", console};
    eegtest::waitFor(
        [&] {
            const std::string out = eegtest::readFile(watching.program.output);
            const std::size_t end = out.find('\n');
            // A line without its end may still be half written, and its port cut short, so it is
            // read again at the next try.
            if (end == std::string::npos) return false;
            watching.firstLine = out.substr(0, end);
            if (!watching.firstLine.empty() && watching.firstLine.back() == '\r') {
                watching.firstLine.pop_back();
            }
            const std::size_t colon = watching.firstLine.find(':', watching.firstLine.find("//"));
            if (colon != std::string::npos) watching.port = std::atoi(watching.firstLine.c_str() + colon + 1);
            return true;
        },
        20s);
    return watching;
}

struct EventStream::Shared {
    std::mutex mutex;
    std::string pending;
    std::string last;
    std::atomic<int> events{0};
    std::atomic<int> status{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> closing{false};
};

EventStream::EventStream(int port, std::string cookie) : shared_(std::make_shared<Shared>()) {
    // The thread holds its own shared_ptr and copies of the arguments and does not use the
    // EventStream itself.
    thread_ = std::thread([shared = shared_, port, cookie] {
        httplib::Client client = clientFor(port);
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        const httplib::Result result = client.Get(
            "/events", headers,
            [&](const httplib::Response& response) {
                // Stored as soon as the head arrives, because Get() returns only when the stream
                // is over.
                shared->status = response.status;
                return !shared->closing;
            },
            [&](const char* data, std::size_t size) {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->pending.append(data, size);
                // A piece may hold part of an event or several. Each blank line completes one;
                // what follows the last stays pending for the next piece.
                for (std::size_t end; (end = shared->pending.find("\n\n")) != std::string::npos;) {
                    const std::string event = shared->pending.substr(0, end);
                    shared->pending.erase(0, end + 2);
                    const std::size_t dataAt = event.find("data: ");
                    // Blocks that are not state events are taken out of pending but not counted.
                    if (event.rfind("event: state\n", 0) == 0 && dataAt != std::string::npos) {
                        shared->last = event.substr(dataAt + 6);
                        ++shared->events;
                    }
                }
                return !shared->closing;
            });
        if (result && shared->status == 0) shared->status = result->status;
        // Only a request that got no head becomes -1; a stream cancelled by close() keeps the
        // status it had.
        if (!result && shared->status == 0) shared->status = -1;
        // Set last, so the status is final once ended() is true.
        shared->ended = true;
    });
}

EventStream::~EventStream() {
    close();
    // close() only raises a flag that the reader sees at its next piece, so this can wait as long
    // as the read limit.
    if (thread_.joinable()) thread_.join();
}

int EventStream::events() const { return shared_->events; }
int EventStream::status() const { return shared_->status; }
bool EventStream::ended() const { return shared_->ended; }
void EventStream::close() { shared_->closing = true; }

std::string EventStream::lastData() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->last;
}

SilentClient::SilentClient(int port) : socket_(-1) {
    const socket_t sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int small = 4096;
    // A small buffer fills soon when nothing is read, so the server's sends back up. It is set
    // before connecting, when TCP settles its window scaling.
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const std::string ask = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ::send(sock, ask.data(), static_cast<int>(ask.size()), 0);
    socket_ = static_cast<long long>(sock);
}

SilentClient::~SilentClient() {
    if (socket_ < 0) return;
#ifdef _WIN32
    closesocket(static_cast<socket_t>(socket_));
#else
    ::close(static_cast<socket_t>(socket_));
#endif
}

bool SilentClient::closedByServerWithin(int seconds) {
    if (socket_ < 0) return false;
    const socket_t sock = static_cast<socket_t>(socket_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char piece[65536];
    while (std::chrono::steady_clock::now() < deadline) {
        if (httplib::detail::select_read(sock, 0, 200000) <= 0) continue;
        const auto got = ::recv(sock, piece, sizeof piece, 0);
        // Zero is an orderly close and a negative result a broken connection; both count as
        // closed. Data still buffered is read first.
        if (got <= 0) return true;
    }
    return false;
}

}  // namespace watchtest
