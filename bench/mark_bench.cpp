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
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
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

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

struct Reply {
    int status;  // -1: no answer
    std::string body;
};

// One request on a connection of its own, `headers` as "Name: value\r\n" lines.
Reply exchange(int port, const std::string& method, const std::string& path, const std::string& headers) {
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
    const std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\n" + headers + "Connection: close\r\n\r\n";
    if (!error) asio::write(socket, asio::buffer(text), error);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!error) http::read(socket, buffer, response, error);
    if (error) return {-1, ""};
    return {static_cast<int>(response.result_int()), response.body()};
}

std::string secretOf(int port) {
    const Reply page = exchange(port, "GET", "/", "");
    const std::string meta = "name=\"watch-mark\" content=\"";
    const std::size_t at = page.body.find(meta);
    if (at == std::string::npos) return std::string();
    return page.body.substr(at + meta.size(), 64);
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
    const std::string secret = secretOf(watch.port);
    const std::string headers = "Origin: http://127.0.0.1:" + std::to_string(watch.port) + "\r\nX-Watch-Mark: " +
                                secret + "\r\n";
    std::vector<double> trips;
    std::vector<long long> atPress;
    std::vector<double> paced;  // the lines 512 a second would have made
    for (int k = 0; k < marks && !secret.empty(); ++k) {
        std::this_thread::sleep_for(250ms);
        atPress.push_back(written.load());
        const auto sent = Clock::now();
        paced.push_back(std::chrono::duration<double>(sent - begun).count() * 512.0);
        const Reply reply = exchange(watch.port, "POST", k % 2 == 0 ? "/marks/start/1" : "/marks/start/2", headers);
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (reply.status != 200) {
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
