// The protocol's order is read off the recordings themselves: a condition
// that most recordings hold early comes first, whichever names were typed.
#include "study/study_data.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// Derives the study's lists of tasks, conditions and subjects from its rows, computing them afresh
// on each call. Conditions belong to a task: taskConditions gathers and orders them for one, and
// studyConditions and nearDuplicateNotes build on it task by task. The median that orders them
// needs at least one value, which holds because a condition enters the map only together with an
// onset.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The name as a reader would take it: ends trimmed, letters in lower case.
std::string looseName(const std::string& name) {
    const char* const blank = " \t\r\n\v\f";
    const std::size_t first = name.find_first_not_of(blank);
    if (first == std::string::npos) return std::string();
    // The last non-blank exists because a first one was found, so the length is at least 1.
    std::string loose = name.substr(first, name.find_last_not_of(blank) - first + 1);
    // The cast to unsigned char is required: tolower is undefined for the negative values that
    // bytes of UTF-8 can have as plain char.
    for (char& c : loose) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return loose;
}

}  // namespace

std::vector<std::string> studyTasks(const StudyData& data) {
    std::set<std::string> tasks;
    for (const StudyRow& row : data.rows) tasks.insert(row.recording.task);
    return std::vector<std::string>(tasks.begin(), tasks.end());
}

// Names from the settings lead, in the order given there; the others follow by the median of their
// first onsets. With onsets 0, 5 and 300 the median is 5, so a single late recording does not push
// a condition back.
std::vector<std::string> taskConditions(const StudyData& data, const std::string& task) {
    std::map<std::string, std::vector<double>> onsets;
    for (const StudyRow& row : data.rows) {
        if (row.recording.task == task) onsets[row.figures.condition].push_back(row.figures.firstOnset);
    }
    std::vector<std::string> ordered;
    for (const std::string& name : data.settings.order) {
        // One order serves several tasks: a name this task does not have is skipped, and a name
        // listed twice is taken once.
        if (onsets.count(name) != 0 && std::find(ordered.begin(), ordered.end(), name) == ordered.end()) {
            ordered.push_back(name);
        }
    }
    std::vector<std::pair<double, std::string>> rest;
    for (const auto& condition : onsets) {
        if (std::find(ordered.begin(), ordered.end(), condition.first) == ordered.end()) {
            rest.emplace_back(median(condition.second), condition.first);
        }
    }
    // Pairs compare the median first and then the name, so equal medians still give a fixed order.
    std::sort(rest.begin(), rest.end());
    for (const auto& condition : rest) ordered.push_back(condition.second);
    return ordered;
}

std::vector<std::pair<std::string, std::string>> studyConditions(const StudyData& data) {
    std::vector<std::pair<std::string, std::string>> conditions;
    for (const std::string& task : studyTasks(data)) {
        for (const std::string& condition : taskConditions(data, task)) conditions.emplace_back(task, condition);
    }
    return conditions;
}

// Labels sort as text, so "10" comes before "2".
std::vector<std::string> studySubjects(const StudyData& data) {
    std::set<std::string> subjects;
    for (const StudyRow& row : data.rows) subjects.insert(row.recording.subject);
    return std::vector<std::string>(subjects.begin(), subjects.end());
}

std::vector<std::string> nearDuplicateNotes(const StudyData& data) {
    std::vector<std::string> notes;
    for (const std::string& task : studyTasks(data)) {
        std::vector<std::string> names = taskConditions(data, task);
        // Sorting by name makes the notes independent of the settings' order and of the onsets.
        // Each pair is compared once, so three names that match loosely give three notes.
        std::sort(names.begin(), names.end());
        for (std::size_t a = 0; a < names.size(); ++a) {
            for (std::size_t b = a + 1; b < names.size(); ++b) {
                if (looseName(names[a]) != looseName(names[b])) continue;
                notes.push_back("task " + task + ": the conditions '" + names[a] + "' and '" + names[b] +
                                "' differ only in case or in white space at an end; they are kept apart");
            }
        }
    }
    return notes;
}

// Spans all tasks: a name used in two tasks appears once here but twice in studyConditions.
std::vector<std::string> conditionNames(const StudyData& data) {
    std::set<std::string> names;
    for (const StudyRow& row : data.rows) names.insert(row.figures.condition);
    return std::vector<std::string>(names.begin(), names.end());
}
