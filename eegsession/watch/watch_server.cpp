// The server on Boost.Beast over Boost.Asio: one io_context run by one
// thread, an acceptor that hands each connection to the hub, and a ticker
// that offers the state to the event streams that are due one without a new
// state. A stop closes the acceptor, the timers and every connection on that
// thread, which ends its run once their operations have ended; should they
// not end in STOP_WAIT, the run is stopped all the same.
#include "watch/watch_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "watch/marking.h"
#include "watch/page_files.h"
#include "watch/platform.h"
#include "watch/server_hub.h"
#include "watch/server_limits.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

const std::chrono::milliseconds TICK_EVERY(100);
// After a failed accept (no descriptor left, for one), before the next.
const std::chrono::milliseconds ACCEPT_PAUSE(100);
const std::chrono::milliseconds STOP_WAIT(300);

}  // namespace

// The io_context comes first, so that it is destroyed last: the sockets of
// the hub's connections and of the acceptor need it until they are gone.
struct WatchServer::Inside {
    asio::io_context io{1};
    ServerSettings settings;
    tcp::acceptor acceptor{io};
    asio::steady_timer ticker{io};
    asio::steady_timer acceptPause{io};
    ServerHub hub;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool runEnded = false;
    bool stopped = false;

    explicit Inside(const ServerSettings& given) : settings(given), hub(given.token) {}
    bool open(const tcp::endpoint& endpoint);
    void accept();
    void tick();
    void closeEverything();
    void run();
};

bool WatchServer::Inside::open(const tcp::endpoint& endpoint) {
    error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (error) return false;
    setListeningOptions(static_cast<std::uintptr_t>(acceptor.native_handle()));
    acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (!error) return true;
    acceptor.close(error);
    return false;
}

void WatchServer::Inside::accept() {
    acceptor.async_accept([this](const error_code& error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
            acceptPause.expires_after(ACCEPT_PAUSE);
            acceptPause.async_wait([this](const error_code& paused) {
                if (!paused) accept();
            });
            return;
        }
        hub.admit(std::move(socket));
        accept();
    });
}

void WatchServer::Inside::tick() {
    ticker.expires_after(TICK_EVERY);
    ticker.async_wait([this](const error_code& error) {
        if (error) return;
        hub.offerToStreams();
        tick();
    });
}

void WatchServer::Inside::closeEverything() {
    error_code ignored;
    acceptor.close(ignored);
    ticker.cancel();
    acceptPause.cancel();
    hub.closeAll();
}

void WatchServer::Inside::run() {
    io.run();
    std::lock_guard<std::mutex> lock(mutex);
    runEnded = true;
    ended.notify_all();
}

WatchServer::WatchServer(const ServerSettings& settings)
    : inside_(std::make_unique<Inside>(settings)) {}

WatchServer::~WatchServer() { stop(); }

void WatchServer::markWith(Marking* marking, const std::string& secret) {
    const PageFile* page = pageFile("/");
    inside_->hub.markWith(marking, pageWithSecret(std::string(reinterpret_cast<const char*>(page->bytes),
                                                              page->size),
                                                  secret));
}

int WatchServer::bind() {
    Inside& inside = *inside_;
    error_code error;
    tcp::resolver resolver(inside.io);
    const auto found = resolver.resolve(inside.settings.address, std::to_string(inside.settings.port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, error);
    if (error) return -1;
    for (const auto& entry : found) {
        if (!inside.open(entry.endpoint())) continue;
        const int port = inside.acceptor.local_endpoint(error).port();
        if (error) return -1;
        inside.hub.setPort(port);
        return port;
    }
    return -1;
}

void WatchServer::start() {
    Inside* inside = inside_.get();
    inside->accept();
    inside->tick();
    inside->thread = std::thread([inside] { inside->run(); });
}

void WatchServer::publish(std::string stateJson, std::shared_ptr<const std::string> markersJson,
                          std::shared_ptr<const std::string> intervalsJson) {
    auto event = std::make_shared<const std::string>("event: state\ndata: " + stateJson + "\n\n");
    Published published{std::make_shared<const std::string>(std::move(stateJson)),
                        std::move(markersJson), std::move(intervalsJson)};
    Inside* inside = inside_.get();
    asio::post(inside->io, [inside, published = std::move(published), event = std::move(event)]() mutable {
        inside->hub.publish(std::move(published), std::move(event));
    });
}

void WatchServer::stop() {
    Inside* inside = inside_.get();
    if (inside->stopped) return;
    inside->stopped = true;
    if (inside->thread.joinable()) {
        asio::post(inside->io, [inside] { inside->closeEverything(); });
        std::unique_lock<std::mutex> lock(inside->mutex);
        if (!inside->ended.wait_for(lock, STOP_WAIT, [inside] { return inside->runEnded; })) {
            inside->io.stop();
        }
        lock.unlock();
        inside->thread.join();
    }
    inside->closeEverything();
}
