// EDF+ annotations: the texts of the "EDF Annotations" signal as time-stamped
// annotation lists (TALs), and how they are spread over the data records.
// Every record begins with its time-keeping TAL; the annotations follow in
// the record that covers their onset, or a later one when that is full, and
// those outside the signal fill room from the first record on. Every record
// gets the same room (EDF wants a fixed size), the least that fits.
#pragma once

#include <string>
#include <vector>

// Times are counted in samples of 1/512 s, so every onset of ours is exact.
const int SAMPLES_PER_SECOND = 512;

struct Annotation {
    long long onset;     // in samples from the start of the file; may be negative
    long long duration;  // in samples; negative when there is none
    std::string text;    // UTF-8
};

// A window from which more than a second of poor signal was dropped: its
// onset in samples and the dropped time in whole seconds.
struct DroppedSignal {
    long long onset;
    long long seconds;
};

// "Signal dropped (about N s)" at the window's onset, with no duration.
Annotation droppedAnnotation(const DroppedSignal& dropped);

// "+12", "-3", "+0.5": seconds with as many decimals as they need.
std::string secondsText(long long samples);

// "+ONSET\x15DURATION\x14TEXT\x14\0"; the separators 0x14, 0x15 and NUL in the
// text become spaces.
std::string annotationList(const Annotation& annotation);

// "+SECONDS\x14\x14\0" for the record `record` of 1 s.
std::string timeKeepingList(long long record);

struct AnnotationPlan {
    int bytesPerRecord;                    // even
    std::vector<long long> recordOf;       // per annotation
    std::vector<std::size_t> inRecordOrder;  // annotation indices by record, then onset
};

AnnotationPlan planAnnotations(const std::vector<Annotation>& annotations, long long records);

// The annotation signal of record `record`: its time-keeping TAL, then the
// TALs of the annotations planned for it from `next` on (advanced past them),
// padded with NULs to the plan's size.
std::string recordAnnotations(const AnnotationPlan& plan,
                              const std::vector<Annotation>& annotations, long long record,
                              std::size_t* next);
