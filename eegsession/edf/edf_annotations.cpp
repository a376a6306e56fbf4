// TAL texts and the spreading of annotations over records.
#include "edf/edf_annotations.h"

#include <algorithm>
#include <numeric>

namespace {

// Formats annotations as TAL bytes and decides which data record carries each one. planAnnotations
// sorts by onset, guesses a room per record and lets placeAll try it, with more room each time,
// until everything fits. recordAnnotations then writes one record's bytes from that plan, with a
// cursor the caller keeps, so records must be asked for in rising order from 0 and with the same
// annotations that were planned. Sizes are measured on the very texts that are written later,
// which keeps plan and output in step.
bool inSignal(long long record, long long records) { return record >= 0 && record < records; }

// The record that covers the onset; one at the very end of the last record
// belongs to it. Outside the signal: -1.
long long naturalRecord(const Annotation& annotation, long long records) {
    const long long onset = annotation.onset;
    // Negative onsets must be caught before the division, which rounds toward zero and would put
    // -1 into record 0. With 3 records an onset of 1536 gives 1536 / 512 = 3, which the minimum
    // brings back to record 2.
    if (onset < 0 || onset > records * SAMPLES_PER_SECOND) return -1;
    return std::min(onset / SAMPLES_PER_SECOND, records - 1);
}

long long keepingSize(long long record) {
    return static_cast<long long>(timeKeepingList(record).size());
}

long long listSize(const Annotation& annotation) {
    return static_cast<long long>(annotationList(annotation).size());
}

// How full a record is; kept only for records that got annotations, so the
// plan's memory follows the annotations and not the length of the signal.
struct RecordUse {
    long long record;
    long long used;
};

// Places every annotation with `room` bytes per record; false if they do not
// all fit. Those in the signal go forward from their own record; those
// outside fill what is left from the first record on.
bool placeAll(const std::vector<Annotation>& annotations, const std::vector<std::size_t>& byOnset,
              long long records, long long room, std::vector<long long>* recordOf) {
    // Filled in rising record order, which useOf below relies on.
    std::vector<RecordUse> filled;
    long long record = -1;
    long long used = 0;
    for (std::size_t k : byOnset) {
        const long long natural = naturalRecord(annotations[k], records);
        if (!inSignal(natural, records)) continue;
        const long long size = listSize(annotations[k]);
        // An annotation whose own record is already behind, because earlier ones spilled over,
        // joins the record now being filled.
        if (natural > record) {
            if (record >= 0) filled.push_back({record, used});
            record = natural;
            used = keepingSize(record);
        }
        while (used + size > room) {
            filled.push_back({record, used});
            if (++record == records) return false;
            used = keepingSize(record);
        }
        used += size;
        (*recordOf)[k] = record;
    }
    if (record >= 0) filled.push_back({record, used});
    std::size_t next = 0;
    // The cursor `next` moves forward and not back, so useOf must be called with rising records. A
    // record without an entry holds just its time-keeping list.
    const auto useOf = [&](long long r) {
        while (next < filled.size() && filled[next].record < r) ++next;
        return next < filled.size() && filled[next].record == r ? filled[next].used : keepingSize(r);
    };
    record = 0;
    used = useOf(0);
    for (std::size_t k : byOnset) {
        if (inSignal(naturalRecord(annotations[k], records), records)) continue;
        const long long size = listSize(annotations[k]);
        // Earlier records are not tried again once passed, so the annotations outside the signal
        // stay in onset order.
        while (used + size > room) {
            if (++record == records) return false;
            used = useOf(record);
        }
        used += size;
        (*recordOf)[k] = record;
    }
    return true;
}

}  // namespace

Annotation droppedAnnotation(const DroppedSignal& dropped) {
    return Annotation{dropped.onset, -1,
                      "Signal dropped (about " + std::to_string(dropped.seconds) + " s)"};
}

