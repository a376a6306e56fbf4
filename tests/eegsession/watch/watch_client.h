// Talking to a running `eegsession watch` from the tests: the program
// started on a port of the system's choosing, plain requests through
// cpp-httplib's client, event streams read on threads of their own, and a raw
// socket for a client that sends a request and never reads the answer.
// Every address is 127.0.0.1 and every wait is bounded.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"

namespace watchtest {

struct Reply {
    int status;  // -1: no answer
    std::string body;
    std::multimap<std::string, std::string> headers;  // names in lower case
};

// One request; `host` replaces the Host header when given.
Reply request(int port, const std::string& method, const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& headers = {});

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
    void close();  // at the next piece that arrives

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// A connection that asks for /events and reads nothing.
class SilentClient {
  public:
    explicit SilentClient(int port);
    ~SilentClient();
    // Reads everything the server sent until it closes; false when it does
    // not close within `seconds`.
    bool closedByServerWithin(int seconds);

  private:
    long long socket_;
};

}  // namespace watchtest
