// The marking's checks in the order that gives nothing away: who asks, then
// what, then how often; only then the window files are read and the line
// written. The in-memory lines follow the file, so marks.json needs no read
// of it.
#include "watch/marking.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "frame/messages.h"
#include "session/recording_identity.h"
#include "session/window_reader.h"
#include "watch/access_rules.h"
#include "watch/marks_append.h"
#include "watch/mark_clock.h"
#include "watch/platform.h"
#include "watch/state_json.h"
#include "watch/window_follower.h"

namespace fs = std::filesystem;

// answer() settles the method, path, sender and shape of a request without the lock, then holds
// mutex_ from the rate limit to the reply. mark() measures the kept samples, brings history_ to
// the current recording and decides whether the key changes anything. write() appends to the file
// first, and only then to lines_, from which history_ is rebuilt. json() builds its text from
// history_ and samples_ as they stand, so a caller refreshes them first and holds mutex_.
const char* const MARK_SECRET_HEADER = "X-Watch-Mark";

namespace {

const char* const START_PATH = "/marks/start/";
// pageWithSecret() looks for exactly these bytes, so the element in the page must be written the
// same way, down to the spaces and quotes.
const char* const SECRET_META = "<meta name=\"watch-mark\" content=\"\">";

MarkReply plain(int status, const char* text) {
    return MarkReply{status, "text/plain; charset=utf-8", text, ""};
}

// Shared as the followers open it, so that the recorder may still empty
// window_files/ meanwhile; no more is read than a window file can hold, and
// no more lines counted than a window has (the follower names a larger file).
long long wholeLinesOf(const fs::path& path) {
    const SharedFile shared = openShared(path);
    // A last window that cannot be opened adds no samples: with three windows the count is then 2
    // * 5,120 = 10,240.
    if (shared.opening != Opening::OPENED) return 0;
    long long lines = 0;
    long long left = WINDOW_MOST_BYTES;
    char piece[16384];
    std::size_t got = 0;
    while (left > 0 && (got = std::fread(piece, 1, std::min<std::size_t>(sizeof piece, left), shared.file)) > 0) {
        // Only line ends count, so a sample still being written, without its LF, is left out until
        // a later call.
        for (std::size_t k = 0; k < got; ++k) lines += piece[k] == '\n';
        left -= static_cast<long long>(got);
    }
    std::fclose(shared.file);
    return std::min<long long>(lines, WINDOW_SAMPLES);
}

// `key` is the N of /marks/start/N that starts this condition, or 0 when its name is not in the
// present list. If a name stands there twice, the later place wins. A running span has no end yet,
// so the field is left out.
std::string spanJson(const MarkSpan& span, const std::vector<std::string>& names, bool running) {
    int key = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == span.condition) key = static_cast<int>(k) + 1;
    }
    std::string out = "{\"condition\":" + jsonText(span.condition) + ",\"key\":" +
                      std::to_string(key) + ",\"start\":" + std::to_string(span.start);
    if (!running) out += ",\"end\":" + std::to_string(span.end);
    return out + ",\"clock\":" + jsonText(span.startClock) + "}";
}

std::string textsJson(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (const std::string& text : texts) out += (out.size() > 1 ? "," : "") + jsonText(text);
    return out + "]";
}

}  // namespace

// Every POST comes here whatever its path, so that answer() gives the 404. answer() does not look
// at the path of a GET or HEAD, so this must be asked first.
bool isMarkingRequest(const std::string& method, const std::string& path) {
    return method == "POST" || method == "OPTIONS" ||
           ((method == "GET" || method == "HEAD") && path == "/marks.json");
}

long long keptSamplesNow(const fs::path& sessionDir) {
    const int windows = countWindows(sessionDir);
    if (windows == 0) return 0;
    // Windows are numbered from 1, so the last one's number is also their count. Three windows
    // with 100 whole lines in the last give 2 * 5,120 + 100 = 10,340.
    return static_cast<long long>(windows - 1) * WINDOW_SAMPLES +
           wholeLinesOf(windowPath(sessionDir, windows));
}

