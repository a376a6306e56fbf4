// What the connections of the live page's server share, on its one thread:
// the open connections (at most MOST_CONNECTIONS, the one that waited longest
// for a head giving way to a new one), the count of event streams, and the
// newest state, markers and intervals that the watching loop handed over.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "watch/http_connection.h"
#include "watch/watch_routes.h"

class ServerHub {
  public:
    explicit ServerHub(std::string token);
    ServerHub(const ServerHub&) = delete;
    ServerHub& operator=(const ServerHub&) = delete;

    void setPort(int port) { port_ = port; }

    // Hands the marks' requests to `marking` and serves `page` at "/".
    void markWith(Marking* marking, std::string page) {
        marking_ = marking;
        markingPage_ = std::move(page);
    }

    // Takes a new connection, or closes it when no place can be made.
    void admit(boost::asio::ip::tcp::socket socket);

    Answer answer(const WatchRequest& request) const;
    void streamBegun() { ++streams_; }
    void forget(const Connection* connection, bool wasStream);

    // The newest state, offered to every stream at once.
    void publish(Published published, std::shared_ptr<const std::string> event);
    // Offers the state to every stream that is due another.
    void offerToStreams();
    // To a stream just begun.
    void offerTo(Connection* connection) const;

    void closeAll();

  private:
    Connection* longestWaiting() const;

    std::string token_;
    int port_ = -1;
    Published published_;
    std::shared_ptr<const std::string> event_;
    unsigned long long version_ = 1;
    int streams_ = 0;
    std::vector<std::shared_ptr<Connection>> open_;
    Marking* marking_ = nullptr;
    std::string markingPage_;
};
