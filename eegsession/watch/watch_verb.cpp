// The watch verb's command line and its loop: a look at the files every
// 200 ms, the state handed to the server, until Ctrl+C.
#include "watch/watch_verb.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "dialogue.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "watch/access_rules.h"
#include "watch/conditions.h"
#include "watch/marking.h"
#include "watch/page_launcher.h"
#include "watch/platform.h"
#include "watch/state_json.h"
#include "watch/watch_server.h"
#include "watch/watch_state.h"

namespace fs = std::filesystem;

namespace {

// Runs the watch from its command line to Ctrl+C. runWatch reads and checks the options, binds the
// server, sets up the marking if asked, and starts the server's thread; the calling thread then
// loops over looking at the files and publishing what it found. The Watcher stays on the calling
// thread, and the server is handed finished JSON texts. Binding comes before the marking and the
// printed address, which need the real port, and the marking comes before the server starts.
const VerbOption PORT_OPTION = {nullptr, "--port", "N",
                                "serve on port N (default: 8750; 0: one the system chooses)"};
const VerbOption LISTEN_OPTION = {nullptr, "--listen", "ADDRESS",
                                  "listen on ADDRESS instead of 127.0.0.1, with a token"};
const VerbOption OPEN_OPTION = {nullptr, "--open", nullptr, "open the page in the browser"};
const VerbOption CONDITIONS_OPTION = {
    nullptr, "--conditions", "LIST",
    "buttons for these conditions, marked into marks.tsv: \"a,b,c\" or @FILE"};
const VerbOption LOW_OPTION = {nullptr, "--low", "X",
                               "the index chart's low threshold line (default: 1/3)"};
const VerbOption HIGH_OPTION = {nullptr, "--high", "Y",
                                "the index chart's high threshold line (default: 2/3)"};
// Also written out in the help text of PORT_OPTION; change both together.
const int DEFAULT_PORT = 8750;
const auto LOOK_EVERY = std::chrono::milliseconds(200);

// Takes plain digits only, so a sign, a space or "0x" is refused.
int portOf(const Invocation& invocation) {
    if (!invocation.has(PORT_OPTION.longName)) return DEFAULT_PORT;
    const std::string& text = invocation.value(PORT_OPTION.longName);
    long value = 0;
    for (const char c : text) {
        // Testing the value before the next digit is added keeps a long number from overflowing.
        // "655360" stops here at its last digit, with 65536 already read; "65536" gets through the
        // loop and is caught by the range check after it.
        if (c < '0' || c > '9' || value > 65535) {
            value = -1;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 0 || value > 65535) {
        throw CommandLineError{"--port must be a number from 0 to 65535, not '" + text + "'"};
    }
    return static_cast<int>(value);
}

// A threshold from 0 to 1, as the analyser's dialogue takes it.
float thresholdOf(const Invocation& invocation, const VerbOption& option, float unless) {
    if (!invocation.has(option.longName)) return unless;
    const std::string& given = invocation.value(option.longName);
    char* rest = nullptr;
    // An empty text never reaches strtod, so `rest` stays null; the emptiness test on the next
    // line must come before `*rest` is read.
    const double read = given.empty() ? -1.0 : std::strtod(given.c_str(), &rest);
    // The whole text must be used up: "1/3" reads as 1 and stops at the slash, so it is refused.
    // The range is written as a negated "within" so that "nan", which strtod accepts, fails too.
    if (given.empty() || *rest != '\0' || !(read >= 0.0 && read <= 1.0)) {
        throw CommandLineError{std::string(option.longName) + " must be a number from 0 to 1, not '" +
                               given + "'"};
    }
    return static_cast<float>(read);
}

// An option given alone is compared with the other's default. Equal thresholds are allowed.
Thresholds thresholdsOf(const Invocation& invocation) {
    const Thresholds given{thresholdOf(invocation, LOW_OPTION, DEFAULT_LOW_THRESHOLD),
                           thresholdOf(invocation, HIGH_OPTION, DEFAULT_HIGH_THRESHOLD)};
    if (given.low > given.high) {
        throw CommandLineError{"--low must not lie above --high"};
    }
    return given;
}

std::string urlOf(const std::string& address, int port, const std::string& token) {
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    return "http://" + host + ":" + std::to_string(port) + "/" +
           (token.empty() ? "" : "?token=" + token);
}

// An empty path stands for the current folder. With the error code passed in, a path that cannot
// be examined gives false and the same message, rather than a filesystem exception.
void checkFolder(const fs::path& sessionDir) {
    std::error_code error;
    if (!fs::is_directory(sessionDir.empty() ? fs::path(".") : sessionDir, error)) {
        failOn(sessionDir.string(), "is not a folder");
    }
}

// Made again only when they changed, and handed over shared.
struct Lists {
    std::shared_ptr<const std::string> markers = std::make_shared<const std::string>("[]");
    std::shared_ptr<const std::string> intervals = std::make_shared<const std::string>("[]");
};

// The look comes first, since the changed flags describe only the latest one. A changed list gets
// a new string instead of an edit in place, because the server may still be sending the old one
// from its own thread. The state is published after every look, changed or not.
void lookAndPublish(Watcher* watcher, WatchServer* server, Lists* lists) {
    watcher->look(WatchClock::now());
    if (watcher->markersChanged()) {
        lists->markers = std::make_shared<const std::string>(markersJson(watcher->markers()));
    }
    if (watcher->intervalsChanged()) {
        lists->intervals = std::make_shared<const std::string>(intervalsJson(watcher->intervals()));
    }
    server->publish(stateJson(watcher->state()), lists->markers, lists->intervals);
}

// Ctrl+C is seen at the next look, within 200 ms; a look that left a
// backlog is followed by the next at once, so that a day already written is
// read as fast as before, a bounded piece a look.
void watchUntilInterrupted(Watcher* watcher, WatchServer* server, PageLauncher* launcher) {
    Lists lists;
    auto next = WatchClock::now();
    while (!interruptionRequested()) {
        lookAndPublish(watcher, server, &lists);
        launcher->removeWhenDue(WatchClock::now());
        // Moving `next` up to now makes the first pause after a backlog count from the backlog's
        // end.
        if (watcher->behind()) {
            next = WatchClock::now();
            continue;
        }
        // Counting from the planned time, not from the look's end, keeps the looks 200 ms apart:
        // one that takes 50 ms is followed by a sleep of about 150.
        next += LOOK_EVERY;
        // A look that overran starts a new rhythm instead of a burst of catching up: planned for
        // 200 ms but finished at 450, the next is set to 650.
        if (next < WatchClock::now()) next = WatchClock::now() + LOOK_EVERY;
        std::this_thread::sleep_until(next);
    }
}

// No value means no marking at all, which leaves the session folder unwritten.
std::optional<ConditionList> conditionsOf(const Invocation& invocation) {
    if (!invocation.has(CONDITIONS_OPTION.longName)) return std::nullopt;
    return parseConditions(invocation.value(CONDITIONS_OPTION.longName));
}

// Marking reads marks.tsv back before anything is served, so a file that
// does not read stops the watch at its start.
std::unique_ptr<Marking> startMarking(const Invocation& invocation, const ConditionList& conditions,
                                      int port, const std::string& token, WatchServer* server) {
    for (const std::string& warning : conditions.warnings) printNote(warning);
    // One secret goes to both sides: the marking gets it in its settings, the page through the
    // server.
    const std::string secret = makeMarkSecret();
    auto marking = std::make_unique<Marking>(
        MarkingSettings{invocation.sessionDir, conditions, port, token, secret});
    server->markWith(marking.get(), secret);
    return marking;
}

// The options are read before the folder is looked at, so a mistake on the command line is
// reported first. Errors leave as exceptions, and the destructors then clean up.
int runWatch(const Invocation& invocation) {
    const int port = portOf(invocation);
    const std::optional<ConditionList> conditions = conditionsOf(invocation);
    const Thresholds thresholds = thresholdsOf(invocation);
    checkFolder(invocation.sessionDir);
    const bool listening = invocation.has(LISTEN_OPTION.longName);
    const std::string address = listening ? invocation.value(LISTEN_OPTION.longName) : "127.0.0.1";
    // The empty token is what makes the routes demand a loopback Host, so it goes only with the
    // default address. Any --listen gets a token, even one naming 127.0.0.1.
    const ServerSettings settings{address, port, listening ? makeToken() : std::string()};
    const std::string shown = invocation.sessionDir.empty() ? "." : invocation.sessionDir.string();
    Watcher watcher(invocation.sessionDir, inSession(invocation, "markers.txt"),
                    inSession(invocation, "intervals.txt"), WatchClock::now(), thresholds);
    std::unique_ptr<Marking> marking;  // outlives the server's threads
    // Declared after `marking` and so destroyed before it: if something throws, the server's
    // destructor joins its thread while the marking still exists.
    WatchServer server(settings);
    const int bound = server.bind();
    if (bound < 0) {
        failOn("", "cannot listen on port " + std::to_string(port) + " of " + address +
                       ": it is in use or not allowed; choose another with --port");
    }
    if (conditions) marking = startMarking(invocation, *conditions, bound, settings.token, &server);
    // Built from the bound port, so that --port 0 prints an address that works.
    const std::string url = urlOf(address, bound, settings.token);
    std::printf("Watching %s at %s (Ctrl+C to stop)\n", shown.c_str(), url.c_str());
    if (marking) {
        std::printf("Marking %zu condition%s into %s\n", conditions->names.size(),
                    conditions->names.size() == 1 ? "" : "s", marking->file().string().c_str());
    }
    // Output to a pipe or a file is buffered, and the address would otherwise not show while the
    // watch runs.
    std::fflush(stdout);
    watchForInterruption();
    server.start();
    PageLauncher launcher;
    // Opened only once the server runs, so the browser finds it answering. A failure is just
    // noted, since the printed address works by hand.
    if (invocation.has(OPEN_OPTION.longName) && !launcher.open(url, !settings.token.empty())) {
        printNote("the browser could not be started; open the address above");
    }
    watchUntilInterrupted(&watcher, &server, &launcher);
    // Joins the server's thread, so nothing is being served when the last line is printed.
    server.stop();
    std::printf("Stopped watching %s\n", shown.c_str());
    return EXIT_DONE;
}

}  // namespace

// The options listed are the same constants the functions above look up by `longName`, so a
// renamed option needs changing in one place, apart from the prose of the help and the error
// texts.
Verb watchVerb() {
    return Verb{"watch",
                "the recording, live, on a page served to a browser while it is made",
                "Follows SESSION_DIR while the recorder and the companion write into it and\n"
                "serves a live page of it: the state of the recording in one word, the\n"
                "last 10 s of signal, their spectrum with the band powers and mains, and\n"
                "the index trace of markers.txt with the intervals of intervals.txt and\n"
                "the thresholds of --low and --high. It may start before the recorder\n"
                "does, and writes into SESSION_DIR only with --conditions: then the page\n"
                "has a button for each condition, and each mark is appended to marks.tsv\n"
                "and on the disk before the page shows it. It serves on 127.0.0.1 only,\n"
                "unless --listen names another address, for a second screen: then the\n"
                "address it prints holds a token that every request must carry.\n"
                "Ctrl+C ends it.",
                nullptr,
                {PORT_OPTION, LISTEN_OPTION, OPEN_OPTION, CONDITIONS_OPTION, LOW_OPTION, HIGH_OPTION},
                runWatch};
}
