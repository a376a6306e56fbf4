// The watch verb's benchmark, in four parts, each printing "name value" lines:
//   watch_bench day EEGSESSION FOLDER [WINDOWS]
//     a recording of WINDOWS windows (default 8,640, a day) written at full
//     speed while watch follows it: the writer's time, how long after the
//     writer's end /state.json shows the last line, and watch's resident
//     memory at a tenth of the writing and at its end;
//   watch_bench live EEGSESSION FOLDER [SECONDS [STREAMS]]
//     a recording written at 512 lines a second for SECONDS (default 60) with
//     STREAMS event streams (default 5) open and read: watch's CPU time per minute of recording
//     and the delay from a line written to its sample in /state.json (p50,
//     p95, max), polled every 50 ms;
//   watch_bench attack EEGSESSION FOLDER [SECONDS]
//     a whole window followed while every limit is reached for SECONDS
//     (default 10): 16 event streams read, 48 heads that trickle a byte
//     every 0.4 s (and come back when closed), and 64 connections that send
//     an endless header line as fast as they can: watch's peak memory, the
//     time /state.json takes from a new connection (p50, max, failures),
//     and the time a SIGTERM takes to end it.
//   watch_bench recorder EEGSESSION SAMPLER FOLDER SECONDS steady|halves
//     the real recorder with the stand-in headset at real pace, replaying
//     SECONDS of signal all of good quality (steady) or 1 s poor, 1 s good
//     (halves), while /state.json is read every 100 ms or so: the page's
//     rate readings from 10 s after the first sample (their 2.5th, 50th and
//     97.5th percentiles, and the shares within 497 to 527 Hz and 230 to 282
//     Hz) and, for steady input, how old the newest sample shown is (p50,
//     p95, max). The headset's clock is not seen, so a reading's age is its
//     time less its samples' time, less the least of that over the run: the
//     freshest reading counts as 0 s old, which it is within a few ms.
// POSIX only (fork, exec and /proc). Every connection goes to 127.0.0.1,
// through Boost.Asio, and Beast's parser reads the answers.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "watch_start.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// At the live part's 512 lines a second, one window file covers ten seconds.
const int WINDOW_LINES = 5120;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The text depends only on n, so runs write the same data. Counts run from -300 to 300 and repeat
// after 601 lines; n = 1 gives 37 - 300 = -263, written as -57.79.
std::string line(long long n) {
    char text[32];
    const int count = static_cast<int>((n * 37) % 601) - 300;
    std::snprintf(text, sizeof text, "%4.2f\t0\n", count * 0.2197265625);
    return text;
}


void stopWatch(const Watch& watch) {
    kill(watch.pid, SIGINT);
    int status = 0;
    waitpid(watch.pid, &status, 0);
}

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// A connection with the request for `path` sent; not open when it failed.
tcp::socket asked(asio::io_context& io, int port, const std::string& path) {
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
    const std::string text = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nConnection: close\r\n\r\n";
    if (!error) asio::write(socket, asio::buffer(text), error);
    if (error) socket.close(error);
    return socket;
}

// /state.json's body from a new connection; empty when it fails.
std::string stateBody(int port) {
    asio::io_context io;
    tcp::socket socket = asked(io, port, "/state.json");
    if (!socket.is_open()) return std::string();
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    boost::system::error_code error;
    http::read(socket, buffer, response, error);
    if (error || response.result_int() != 200) return std::string();
    return response.body();
}

long long totalShown(int port) {
    const std::string body = stateBody(port);
    const std::size_t at = body.find("\"samples_total\":");
    return at == std::string::npos ? -1 : std::atoll(body.c_str() + at + 16);
}

// Reads an event stream until `running` ends or the server closes it.
void readEvents(int port, const std::atomic<bool>& running) {
    asio::io_context io;
    tcp::socket socket = asked(io, port, "/events");
    char piece[16384];
    boost::system::error_code error;
    while (running && socket.is_open() && !error) socket.read_some(asio::buffer(piece), error);
}

// A figure of /proc/PID/status in KiB ("VmRSS", "VmHWM").
long long statusKib(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string text; std::getline(in, text);) {
        // rfind from position 0 tests for a prefix only. atoll skips the padding and stops at the
        // unit.
        if (text.rfind(name + ":", 0) == 0) return std::atoll(text.c_str() + name.size() + 1);
    }
    return -1;
}

