// The live page's server: the page and its files, the state, the markers and
// the intervals as JSON, and the state as server-sent events. It serves only
// its own files and what it was handed; every request is checked first (see
// access_rules.h). Runs on threads of its own; publish() hands it the newest
// state from the watching loop.
#pragma once

#include <memory>
#include <string>

class Marking;

struct ServerSettings {
    std::string address;  // to bind
    int port;             // 0: the system chooses
    std::string token;    // empty: loopback only, with the Host check
};

const int MOST_EVENT_STREAMS = 8;

class WatchServer {
  public:
    explicit WatchServer(const ServerSettings& settings);
    ~WatchServer();
    WatchServer(const WatchServer&) = delete;
    WatchServer& operator=(const WatchServer&) = delete;

    // Binds the address and port; the port bound, or -1 when it cannot.
    int bind();

    // Hands the marks' requests to `marking`, and the page its secret, from
    // now on; before start().
    void markWith(Marking* marking, const std::string& secret);

    // Serves on threads of its own until stop().
    void start();

    void publish(std::string stateJson, std::string markersJson, std::string intervalsJson);

    // Ends every connection, event streams included, within a second.
    void stop();

  private:
    struct Inside;
    std::unique_ptr<Inside> inside_;
};
