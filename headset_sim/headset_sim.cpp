// A stand-in for the headset connection library, so the recorder runs and is
// tested without a headset. With no settings it is a headset on COM3 sending
// an EEG-like signal (alpha rhythm and noise, a few tens of microvolts) at 512
// samples a second, with one second of poor signal every half minute.
// Environment variables (all optional) change that:
//   THINKGEAR_SIM_PORT=n            the answering port (default 3)
//   THINKGEAR_SIM_SILENT_PORTS=a,b  ports that connect but never send
//   THINKGEAR_SIM_SPEED=f           pace: 1 real time (default), f times real time,
//                                   0 or "max" as fast as the reader polls
//   THINKGEAR_SIM_REPLAY=file       samples from a file, one "raw quality" pair a
//                                   line; silent once the file is used up
//   THINKGEAR_SIM_SAMPLE_LIMIT=n    silent after n samples
//   THINKGEAR_SIM_CONNECTION_ID=n   result of TG_GetNewConnectionId (negative: failure)
//   THINKGEAR_SIM_STREAM_LOG_RESULT=n, THINKGEAR_SIM_DATA_LOG_RESULT=n
//                                   results of the two log calls (negative: failure)
//   THINKGEAR_SIM_READ_ERROR_EVERY=n every n-th packet read returns -1
// The stream log gets one line per connection attempt ("connect <port> <result>"),
// the data log one line per second of samples delivered and one when it falls
// silent; both are flushed per line.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "headset.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SAMPLE_RATE = 512;
constexpr double MICROVOLTS_PER_COUNT = 0.2197265625;
constexpr float POOR_QUALITY = 200.0f;

struct Settings {
    int answeringPort = 3;
    std::set<int> silentPorts;
    double speed = 1.0;  // 0: no pacing
    std::vector<std::pair<float, float>> replay;
    bool replaying = false;
    long long sampleLimit = -1;
    int connectionId = 1;
    int streamLogResult = 0;
    int dataLogResult = 0;
    long long readErrorEvery = 0;
};

struct Connection {
    bool valid = false;
    std::FILE* streamLog = nullptr;
    std::FILE* dataLog = nullptr;
    bool answering = false;  // connected to the headset's port
    bool started = false;    // the first read after connecting fixes the clock
    Clock::time_point start;
    long long delivered = 0;
    long long reads = 0;
    bool silentNoted = false;
    bool lastHadRaw = false;
    float quality = 0.0f;
    float raw = 0.0f;
    std::mt19937 noise{20241};
};

Settings settings;
bool settingsLoaded = false;
Connection connection;

long long numberFrom(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoll(text, nullptr, 10);
}

void loadReplay(const char* path) {
    settings.replaying = true;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "thinkgear64 stand-in: cannot read recording %s\n", path);
        return;
    }
    float raw = 0.0f;
    float quality = 0.0f;
    while (std::fscanf(file, "%f %f", &raw, &quality) == 2) settings.replay.emplace_back(raw, quality);
    std::fclose(file);
}

void loadSettings() {
    if (settingsLoaded) return;
    settingsLoaded = true;
    settings.answeringPort = static_cast<int>(numberFrom("THINKGEAR_SIM_PORT", 3));
    if (const char* silent = std::getenv("THINKGEAR_SIM_SILENT_PORTS")) {
        std::stringstream list(silent);
        std::string item;
        while (std::getline(list, item, ',')) {
            if (!item.empty()) settings.silentPorts.insert(std::atoi(item.c_str()));
        }
    }
    if (const char* speed = std::getenv("THINKGEAR_SIM_SPEED")) {
        settings.speed = std::strcmp(speed, "max") == 0 ? 0.0 : std::atof(speed);
        if (settings.speed < 0.0) settings.speed = 0.0;
    }
    if (const char* replay = std::getenv("THINKGEAR_SIM_REPLAY")) loadReplay(replay);
    settings.sampleLimit = numberFrom("THINKGEAR_SIM_SAMPLE_LIMIT", -1);
    settings.connectionId = static_cast<int>(numberFrom("THINKGEAR_SIM_CONNECTION_ID", 1));
    settings.streamLogResult = static_cast<int>(numberFrom("THINKGEAR_SIM_STREAM_LOG_RESULT", 0));
    settings.dataLogResult = static_cast<int>(numberFrom("THINKGEAR_SIM_DATA_LOG_RESULT", 0));
    settings.readErrorEvery = numberFrom("THINKGEAR_SIM_READ_ERROR_EVERY", 0);
}

bool known(int connectionId) {
    return connection.valid && connectionId == settings.connectionId;
}

void logLine(std::FILE* log, const std::string& line) {
    if (log == nullptr) return;
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
}

int openLog(std::FILE** log, const char* name, int result) {
    if (result < 0) return result;
    if (name == nullptr) return -1;
    if (*log != nullptr) std::fclose(*log);
    *log = std::fopen(name, "w");
    return *log == nullptr ? -1 : result;
}

// The port number of a name made as "\\.\COMn", or -1.
int portNumber(const char* name) {
    int port = -1;
    char rest = '\0';
    if (name == nullptr || std::sscanf(name, "\\\\.\\COM%d%c", &port, &rest) != 1) return -1;
    return port;
}

bool exhausted() {
    const long long n = connection.delivered;
    if (settings.sampleLimit >= 0 && n >= settings.sampleLimit) return true;
    return settings.replaying && n >= static_cast<long long>(settings.replay.size());
}