// User and system time of PID in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one. Two characters on is field 3.
    std::size_t at = all.rfind(')') + 2;
    // Eleven steps lead from field 3 to field 14, the user time; the system time is the field
    // after it.
    for (int field = 3; field < 14; ++field) at = all.find(' ', at) + 1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const long long user = std::atoll(all.c_str() + at);
    const long long system = std::atoll(all.c_str() + all.find(' ', at) + 1);
    return static_cast<double>(user + system) / ticks;
}

int day(const char* program, const fs::path& folder, int windows) {
    const fs::path session = folder / "watch-day";
    fs::remove_all(session);
    fs::create_directories(session / "window_files");
    const Watch watch = startWatch(program, session, folder / "watch-day.out");
    if (watch.port < 0) return 1;
    std::string piece;
    for (long long n = 0; n < WINDOW_LINES; ++n) piece += line(n);
    const auto begun = Clock::now();
    long long tenth = -1;
    for (int k = 1; k <= windows; ++k) {
        std::ofstream(session / "window_files" / ("w" + std::to_string(k)), std::ios::binary) << piece;
        std::ofstream(session / "markers.txt", std::ios::binary | std::ios::app) << k << " 0.5\n";
        if (k == windows / 10) tenth = statusKib(watch.pid, "VmRSS");
    }
    const double written = secondsSince(begun);
    const auto ended = Clock::now();
    const long long last = static_cast<long long>(windows) * WINDOW_LINES;
    while (totalShown(watch.port) != last && secondsSince(ended) < 60) std::this_thread::sleep_for(10ms);
    const double behind = secondsSince(ended);
    std::printf("lines %lld\nwriter_s %.3f\nfinal_count_after_writer_s %.3f\nrss_at_tenth_kib %lld\n"
                "rss_at_end_kib %lld\npeak_kib %lld\n",
                last, written, behind, tenth, statusKib(watch.pid, "VmRSS"), statusKib(watch.pid, "VmHWM"));
    stopWatch(watch);
    fs::remove_all(session);
    return behind < 60 ? 0 : 1;
}

// One connection that sends `first`, then `more` every `gap` until `running`
// ends, opening again whenever the server closes it.
void pester(int port, const std::string& first, const std::string& more, std::chrono::milliseconds gap,
            const std::atomic<bool>& running) {
    while (running) {
        asio::io_context io;
        tcp::socket socket(io);
        boost::system::error_code error;
        socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
        if (!error) asio::write(socket, asio::buffer(first), error);
        socket.non_blocking(true, error);
        char piece[4096];
        while (running && !error) {
            asio::write(socket, asio::buffer(more), error);
            if (error == asio::error::would_block) error = {};
            socket.read_some(asio::buffer(piece), error);
            if (error == asio::error::would_block) error = {};
            std::this_thread::sleep_for(gap);
        }
    }
}

int attack(const char* program, const fs::path& folder, int seconds) {
    const fs::path session = folder / "watch-attack";
    fs::remove_all(session);
    fs::create_directories(session / "window_files");
    std::string window;
    for (long long n = 0; n < WINDOW_LINES; ++n) window += line(n);
    std::ofstream(session / "window_files" / "w1", std::ios::binary) << window;
    const Watch watch = startWatch(program, session, folder / "watch-attack.out");
    if (watch.port < 0) return 1;
    std::atomic<bool> running{true};
    std::vector<std::thread> clients;
    for (int k = 0; k < 16; ++k) clients.emplace_back([&, port = watch.port] { readEvents(port, running); });
    std::this_thread::sleep_for(500ms);
    const std::string slowHead = "GET /state.json HTTP/1.1\r\nX-Slow: ";
    for (int k = 0; k < 48; ++k) clients.emplace_back([&, port = watch.port] { pester(port, slowHead, "a", 400ms, running); });
    const std::string endless = "GET / HTTP/1.1\r\nX-Endless: ";
    const std::string flood(16384, 'f');
    for (int k = 0; k < 64; ++k) clients.emplace_back([&, port = watch.port] { pester(port, endless, flood, 1ms, running); });
    std::vector<double> answers;
    int failures = 0;
    const auto begun = Clock::now();
    while (secondsSince(begun) < seconds) {
        std::this_thread::sleep_for(100ms);
        const auto asked = Clock::now();
        if (totalShown(watch.port) < 0) {
            ++failures;
        } else {
            answers.push_back(secondsSince(asked));
        }
    }
    const long long peak = statusKib(watch.pid, "VmHWM");
    const long long resident = statusKib(watch.pid, "VmRSS");
    const auto stopping = Clock::now();
    kill(watch.pid, SIGTERM);
    int status = 0;
    waitpid(watch.pid, &status, 0);
    const double stopped = secondsSince(stopping);
    running = false;
    for (std::thread& client : clients) client.join();
    std::sort(answers.begin(), answers.end());
    const auto quantile = [&](double q) {
        return answers.empty() ? -1.0 : answers[static_cast<std::size_t>(q * static_cast<double>(answers.size() - 1))];
    };
    std::printf("state_answers %zu\nstate_failures %d\nstate_p50_s %.4f\nstate_max_s %.4f\npeak_kib %lld\n"
                "rss_at_end_kib %lld\nsigterm_to_end_s %.3f\n",
                answers.size(), failures, quantile(0.5), quantile(1.0), peak, resident, stopped);
    fs::remove_all(session);
    return 0;
}