// Without the element the page goes out unchanged, and marks sent from it are then refused for
// want of the secret. The secret goes into the attribute unescaped, so it must hold no quote or
// other character special to HTML.
std::string pageWithSecret(const std::string& page, const std::string& secret) {
    const std::size_t at = page.find(SECRET_META);
    if (at == std::string::npos) return page;
    const std::string meta = "<meta name=\"watch-mark\" content=\"" + secret + "\">";
    return page.substr(0, at) + meta + page.substr(at + std::string(SECRET_META).size());
}

std::string makeMarkSecret() { return makeToken(); }

// The members are built in the order the class declares them: file_ needs settings_, and lines_
// needs file_. The argument has been moved from by then, so the body and the later members use
// settings_.
Marking::Marking(MarkingSettings settings)
    : settings_(std::move(settings)),
      file_(settings_.sessionDir.empty() ? fs::path(MARKS_FILE_NAME)
                                         : settings_.sessionDir / MARKS_FILE_NAME),
      lines_(readMarksFile(file_)) {
    followRecording(recordingIdentity(settings_.sessionDir));
}

void Marking::followRecording(const std::string& recording) {
    // An empty identity is never skipped. Otherwise the constructor, where recording_ is still
    // empty, would leave history_ unbuilt when there is no recording. For an unchanged recording
    // the skip is right, because write() rebuilds history_ itself.
    if (recording == recording_ && !recording.empty()) return;
    recording_ = recording;
    history_ = historyOf(lines_, recording_);
}

// `now` is steady and serves the rate limit, so setting the computer's clock neither blocks nor
// frees marks; `clock` is the time written in the line.
MarkReply Marking::answer(const MarkRequest& request, std::chrono::steady_clock::time_point now,
                          std::chrono::system_clock::time_point clock) {
    if (request.method == "GET" || request.method == "HEAD") {
        // marksJson() takes mutex_ itself, and the mutex is not recursive, so this must stay ahead
        // of the lock below.
        return MarkReply{200, "application/json", marksJson(), ""};
    }
    if (request.method != "POST") {
        MarkReply reply = plain(405, "Method not allowed\n");
        reply.allow = "GET, HEAD, POST";
        return reply;
    }
    const Wanted wanted = wantedOf(request.path);
    if (wanted.key == Key::NONE) return plain(404, "Not found\n");
    if (!mayMark(request)) return plain(403, "Forbidden\n");
    if (!request.query.empty() || request.bodyLength > 0) {
        return plain(400, "A mark carries no query and no body\n");
    }
    // One lock covers the count, the measuring and the write, so the lines in the file and in
    // lines_ keep the same order. Requests refused above use up none of the ten places; one that
    // mark() answers without writing does.
    std::lock_guard<std::mutex> lock(mutex_);
    if (tooMany(now)) return plain(429, "Too many marks: at most 10 a second\n");
    return mark(wanted, clock);
}

Marking::Wanted Marking::wantedOf(const std::string& path) const {
    if (path == "/marks/end") return {Key::END, 0};
    if (path == "/marks/undo") return {Key::UNDO, 0};
    const std::string start = START_PATH;
    // Exactly one character may follow the prefix: "/marks/start/3" is taken, "/marks/start/12" is
    // not.
    if (path.compare(0, start.size(), start) != 0 || path.size() != start.size() + 1) {
        return {Key::NONE, 0};
    }
    const int n = path.back() - '0';
    // This also turns away characters that are not digits: '/' gives -1 and ':' gives 10. That
    // holds only while the list has at most nine names.
    if (n < 1 || n > static_cast<int>(settings_.conditions.names.size())) return {Key::NONE, 0};
    return {Key::START, n};
}

// With no token the Host must be a loopback name with the port; with one, the cookie decides
// instead. The Origin and the secret are asked for in both cases.
bool Marking::mayMark(const MarkRequest& request) const {
    const bool reached = settings_.token.empty()
                             ? isLoopbackHost(request.host, settings_.port)
                             : sameToken(tokenInCookies(request.cookies), settings_.token);
    // A missing Sec-Fetch-Site passes, since not every browser sends it; a value other than
    // "same-origin" does not.
    const bool sameSite = request.fetchSite.empty() || request.fetchSite == "same-origin";
    return reached && sameSite && !request.host.empty() && request.origin == "http://" + request.host &&
           sameToken(request.secret, settings_.secret);
}

