// A stand-in for the companion program TAV. Started by the recorder from the
// current directory, it watches "window_files"; window k counts as complete
// once window k+1 exists. For each complete window it prints one line and
// appends "k index" to markers.txt, where the index is the share of alpha
// power (8 to 13 Hz) in the power from 1 to 30 Hz, taken at 0.5 Hz steps with
// the window's samples at 512 Hz, written with four decimals. A window that
// cannot be read, or holds no full set of samples, gets -2, the invalid mark.
// It ends by itself once the recorder that started it has ended, after the
// windows complete by then. Ctrl+C is left to the recorder: the companion
// ignores SIGINT and finishes after it.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int SAMPLE_RATE = 512;
constexpr std::size_t WINDOW_SAMPLES = 5120;
const fs::path WINDOW_FOLDER = "window_files";

#ifdef _WIN32
HANDLE parentProcess = nullptr;
#else
pid_t parentId = 0;
#endif

#ifdef _WIN32
// The id of the process that started this one, from the process snapshot.
DWORD parentProcessId() {
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}
#endif

// Remembers the recorder that started us; called once at start.
void watchParent() {
#ifdef _WIN32
    parentProcess = OpenProcess(SYNCHRONIZE, FALSE, parentProcessId());
#else
    parentId = getppid();
#endif
}

// A recorder that ended before we looked has left us to init (process 1) on
// POSIX, and no process to open on Windows.
bool parentAlive() {
#ifdef _WIN32
    return parentProcess != nullptr && WaitForSingleObject(parentProcess, 0) == WAIT_TIMEOUT;
#else
    return parentId != 1 && getppid() == parentId;
#endif
}

fs::path windowPath(int window) {
    return WINDOW_FOLDER / ("w" + std::to_string(window));
}

bool windowExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::vector<double> readWindow(const fs::path& path) {
    std::vector<double> samples;
    std::FILE* file = std::fopen(path.string().c_str(), "r");
    if (file == nullptr) return samples;
    double value = 0.0;
    int zero = 0;
    while (std::fscanf(file, "%lf %d", &value, &zero) == 2) samples.push_back(value);
    std::fclose(file);
    return samples;
}

// Power of one frequency by the Goertzel recurrence.
double powerAt(const std::vector<double>& samples, double frequency) {
    const double pi = 3.14159265358979323846;
    const double coefficient = 2.0 * std::cos(2.0 * pi * frequency / SAMPLE_RATE);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (double sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

double alphaShare(std::vector<double> samples) {
    if (samples.size() != WINDOW_SAMPLES) return -2.0;
    double mean = 0.0;
    for (double sample : samples) mean += sample;
    mean /= static_cast<double>(samples.size());
    for (double& sample : samples) sample -= mean;
    double alpha = 0.0;
    double total = 0.0;
    for (int step = 2; step <= 60; ++step) {  // 1.0 Hz to 30.0 Hz
        const double frequency = 0.5 * step;
        const double power = powerAt(samples, frequency);
        total += power;
        if (frequency >= 8.0 && frequency <= 13.0) alpha += power;
    }
    return total > 0.0 ? alpha / total : 0.0;
}

void markWindow(int window) {
    const double index = alphaShare(readWindow(windowPath(window)));
    std::printf("TAV: window %d index %.4f\n", window, index);
    std::fflush(stdout);
    if (std::FILE* markers = std::fopen("markers.txt", "a")) {
        std::fprintf(markers, "%d %.4f\n", window, index);
        std::fclose(markers);
    }
}

bool isWindowName(const std::string& name) {
    if (name.size() < 2 || name[0] != 'w') return false;
    return name.find_first_not_of("0123456789", 1) == std::string::npos;
}

// Files in the folder that are not windows: a recorder that emptied the folder
// before starting us leaves none.
int countOtherFiles() {
    int files = 0;
    std::error_code error;
    for (fs::directory_iterator it(WINDOW_FOLDER, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && !isWindowName(it->path().filename().string())) ++files;
    }
    return files;
}

}  // namespace

int main() {
    std::signal(SIGINT, SIG_IGN);
    watchParent();
    std::printf("TAV: watching window_files, %d other files present\n", countOtherFiles());
    std::fflush(stdout);
    int next = 1;
    for (;;) {
        const bool recorderRunning = parentAlive();
        while (windowExists(windowPath(next + 1))) markWindow(next++);
        if (!recorderRunning) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf("TAV: recorder ended, %d windows marked\n", next - 1);
    return 0;
}
