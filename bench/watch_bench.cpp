// The watch verb's benchmark, in two parts, each printing "name value" lines:
//   watch_bench day EEGSESSION FOLDER [WINDOWS]
//     a recording of WINDOWS windows (default 8,640, a day) written at full
//     speed while watch follows it: the writer's time, how long after the
//     writer's end /state.json shows the last line, and watch's resident
//     memory at a tenth of the writing and at its end;
//   watch_bench live EEGSESSION FOLDER [SECONDS [STREAMS]]
//     a recording written at 512 lines a second for SECONDS (default 60) with
//     STREAMS event streams (default 5) open and read: watch's CPU time per minute of recording
//     and the delay from a line written to its sample in /state.json (p50,
//     p95, max), polled every 50 ms.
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
// POSIX only (fork, exec and /proc). Every connection goes to 127.0.0.1.
#include <httplib.h>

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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const int WINDOW_LINES = 5120;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string line(long long n) {
    char text[32];
    const int count = static_cast<int>((n * 37) % 601) - 300;
    std::snprintf(text, sizeof text, "%4.2f\t0\n", count * 0.2197265625);
    return text;
}

struct Watch {
    pid_t pid;
    int port;
};

Watch startWatch(const char* program, const fs::path& session, const fs::path& out) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(program, program, "watch", session.c_str(), "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    Watch watch{pid, -1};
    for (int k = 0; k < 200 && watch.port < 0; ++k) {
        std::this_thread::sleep_for(20ms);
        std::ifstream in(out);
        std::string first;
        if (std::getline(in, first)) {
            const std::size_t colon = first.find(':', first.find("//"));
            if (colon != std::string::npos) watch.port = std::atoi(first.c_str() + colon + 1);
        }
    }
    return watch;
}

void stopWatch(const Watch& watch) {
    kill(watch.pid, SIGINT);
    int status = 0;
    waitpid(watch.pid, &status, 0);
}

long long totalShown(httplib::Client& client) {
    const httplib::Result result = client.Get("/state.json");
    if (!result || result->status != 200) return -1;
    const std::size_t at = result->body.find("\"samples_total\":");
    return at == std::string::npos ? -1 : std::atoll(result->body.c_str() + at + 16);
}

// A figure of /proc/PID/status in KiB ("VmRSS", "VmHWM").
long long statusKib(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string text; std::getline(in, text);) {
        if (text.rfind(name + ":", 0) == 0) return std::atoll(text.c_str() + name.size() + 1);
    }
    return -1;
}

// User and system time of PID in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = all.rfind(')') + 2;
    for (int field = 3; field < 14; ++field) at = all.find(' ', at) + 1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const long long user = std::atoll(all.c_str() + at);
    const long long system = std::atoll(all.c_str() + all.find(' ', at) + 1);
    return static_cast<double>(user + system) / ticks;
}

httplib::Client clientOf(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    return client;
}

int day(const char* program, const fs::path& folder, int windows) {
    const fs::path session = folder / "watch-day";
    fs::remove_all(session);
    fs::create_directories(session / "window_files");
    const Watch watch = startWatch(program, session, folder / "watch-day.out");
    if (watch.port < 0) return 1;
    httplib::Client client = clientOf(watch.port);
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
    while (totalShown(client) != last && secondsSince(ended) < 60) std::this_thread::sleep_for(10ms);
    const double behind = secondsSince(ended);
    std::printf("lines %lld\nwriter_s %.3f\nfinal_count_after_writer_s %.3f\nrss_at_tenth_kib %lld\n"
                "rss_at_end_kib %lld\npeak_kib %lld\n",
                last, written, behind, tenth, statusKib(watch.pid, "VmRSS"), statusKib(watch.pid, "VmHWM"));
    stopWatch(watch);
    fs::remove_all(session);
    return behind < 60 ? 0 : 1;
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
        streams.emplace_back([&, port = watch.port] {
            httplib::Client client = clientOf(port);
            client.Get("/events", [&](const char*, std::size_t) { return running.load(); });
        });
    }
    std::vector<Written> pieces;
    std::vector<std::pair<Clock::time_point, long long>> shown;
    std::thread poller([&, port = watch.port] {
        httplib::Client client = clientOf(port);
        while (running) {
            const long long total = totalShown(client);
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

Reading readState(httplib::Client& client, Clock::time_point begun) {
    Reading reading{secondsSince(begun), -1.0, -1};
    const httplib::Result result = client.Get("/state.json");
    if (!result || result->status != 200) return reading;
    const std::string& body = result->body;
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
    httplib::Client client = clientOf(watch.port);
    std::vector<Reading> readings;
    std::mt19937 jitter(7);
    while (secondsSince(begun) < seconds) {
        readings.push_back(readState(client, begun));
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
                             "       watch_bench recorder EEGSESSION SAMPLER FOLDER SECONDS steady|halves\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "day") return day(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 8640);
    if (mode == "live") {
        return live(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 60, argc > 5 ? std::atoi(argv[5]) : 5);
    }
    if (mode == "recorder" && argc == 7) {
        return recorder(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::string(argv[6]) == "halves");
    }
    return 2;
}