// A sliding second: recent_ holds the times of the requests let through, oldest first. After ten
// between 0.0 and 0.9 s, one at 0.95 s is refused, and one at 1.0 s passes because the first has
// dropped out. Refused requests are not recorded, so repeating them does not lengthen the wait.
bool Marking::tooMany(std::chrono::steady_clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= std::chrono::seconds(1)) recent_.pop_front();
    if (recent_.size() >= static_cast<std::size_t>(MOST_MARKS_A_SECOND)) return true;
    recent_.push_back(now);
    return false;
}

MarkReply Marking::mark(const Wanted& wanted, std::chrono::system_clock::time_point clock) {
    const std::string recording = recordingIdentity(settings_.sessionDir);
    samples_ = recording.empty() ? 0 : keptSamplesNow(settings_.sessionDir);
    // Zero means either no recording or no whole line yet; in both cases there is no sample for a
    // mark to stand at.
    if (samples_ == 0) return MarkReply{409, "application/json", json("no signal yet"), ""};
    followRecording(recording);
    switch (wanted.key) {
        case Key::START: {
            const std::string& name = settings_.conditions.names[static_cast<std::size_t>(wanted.condition - 1)];
            // A second press of the same key writes nothing and still answers 200. Starting
            // another condition is written without an END line before it.
            if (history_.running && history_.running->condition == name) {
                return MarkReply{200, "application/json",
                                 json("'" + name + "' is running already; nothing changed"), ""};
            }
            return write(MarkAction::START, name, samples_, clock);
        }
        case Key::END:
            if (!history_.running) {
                return MarkReply{409, "application/json", json("no condition is running"), ""};
            }
            return write(MarkAction::END, "n/a", samples_, clock);
        case Key::UNDO:
            if (history_.marks.empty()) {
                return MarkReply{409, "application/json", json("nothing to undo"), ""};
            }
            // An undo is a line of its own; no earlier line is taken out of the file.
            return write(MarkAction::UNDO, "n/a", samples_, clock);
        case Key::NONE: break;
    }
    return plain(404, "Not found\n");
}

MarkReply Marking::write(MarkAction action, const std::string& condition, long long sample,
                         std::chrono::system_clock::time_point clock) {
    const std::string when = localClockText(clock);
    const std::string line = markLineText(sample, when, action, condition, recording_);
    // The file comes first: on failure lines_ and history_ stay as they were, so the page is not
    // shown a mark that was reported as failed.
    const std::string failure = appendMarkLine(file_, std::string(MARKS_HEADER) + "\n", line);
    if (!failure.empty()) {
        return MarkReply{500, "application/json",
                         json("not marked: " + file_.string() + ": " + failure), ""};
    }
    const long long number = lines_.lines.empty() ? 2 : lines_.lines.back().line + 1;
    lines_.lines.push_back(MarkLine{sample, when, action, condition, recording_, number});
    history_ = historyOf(lines_, recording_);
    return MarkReply{200, "application/json", json(""), ""};
}

// For GET /marks.json: it measures and follows the recording anew, so the page sees a new
// recording before anything is marked in it. It must not be called with mutex_ held.
std::string Marking::marksJson() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string recording = recordingIdentity(settings_.sessionDir);
    samples_ = recording.empty() ? 0 : keptSamplesNow(settings_.sessionDir);
    followRecording(recording);
    return json("");
}

// Every JSON reply, refusals included, carries the whole state, so the page can redraw from any of
// them. An empty message becomes null.
std::string Marking::json(const std::string& message) {
    std::string spans = "[";
    for (const MarkSpan& span : history_.spans) {
        spans += (spans.size() > 1 ? "," : "") + spanJson(span, settings_.conditions.names, false);
    }
    spans += "]";
    return "{\"conditions\":" + textsJson(settings_.conditions.names) +
           ",\"warnings\":" + textsJson(settings_.conditions.warnings) +
           ",\"samples\":" + std::to_string(samples_) +
           ",\"marks\":" + std::to_string(history_.marks.size()) +
           ",\"running\":" +
           (history_.running ? spanJson(*history_.running, settings_.conditions.names, true) : "null") +
           ",\"spans\":" + spans +
           ",\"message\":" + (message.empty() ? "null" : jsonText(message)) + "}\n";
}
