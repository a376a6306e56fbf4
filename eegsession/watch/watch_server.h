// The live page's server: the page and its files, the state, the markers and
// the intervals as JSON, and the state as server-sent events. It serves only
// its own files and what it was handed; every request is checked first (see
// watch_routes.h), and every connection is bounded (see server_limits.h).
// It runs on one thread of its own, however many clients there are;
// publish() hands it the newest state from the watching loop.
#pragma once

#include <memory>
#include <string>

class Marking;

struct ServerSettings {
    std::string address;  // to bind
    int port;             // 0: the system chooses
    std::string token;    // empty: loopback only, with the Host check
};

class WatchServer {
  public:
    explicit WatchServer(const ServerSettings& settings);
    ~WatchServer();
    WatchServer(const WatchServer&) = delete;
    WatchServer& operator=(const WatchServer&) = delete;

    // Binds the address and port; the port bound, or -1 when it cannot.
    int bind();

    // Hands the marks' requests to `marking`, and the page the secret; before start().
    void markWith(Marking* marking, const std::string& secret);

    // Serves on a thread of its own until stop().
    void start();

    // The markers and the intervals are shared, so that an unchanged list is
    // handed over without a copy.
    void publish(std::string stateJson, std::shared_ptr<const std::string> markersJson,
                 std::shared_ptr<const std::string> intervalsJson);

    // Ends every connection at once, whatever its clients do.
    void stop();

  private:
    struct Inside;
    std::unique_ptr<Inside> inside_;
};
