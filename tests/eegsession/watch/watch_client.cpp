// The tests' side of the watch verb's server, on Boost.Asio. Each wait runs
// the connection's own io_context for at most its bound, then cancels what
// is still pending and runs it to its end.
#include "watch_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <cctype>
#include <mutex>

namespace watchtest {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;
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

// Runs `io` until `done` or for `within`; what is still pending is
// cancelled then. True when it was done in time.
bool runUntil(asio::io_context& io, tcp::socket& socket, const bool& done,
              std::chrono::milliseconds within) {
    io.restart();
    io.run_for(within);
    if (done) return true;
    error_code ignored;
    socket.cancel(ignored);
    io.restart();
    io.run();
    return false;
}

}  // namespace

RawConnection::RawConnection(int port, int receiveBuffer) : socket_(io_) {
    error_code error;
    socket_.open(tcp::v4(), error);
    if (error) return;
    if (receiveBuffer > 0) socket_.set_option(asio::socket_base::receive_buffer_size(receiveBuffer), error);
    bool done = false;
    const tcp::endpoint server(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    socket_.async_connect(server, [&](const error_code& failed) {
        error = failed;
        done = true;
    });
    connected_ = runUntil(io_, socket_, done, 3s) && !error;
}

bool RawConnection::send(const std::string& bytes, std::chrono::milliseconds within) {
    if (!connected_) return false;
    bool done = false;
    error_code error;
    asio::async_write(socket_, asio::buffer(bytes), [&](const error_code& failed, std::size_t) {
        error = failed;
        done = true;
    });
    return runUntil(io_, socket_, done, within) && !error;
}

std::string RawConnection::receiveSome(std::chrono::milliseconds within, std::size_t most) {
    if (!connected_ || closed_) return std::string();
    std::string got(most, '\0');
    std::size_t size = 0;
    bool done = false;
    error_code error;
    socket_.async_read_some(asio::buffer(&got[0], most), [&](const error_code& failed, std::size_t n) {
        error = failed;
        size = n;
        done = true;
    });
    const bool inTime = runUntil(io_, socket_, done, within);
    if (inTime && error) closed_ = true;
    got.resize(size);
    return got;
}

std::string RawConnection::receiveAll(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    std::string all;
    while (!closed_ && std::chrono::steady_clock::now() < until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        all += receiveSome(std::max(left, 1ms));
    }
    return all;
}

void RawConnection::close() {
    error_code ignored;
    socket_.close(ignored);
    connected_ = false;
}

std::string requestText(int port, const std::string& method, const std::string& path, const Headers& headers) {
    std::string text = method + " " + path + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto& [name, value] : headers) hasHost = hasHost || lowered(name) == "host";
    if (!hasHost) text += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    return text + "Connection: close\r\n\r\n";
}

Reply parseReply(const std::string& bytes, bool toHead) {
    Reply reply{-1, "", {}};
    if (bytes.empty()) return reply;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(toHead);
    parser.eager(true);
    error_code error;
    std::size_t used = 0;
    while (!error && !parser.is_done() && used < bytes.size()) {
        used += parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), error);
    }
    if (error == http::error::need_more) error = {};
    if (!error && !parser.is_done()) parser.put_eof(error);
    if (error || !parser.is_done()) return reply;
    const auto& response = parser.get();
    reply.status = static_cast<int>(response.result_int());
    reply.body = response.body();
    for (const auto& field : response) {
        reply.headers.emplace(lowered(std::string(field.name_string())), std::string(field.value()));
    }
    return reply;
}

Reply request(int port, const std::string& method, const std::string& path, const Headers& headers) {
    RawConnection connection(port);
    if (!connection.send(requestText(port, method, path, headers))) return Reply{-1, "", {}};
    return parseReply(connection.receiveAll(5s), method == "HEAD");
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
    std::string last;
    std::atomic<int> events{0};
    std::atomic<int> status{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> closing{false};
};

namespace {

// Takes the events out of `pending`, the stream's body so far.
void takeEvents(std::string* pending, std::mutex* mutex, std::string* last, std::atomic<int>* events) {
    for (std::size_t end; (end = pending->find("\n\n")) != std::string::npos;) {
        const std::string event = pending->substr(0, end);
        pending->erase(0, end + 2);
        const std::size_t dataAt = event.find("data: ");
        if (event.rfind("event: state\n", 0) == 0 && dataAt != std::string::npos) {
            std::lock_guard<std::mutex> lock(*mutex);
            *last = event.substr(dataAt + 6);
            ++*events;
        }
    }
}

}  // namespace

EventStream::EventStream(int port, std::string cookie) : shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([shared = shared_, port, cookie] {
        RawConnection connection(port);
        Headers headers;
        if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
        std::string pending;
        bool inBody = false;
        if (connection.send(requestText(port, "GET", "/events", headers))) {
            while (!shared->closing && !connection.closedByServer()) {
                pending += connection.receiveSome(200ms);
                if (!inBody) {
                    const std::size_t headEnd = pending.find("\r\n\r\n");
                    if (headEnd == std::string::npos) continue;
                    const std::size_t space = pending.find(' ');
                    shared->status = space < headEnd ? std::atoi(pending.c_str() + space + 1) : -1;
                    pending.erase(0, headEnd + 4);
                    inBody = true;
                }
                takeEvents(&pending, &shared->mutex, &shared->last, &shared->events);
            }
        }
        if (shared->status == 0) shared->status = -1;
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

SilentClient::SilentClient(int port) : connection_(port, 4096) {
    connection_.send(requestText(port, "GET", "/events"));
}

bool SilentClient::closedByServerWithin(int seconds) {
    connection_.receiveAll(std::chrono::seconds(seconds));
    return connection_.closedByServer();
}

}  // namespace watchtest
