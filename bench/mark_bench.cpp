// The marks of the watch verb, measured against a recording written at 512
// lines a second in pieces of 64 lines, each flushed, as the recorder
// writes them:
//   mark_bench EEGSESSION FOLDER [MARKS]
// starts `eegsession watch --conditions a,b`, reads the secret from its page
// and makes MARKS marks (default 100), one every 250 ms. Prints "name value"
// lines: the round trip of a mark from its POST to its answer, fsync
// included, at p50, p95 and the most; and how far a mark's sample lies from
// the lines on the disk when it was sent, and from the lines the recorder's
// pace had made by then (512 a second since its start: what the files lag
// by their pieces of 64 lines counts here), at p95 and the most.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "watch_start.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {


// The recorder's pace: 64 lines every 125 ms, flushed, the count kept once on the disk.
void record(const fs::path& window, Clock::time_point start, std::atomic<long long>* written,
            std::atomic<bool>* going) {
    std::FILE* file = std::fopen(window.c_str(), "ab");
    auto next = start;
    while (*going) {
        next += 125ms;
        std::this_thread::sleep_until(next);
        for (int k = 0; k < 64; ++k) std::fputs("21.97\t0\n", file);
        std::fflush(file);
        *written += 64;
    }
    std::fclose(file);
}

std::string secretOf(httplib::Client& client) {
    const httplib::Result page = client.Get("/");
    if (!page) return std::string();
    const std::string meta = "name=\"watch-mark\" content=\"";
    const std::size_t at = page->body.find(meta);
    if (at == std::string::npos) return std::string();
    return page->body.substr(at + meta.size(), 64);
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// The sample column of every mark line of marks.tsv, in order.
std::vector<long long> markedSamples(const fs::path& marks) {
    std::ifstream in(marks);
    std::vector<long long> samples;
    std::string text;
    std::getline(in, text);
    while (std::getline(in, text)) samples.push_back(std::atoll(text.c_str()));
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mark_bench EEGSESSION FOLDER [MARKS]\n");
        return 2;
    }
    const int marks = argc > 3 ? std::atoi(argv[3]) : 100;
    const fs::path session = fs::path(argv[2]) / "mark-bench";
    fs::remove_all(session);
    fs::create_directories(session / "window_files");
    std::atomic<long long> written{0};
    std::atomic<bool> going{true};
    const Clock::time_point begun = Clock::now();
    std::thread recorder(record, session / "window_files" / "w1", begun, &written, &going);
    std::this_thread::sleep_for(500ms);
    const Watch watch = startWatch(argv[1], session, fs::path(argv[2]) / "mark-bench.out", {"--conditions", "a,b"});
    httplib::Client client("127.0.0.1", watch.port);
    client.set_read_timeout(5, 0);
    const std::string secret = secretOf(client);
    const httplib::Headers headers = {{"Origin", "http://127.0.0.1:" + std::to_string(watch.port)},
                                      {"X-Watch-Mark", secret}};
    std::vector<double> trips;
    std::vector<long long> atPress;
    std::vector<double> paced;  // the lines 512 a second would have made
    for (int k = 0; k < marks && !secret.empty(); ++k) {
        std::this_thread::sleep_for(250ms);
        atPress.push_back(written.load());
        const auto sent = Clock::now();
        paced.push_back(std::chrono::duration<double>(sent - begun).count() * 512.0);
        const httplib::Result reply = client.Post(k % 2 == 0 ? "/marks/start/1" : "/marks/start/2", headers, "", "");
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!reply || reply->status != 200) {
            std::fprintf(stderr, "mark %d refused\n", k);
            break;
        }
    }
    kill(watch.pid, SIGINT);
    int status = 0;
    waitpid(watch.pid, &status, 0);
    going = false;
    recorder.join();
    const std::vector<long long> samples = markedSamples(session / "marks.tsv");
    if (trips.empty() || samples.size() != atPress.size()) {
        std::fprintf(stderr, "mark_bench: %zu marks written of %zu sent\n", samples.size(), atPress.size());
        return 1;
    }
    std::vector<double> offsets;
    std::vector<double> fromPace;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        offsets.push_back(static_cast<double>(std::llabs(samples[k] - atPress[k])));
        fromPace.push_back(std::abs(static_cast<double>(samples[k]) - paced[k]));
    }
    std::printf("marks %zu\n", samples.size());
    std::printf("round_trip_p50_ms %.2f\nround_trip_p95_ms %.2f\nround_trip_max_ms %.2f\n", quantile(trips, 0.5),
                quantile(trips, 0.95), quantile(trips, 1.0));
    std::printf("offset_p95_samples %.0f\noffset_max_samples %.0f\n", quantile(offsets, 0.95),
                quantile(offsets, 1.0));
    std::printf("pace_offset_p95_samples %.0f\npace_offset_max_samples %.0f\n", quantile(fromPace, 0.95),
                quantile(fromPace, 1.0));
    return 0;
}