struct Written {
    Clock::time_point when;
    long long total;  // complete lines once this piece was written
};

int live(const char* program, const fs::path& folder, int seconds, int streamCount) {
    const fs::path session = folder / "watch-live";
    fs::remove_all(session);
    fs::create_directories(session / "window_files");
    const Watch watch = startWatch(program, session, folder / "watch-live.out");
    if (watch.port < 0) return 1;
    std::atomic<bool> running{true};
    std::vector<std::thread> streams;
    for (int k = 0; k < streamCount; ++k) {
        streams.emplace_back([&, port = watch.port] { readEvents(port, running); });
    }
    std::vector<Written> pieces;
    std::vector<std::pair<Clock::time_point, long long>> shown;
    std::thread poller([&, port = watch.port] {
        while (running) {
            const long long total = totalShown(port);
            shown.emplace_back(Clock::now(), total);
            std::this_thread::sleep_for(50ms);
        }
    });
    const double cpuBefore = cpuSeconds(watch.pid);
    const auto begun = Clock::now();
    long long written = 0;
    while (secondsSince(begun) < seconds) {
        std::this_thread::sleep_for(10ms);
        const long long due = static_cast<long long>(secondsSince(begun) * 512);
        std::string piece;
        const long long window = written / WINDOW_LINES + 1;
        const long long end = std::min(due, window * WINDOW_LINES);
        for (long long n = written; n < end; ++n) piece += line(n);
        if (piece.empty()) continue;
        std::ofstream(session / "window_files" / ("w" + std::to_string(window)), std::ios::binary | std::ios::app)
            << piece;
        written = end;
        pieces.push_back({Clock::now(), written});
    }
    const double cpu = cpuSeconds(watch.pid) - cpuBefore;
    const double recorded = secondsSince(begun);
    std::this_thread::sleep_for(1s);
    running = false;
    poller.join();
    std::vector<double> delays;
    std::size_t at = 0;
    for (const Written& piece : pieces) {
        while (at < shown.size() && (shown[at].first < piece.when || shown[at].second < piece.total)) ++at;
        if (at == shown.size()) break;
        delays.push_back(std::chrono::duration<double>(shown[at].first - piece.when).count());
    }
    std::sort(delays.begin(), delays.end());
    const auto quantile = [&](double q) {
        return delays.empty() ? -1.0 : delays[static_cast<std::size_t>(q * static_cast<double>(delays.size() - 1))];
    };
    std::printf("recorded_s %.1f\nlines %lld\ncpu_s_per_minute %.3f\ndelay_p50_s %.3f\ndelay_p95_s %.3f\n"
                "delay_max_s %.3f\npieces %zu\n",
                recorded, written, cpu * 60.0 / recorded, quantile(0.5), quantile(0.95), quantile(1.0),
                delays.size());
    stopWatch(watch);
    for (std::thread& stream : streams) stream.join();
    fs::remove_all(session);
    return 0;
}

struct Reading {
    double at;  // seconds since the recorder started
    double rate;  // -1: not shown
    long long total;
};

Reading readState(int port, Clock::time_point begun) {
    Reading reading{secondsSince(begun), -1.0, -1};
    const std::string body = stateBody(port);
    if (body.empty()) return reading;
    const std::size_t rate = body.find("\"rate_hz\":");
    if (rate != std::string::npos && body.compare(rate + 10, 4, "null") != 0) {
        reading.rate = std::atof(body.c_str() + rate + 10);
    }
    const std::size_t total = body.find("\"samples_total\":");
    if (total != std::string::npos) reading.total = std::atoll(body.c_str() + total + 16);
    reading.at = secondsSince(begun);
    return reading;
}

