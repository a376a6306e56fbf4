// Talking to a running `eegsession watch` from the tests: the program
// started on a port of the system's choosing, plain requests whose answers
// Beast's parser reads, event streams read on threads of their own, and raw
// connections for the clients that misbehave (that never read, trickle a
// head, flood one or send what no browser would). Every address is
// 127.0.0.1 and every wait is bounded.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"

namespace watchtest {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    int status;  // -1: no answer
    std::string body;
    std::multimap<std::string, std::string> headers;  // names in lower case
};

// One request on a connection of its own; the headers are sent as given, with
// "Host: 127.0.0.1:PORT" before them unless they hold a Host of their own.
Reply request(int port, const std::string& method, const std::string& path, const Headers& headers = {});

// The text of a request with `headers`, Host added as request() adds it.
std::string requestText(int port, const std::string& method, const std::string& path,
                        const Headers& headers = {});

// An answer's bytes read by Beast's parser; status -1 when they are not one.
Reply parseReply(const std::string& bytes, bool toHead);

// A started watch: its port (from its first line) and its first line.
struct Watching {
    eegtest::StartedProgram program;
    int port;
    std::string firstLine;
    std::filesystem::path console;  // its current folder; standardErrorOf(console)
};

// Starts `eegsession watch` with `arguments` in `console` and waits for its
// first line; port -1 when it did not print one in time.
Watching startWatch(const std::filesystem::path& console, const eegtest::Arguments& arguments);

// A connection that sends and reads only when told, each within a bound.
class RawConnection {
  public:
    // `receiveBuffer` > 0 sets the system's receive buffer before the connect.
    explicit RawConnection(int port, int receiveBuffer = 0);
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    // Whether all of `bytes` went within `within`.
    bool send(const std::string& bytes, std::chrono::milliseconds within = std::chrono::seconds(2));
    // What arrives within `within`, at most `most` bytes, and at least one
    // unless the server closed (closedByServer()) or the time ran out.
    std::string receiveSome(std::chrono::milliseconds within, std::size_t most = 65536);
    // Everything until the server closes, or until `within` ends.
    std::string receiveAll(std::chrono::milliseconds within);
    bool closedByServer() const { return closed_; }
    void close();

  private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    bool connected_ = false;
    bool closed_ = false;
};

// An event stream read on a thread of its own: the events' data lines as
// they come, and the answer's status once it is known.
class EventStream {
  public:
    explicit EventStream(int port, std::string cookie = "");
    ~EventStream();  // closes the stream and waits for its thread
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    int events() const;
    std::string lastData() const;
    int status() const;  // 0 until the answer's head has come
    bool ended() const;
    void close();  // within 200 ms

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// A connection that asks for /events and reads nothing, with a small
// receive buffer, so that the server's send buffer fills at once.
class SilentClient {
  public:
    explicit SilentClient(int port);
    // Reads everything the server sent until it closes; false when it does
    // not close within `seconds`.
    bool closedByServerWithin(int seconds);

  private:
    RawConnection connection_;
};

}  // namespace watchtest
