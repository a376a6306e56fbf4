// Marking conditions live: the requests that mark and the state of the
// marks, apart from any HTTP library, so that the server only hands a
// request over and sends back what comes out. A mark is POST
// /marks/start/N, /marks/end or /marks/undo, with no body and no query; it
// must pass the Host check (or, with --listen, carry the token's cookie),
// carry an Origin equal to http:// and that Host (and, where the browser
// says where the request comes from, come from the same origin), the run's secret in
// X-Watch-Mark, which only the page served from here can read. A mark
// stands at the samples the window files hold when it arrives, and is
// answered once it is on the disk. GET /marks.json gives the conditions,
// the marks of the current recording and the running condition.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "session/marks_table.h"
#include "watch/conditions.h"

const int MOST_MARKS_A_SECOND = 10;
extern const char* const MARK_SECRET_HEADER;  // "X-Watch-Mark"

struct MarkingSettings {
    std::filesystem::path sessionDir;
    ConditionList conditions;
    int port;            // of the Host check
    std::string token;   // with --listen; empty on the loopback address
    std::string secret;  // carried by the served page
};

struct MarkRequest {
    std::string method;
    std::string path;
    std::string query;  // without its '?'
    std::size_t bodyLength = 0;
    std::string host;
    std::string origin;
    std::string secret;   // X-Watch-Mark
    std::string cookies;  // the Cookie header
    std::string fetchSite;  // Sec-Fetch-Site, where the browser sends it
};

struct MarkReply {
    int status;
    std::string contentType;
    std::string body;
    std::string allow;  // the Allow header of a 405, else empty
};

// Whether the request is the marking's to answer: a POST or an OPTIONS, or
// GET (HEAD) /marks.json.
bool isMarkingRequest(const std::string& method, const std::string& path);

// The kept samples the window files hold now, as the readers count them:
// 5,120 in every window before the last, and the whole lines of the last.
long long keptSamplesNow(const std::filesystem::path& sessionDir);

// The page's bytes with the secret in its <meta name="watch-mark"> element.
std::string pageWithSecret(const std::string& page, const std::string& secret);

// A new secret of 256 random bits; throws SessionError when the system's
// random source fails.
std::string makeMarkSecret();

class Marking {
  public:
    // Reads marks.tsv back (a watch started anew goes on from its lines);
    // throws SessionError naming its line when it does not read.
    explicit Marking(MarkingSettings settings);

    // Thread-safe: marks are taken one at a time.
    MarkReply answer(const MarkRequest& request, std::chrono::steady_clock::time_point now,
                     std::chrono::system_clock::time_point clock);

    std::string marksJson();

    const std::filesystem::path& file() const { return file_; }

  private:
    enum class Key { START, END, UNDO, NONE };
    struct Wanted {
        Key key;
        int condition;  // 1 to 9 for a start
    };

    Wanted wantedOf(const std::string& path) const;
    bool mayMark(const MarkRequest& request) const;
    bool tooMany(std::chrono::steady_clock::time_point now);
    MarkReply mark(const Wanted& wanted, std::chrono::system_clock::time_point clock);
    MarkReply write(MarkAction action, const std::string& condition, long long sample,
                    std::chrono::system_clock::time_point clock);
    void followRecording(const std::string& recording);
    std::string json(const std::string& message);

    MarkingSettings settings_;
    std::filesystem::path file_;
    std::mutex mutex_;
    MarksFile lines_;
    std::string recording_;
    MarkHistory history_;
    long long samples_ = 0;
    std::deque<std::chrono::steady_clock::time_point> recent_;
};