std::string secondsText(long long samples) {
    const bool negative = samples < 0;
    // Negated as unsigned, because the lowest long long has no positive counterpart.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(samples)
                 : static_cast<unsigned long long>(samples);
    std::string text = (negative ? "-" : "+") + std::to_string(magnitude / SAMPLES_PER_SECOND);
    unsigned long long fraction = magnitude % SAMPLES_PER_SECOND;
    if (fraction != 0) {
        // 1/512 s has nine decimals: 0.001953125.
        std::string digits = std::to_string(fraction * 1953125ULL);
        // Puts back the leading zeros: a fraction of 1 gives 1953125 and becomes 001953125. The
        // largest, 511, gives nine digits, so the count to insert is not negative. 256 gives
        // 500000000, trimmed to 5.
        digits.insert(0, 9 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::string annotationList(const Annotation& annotation) {
    std::string text = annotation.text;
    std::replace_if(text.begin(), text.end(),
                    [](char c) { return c == '\x14' || c == '\x15' || c == '\0'; }, ' ');
    std::string list = secondsText(annotation.onset);
    // A duration of 0 is still written; substr drops the plus, as EDF+ durations carry no sign.
    if (annotation.duration >= 0) list += "\x15" + secondsText(annotation.duration).substr(1);
    list += "\x14" + text + "\x14";
    // Added as a character, since a NUL inside a string literal would end the text there.
    list += '\0';
    return list;
}

std::string timeKeepingList(long long record) {
    std::string list = secondsText(record * SAMPLES_PER_SECOND) + "\x14\x14";
    list += '\0';
    return list;
}

AnnotationPlan planAnnotations(const std::vector<Annotation>& annotations, long long records) {
    std::vector<std::size_t> byOnset(annotations.size());
    std::iota(byOnset.begin(), byOnset.end(), std::size_t{0});
    std::stable_sort(byOnset.begin(), byOnset.end(), [&](std::size_t a, std::size_t b) {
        return annotations[a].onset < annotations[b].onset;
    });
    long long total = 0;
    long long largest = 0;
    for (const Annotation& annotation : annotations) {
        const long long size = listSize(annotation);
        total += size;
        largest = std::max(largest, size);
    }
    // The last record has the longest time text, so its size suits all records. `records` must be
    // at least 1, as it also divides below.
    const long long keeping = keepingSize(records - 1);
    // Starts from the largest annotation or the average share, whichever is more. Two records and
    // three annotations of 10 bytes at onset 0 start at 5 + 15 = 20, where each record takes one;
    // the next try, 20 + 10 + 2 = 32, takes two in the first and one in the second.
    long long room = keeping + std::max(largest, (total + records - 1) / records);
    AnnotationPlan plan{0, std::vector<long long>(annotations.size(), 0), byOnset};
    while (!placeAll(annotations, byOnset, records, room, &plan.recordOf)) room += room / 2 + 2;
    // Rounded up to even because the annotation signal is stored as two-byte samples.
    plan.bytesPerRecord = static_cast<int>(room + room % 2);
    // Stable, so annotations in one record keep the onset order they start with.
    std::stable_sort(plan.inRecordOrder.begin(), plan.inRecordOrder.end(),
                     [&](std::size_t a, std::size_t b) { return plan.recordOf[a] < plan.recordOf[b]; });
    return plan;
}

std::string recordAnnotations(const AnnotationPlan& plan,
                              const std::vector<Annotation>& annotations, long long record,
                              std::size_t* next) {
    std::string bytes = timeKeepingList(record);
    while (*next < plan.inRecordOrder.size() &&
           plan.recordOf[plan.inRecordOrder[*next]] == record) {
        bytes += annotationList(annotations[plan.inRecordOrder[*next]]);
        ++*next;
    }
    // placeAll kept the lists within the room, so this pads and does not cut.
    bytes.resize(static_cast<std::size_t>(plan.bytesPerRecord), '\0');
    return bytes;
}
