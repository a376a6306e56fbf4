// A batch of windows is shared out among the workers, each with its own
// estimator; every slot keeps its window's samples and segment periodograms
// until the sink has had them (a fixed few MiB, however long the
// recording). The results are handed to the sink in window order
// and the first failure in that order is the one reported, so the output
// and the messages are those of a single thread.
#include "bands/window_stream.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "frame/interruption.h"
#include "frame/messages.h"
#include "session/session_folder.h"
#include "session/window_reader.h"

namespace fs = std::filesystem;

namespace {

// The counts an EDF reader gets back from our export, as the edf verb reads them.
const CountRange WINDOW_COUNT_RANGE = {-32768, 32640};
const int WINDOWS_PER_WORKER = 32;
const unsigned MOST_WORKERS = 4;

const int MOST_WINDOW_SEGMENTS = (WINDOW_SAMPLES - SEGMENT_SAMPLES) / SEGMENT_STEP + 1;

struct Slot {
    WindowFigures figures;
    WindowSamples samples;
    Spectrum spectrum;
    std::unique_ptr<std::int16_t[]> counts{new std::int16_t[WINDOW_SAMPLES]};
    std::unique_ptr<PeriodogramSum[]> segments{new PeriodogramSum[MOST_WINDOW_SEGMENTS]};
    std::exception_ptr failure;
};

struct Worker {
    WelchEstimator estimator;
};

// The window's spectrum, keeping each segment's periodogram for the spans.
void estimateKeepingSegments(WelchEstimator* estimator, int lines, Slot* slot) {
    PeriodogramSum sum = emptyPeriodogramSum();
    for (int j = 0; j < segmentsIn(lines); ++j) {
        PeriodogramSum& segment = slot->segments[j];
        segment = emptyPeriodogramSum();
        estimator->addSegment(slot->counts.get() + j * SEGMENT_STEP, &segment);
        addPeriodogram(segment, &sum);
    }
    estimator->finish(sum, &slot->spectrum);
}

void analyseWindow(const fs::path& sessionDir, int k, bool last, Worker* worker, Slot* slot) {
    const fs::path path = windowPath(sessionDir, k);
    const int lines = readWindow(path, WINDOW_COUNT_RANGE, slot->counts.get());
    if (!last && lines < WINDOW_SAMPLES) {
        failAt(path.string(), lines + 1,
               "window ends after " + std::to_string(lines) +
                   " lines; only the last window may hold fewer than " +
                   std::to_string(WINDOW_SAMPLES));
    }
    estimateKeepingSegments(&worker->estimator, lines, slot);
    slot->figures = windowFigures(k, slot->counts.get(), lines, slot->spectrum);
    slot->samples = windowSamples(slot->counts.get(), lines, slot->segments.get());
}

// Window first + j goes to slot j; worker w takes every j = w (mod workers).
void analyseBatch(const fs::path& sessionDir, int first, int windows, int lastWindow,
                  std::vector<Worker>* workers, std::vector<Slot>* slots) {
    auto work = [&](std::size_t w) {
        for (int j = static_cast<int>(w); j < windows; j += static_cast<int>(workers->size())) {
            Slot& slot = (*slots)[static_cast<std::size_t>(j)];
            slot.failure = nullptr;
            try {
                analyseWindow(sessionDir, first + j, first + j == lastWindow, &(*workers)[w], &slot);
            } catch (...) {
                slot.failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers->size(); ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& thread : threads) thread.join();
}

unsigned workerCount() {
    return std::max(1u, std::min(MOST_WORKERS, std::thread::hardware_concurrency()));
}

}  // namespace

int sessionWindowCount(const fs::path& sessionDir) {
    requireSessionFolder(sessionDir);
    const int windows = countWindows(sessionDir);
    if (windows == 0) {
        failOn(windowPath(sessionDir, 1).string(), "not found: a session's windows start at w1");
    }
    return windows;
}

int streamWindows(const fs::path& sessionDir, const WindowSink& sink, double rejectAbove) {
    const int windows = sessionWindowCount(sessionDir);
    std::vector<Worker> workers(workerCount());
    for (Worker& worker : workers) worker.estimator.rejectAbove(rejectAbove);
    const int batch = WINDOWS_PER_WORKER * static_cast<int>(workers.size());
    std::vector<Slot> slots(static_cast<std::size_t>(batch));
    for (int first = 1; first <= windows; first += batch) {
        stopIfInterrupted();
        const int count = std::min(batch, windows - first + 1);
        analyseBatch(sessionDir, first, count, windows, &workers, &slots);
        for (int j = 0; j < count; ++j) {
            const Slot& slot = slots[static_cast<std::size_t>(j)];
            if (slot.failure) std::rethrow_exception(slot.failure);
            if (slot.figures.samples == 0) continue;
            sink(slot.figures, slot.spectrum, slot.samples);
        }
    }
    return windows;
}