// One second of poor signal at the end of every half minute.
float syntheticQuality(long long n) {
    return (n / SAMPLE_RATE) % 30 == 29 ? POOR_QUALITY : 0.0f;
}

// Alpha at 10 Hz whose strength swells and fades over two minutes, steady
// theta at 6 Hz and beta at 20 Hz, and noise: a few tens of microvolts in
// converter counts. The alpha share of a ten-second window so ranges from
// about 0 to 0.8.
float syntheticRaw(long long n) {
    const double t = static_cast<double>(n) / SAMPLE_RATE;
    const double pi = 3.14159265358979323846;
    const double alpha = 20.0 * (0.5 + 0.5 * std::sin(2.0 * pi * t / 120.0));
    std::normal_distribution<double> gauss(0.0, 4.0);
    const double microvolts = alpha * std::sin(2.0 * pi * 10.0 * t) +
                              6.0 * std::sin(2.0 * pi * 6.0 * t) +
                              8.0 * std::sin(2.0 * pi * 20.0 * t) + gauss(connection.noise);
    return static_cast<float>(std::lround(microvolts / MICROVOLTS_PER_COUNT));
}

// Whether sample n is due; sleeps a little towards its deadline when it is not.
bool due(long long n) {
    if (settings.speed <= 0.0) return true;
    const auto offset = std::chrono::duration<double>(static_cast<double>(n) /
                                                      (SAMPLE_RATE * settings.speed));
    const auto deadline = connection.start + std::chrono::duration_cast<Clock::duration>(offset);
    const auto now = Clock::now();
    if (now >= deadline) return true;
    const auto nap = std::chrono::milliseconds(2);
    std::this_thread::sleep_until(deadline - now < nap ? deadline : now + nap);
    return false;
}

void deliver() {
    const long long n = connection.delivered;
    if (settings.replaying) {
        connection.raw = settings.replay[static_cast<std::size_t>(n)].first;
        connection.quality = settings.replay[static_cast<std::size_t>(n)].second;
    } else {
        connection.raw = syntheticRaw(n);
        connection.quality = syntheticQuality(n);
    }
    connection.lastHadRaw = true;
    ++connection.delivered;
    if (connection.delivered % SAMPLE_RATE == 0) {
        logLine(connection.dataLog, "samples " + std::to_string(connection.delivered));
    }
}

}  // namespace

extern "C" {

THINKGEAR_API int TG_GetVersion(void) {
    return 1;
}

THINKGEAR_API int TG_GetNewConnectionId(void) {
    loadSettings();
    if (settings.connectionId < 0) return settings.connectionId;
    connection.valid = true;
    return settings.connectionId;
}

THINKGEAR_API int TG_SetStreamLog(int connectionId, const char* fileName) {
    if (!known(connectionId)) return -1;
    return openLog(&connection.streamLog, fileName, settings.streamLogResult);
}

THINKGEAR_API int TG_SetDataLog(int connectionId, const char* fileName) {
    if (!known(connectionId)) return -1;
    return openLog(&connection.dataLog, fileName, settings.dataLogResult);
}

THINKGEAR_API int TG_Connect(int connectionId, const char* serialPortName, int serialBaudrate,
                             int serialDataFormat) {
    if (!known(connectionId)) return -1;
    const int port = portNumber(serialPortName);
    const bool answering = port == settings.answeringPort;
    const bool opens = answering || settings.silentPorts.count(port) > 0;
    const int result = opens && serialBaudrate == HEADSET_BAUD_RATE &&
                               serialDataFormat == HEADSET_STREAM_FORMAT
                           ? 0
                           : -2;
    logLine(connection.streamLog, std::string("connect ") +
                                      (serialPortName ? serialPortName : "(none)") + " " +
                                      std::to_string(result));
    connection.answering = result == 0 && answering;
    connection.started = false;
    connection.delivered = 0;
    connection.silentNoted = false;
    connection.lastHadRaw = false;
    return result;
}

THINKGEAR_API int TG_ReadPackets(int connectionId, int numPackets) {
    if (!known(connectionId) || numPackets < 1) return -1;
    ++connection.reads;
    connection.lastHadRaw = false;
    if (settings.readErrorEvery > 0 && connection.reads % settings.readErrorEvery == 0) return -1;
    if (!connection.answering) return 0;
    if (exhausted()) {
        if (!connection.silentNoted) {
            logLine(connection.dataLog, "silent after " + std::to_string(connection.delivered));
        }
        connection.silentNoted = true;
        return 0;
    }
    if (!connection.started) {
        connection.started = true;
        connection.start = Clock::now();
    }
    if (!due(connection.delivered)) return 0;
    deliver();
    return 1;
}

THINKGEAR_API int TG_GetValueStatus(int connectionId, int dataType) {
    if (!known(connectionId)) return -1;
    if (dataType == VALUE_RAW_SAMPLE || dataType == VALUE_SIGNAL_QUALITY) {
        return connection.lastHadRaw ? 1 : 0;
    }
    return 0;
}

THINKGEAR_API float TG_GetValue(int connectionId, int dataType) {
    if (!known(connectionId)) return -1.0f;
    if (dataType == VALUE_RAW_SAMPLE) return connection.raw;
    if (dataType == VALUE_SIGNAL_QUALITY) return connection.quality;
    return 0.0f;
}

}  // extern "C"