pid_t startRecorder(const char* sampler, const fs::path& session, const fs::path& replay) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(session.c_str()) != 0) _exit(126);
        std::freopen("/dev/null", "r", stdin);
        std::freopen("console.txt", "w", stdout);
        setenv("THINKGEAR_SIM_REPLAY", replay.c_str(), 1);
        setenv("THINKGEAR_SIM_SPEED", "1", 1);
        execl(sampler, sampler, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

double quantileOf(std::vector<double> values, double q) {
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

double shareWithin(const std::vector<double>& values, double low, double high) {
    const auto inside = std::count_if(values.begin(), values.end(), [&](double v) { return v >= low && v <= high; });
    return values.empty() ? -1.0 : static_cast<double>(inside) / static_cast<double>(values.size());
}

int recorder(const char* program, const char* sampler, const fs::path& folder, int seconds, bool halves) {
    const fs::path session = fs::absolute(folder / "watch-recorder");
    fs::remove_all(session);
    fs::create_directories(session / "window_files");
    std::ofstream(session / "TAV") << "#!/bin/sh\nexit 0\n";
    fs::permissions(session / "TAV", fs::perms::owner_all);
    const fs::path replay = session / "replay.txt";
    {
        std::ofstream out(replay);
        for (long long n = 0; n < static_cast<long long>(seconds + 5) * 512; ++n) {
            const bool poor = halves && (n / 512) % 2 == 0;
            out << (n * 37) % 601 - 300 << ' ' << (poor ? 200 : 0) << '\n';
        }
    }
    const Watch watch = startWatch(program, session, folder / "watch-recorder.out");
    if (watch.port < 0) return 1;
    const auto begun = Clock::now();
    const pid_t recording = startRecorder(sampler, session, replay);
    std::vector<Reading> readings;
    std::mt19937 jitter(7);
    while (secondsSince(begun) < seconds) {
        readings.push_back(readState(watch.port, begun));
        std::this_thread::sleep_for(std::chrono::milliseconds(70 + jitter() % 60));
    }
    kill(recording, SIGINT);
    int status = 0;
    waitpid(recording, &status, 0);
    stopWatch(watch);
    double firstSample = -1.0;
    for (const Reading& r : readings) {
        if (r.total > 0 && firstSample < 0) firstSample = r.at;
    }
    std::vector<double> rates, lags;
    for (const Reading& r : readings) {
        if (firstSample < 0 || r.at < firstSample + 10.0 || r.rate < 0) continue;
        rates.push_back(r.rate);
        lags.push_back(r.at - static_cast<double>(r.total) / 512.0);
    }
    const double least = lags.empty() ? 0.0 : *std::min_element(lags.begin(), lags.end());
    for (double& lag : lags) lag -= least;
    std::printf("readings %zu\nrate_p2.5 %.1f\nrate_p50 %.1f\nrate_p97.5 %.1f\n"
                "within_497_527 %.3f\nwithin_230_282 %.3f\n",
                rates.size(), quantileOf(rates, 0.025), quantileOf(rates, 0.5), quantileOf(rates, 0.975),
                shareWithin(rates, 497.0, 527.0), shareWithin(rates, 230.0, 282.0));
    if (!halves) {
        std::printf("age_p50_s %.3f\nage_p95_s %.3f\nage_max_s %.3f\n", quantileOf(lags, 0.5),
                    quantileOf(lags, 0.95), quantileOf(lags, 1.0));
    }
    fs::remove_all(session);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: watch_bench day EEGSESSION FOLDER [WINDOWS]\n"
                             "       watch_bench live EEGSESSION FOLDER [SECONDS [STREAMS]]\n"
                             "       watch_bench attack EEGSESSION FOLDER [SECONDS]\n"
                             "       watch_bench recorder EEGSESSION SAMPLER FOLDER SECONDS steady|halves\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "day") return day(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 8640);
    if (mode == "attack") return attack(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 10);
    if (mode == "live") {
        return live(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 60, argc > 5 ? std::atoi(argv[5]) : 5);
    }
    if (mode == "recorder" && argc == 7) {
        return recorder(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::string(argv[6]) == "halves");
    }
    return 2;
}
