// One client's connection to the live page's server, from its accept to its
// close, on the server's one thread: it reads each request through Beast's
// parser within the bounds of server_limits.h, has the routes answer it, and
// writes the answer a piece at a time, so that a client that stops taking it
// is seen and dropped. A connection that asked for the events carries them
// from then on: each state is queued for it once it is due, and written as
// fast as the client takes it.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "watch/watch_routes.h"

class ServerHub;

using ServerClock = std::chrono::steady_clock;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(boost::asio::ip::tcp::socket socket, ServerHub& hub);

    void start();

    // Ends it at once; the hub forgets it.
    void close();

    // Waiting for a request (new, between requests, or its head not yet
    // complete) or only draining before its close: it may be closed to make
    // room for a new connection.
    bool mayGiveWay() const { return phase_ == WAITING || phase_ == LINGERING; }
    ServerClock::time_point waitingSince() const { return waitingSince_; }
    bool isStream() const { return phase_ == STREAMING; }

    // An event stream queues `event` when it is due: a new state at most
    // every EVENT_GAP, the same one again after EVENT_QUIET.
    void offer(const std::shared_ptr<const std::string>& event, unsigned long long version,
               ServerClock::time_point now);

  private:
    enum Phase { WAITING, ANSWERING, STREAMING, LINGERING, CLOSED };
    using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::span_body<const char>>;
    using Serializer = boost::beast::http::response_serializer<boost::beast::http::span_body<const char>>;

    void awaitRequest();
    void readThen(void (Connection::*next)());
    void readRequest();
    void parseBuffered();
    void onRequest(const boost::system::error_code& error);
    unsigned refusedStatus(const boost::system::error_code& error) const;
    void send(Answer answer, bool headOnly);
    void writeAnswer();
    void answered();
    void linger();
    void drain();
    void beginStream(const Answer& answer);
    void queue(std::shared_ptr<const std::string> bytes);
    void writeQueued();
    void arm(std::chrono::milliseconds within);

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer deadline_;
    ServerHub& hub_;
    Phase phase_ = WAITING;
    ServerClock::time_point waitingSince_;
    boost::beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::size_t headBytes_ = 0;  // of the request's head, taken by the parser
    bool keepAlive_ = false;
    Answer answer_;  // holds the body of the answer being written
    std::optional<Response> response_;
    std::optional<Serializer> serializer_;
    std::array<char, 1024> scratch_{};  // what a stream's or a closing client sends
    std::deque<std::shared_ptr<const std::string>> queued_;
    std::size_t sentOfFirst_ = 0;
    std::size_t unsent_ = 0;
    bool writing_ = false;
    unsigned long long version_ = 0;
    ServerClock::time_point lastEvent_{};
};
