/*
 * Collects the distinct conditions and subjects of the study's rows through a std::set, so both
 * lists come back sorted and free of duplicates; subjectMeans searches the subjects by that order.
 */
#include "study/study_data.h"

#include <set>

std::vector<std::string> studyConditions(const StudyData& data) {
    std::set<std::string> conditions;
    for (const StudyRow& row : data.rows) conditions.insert(row.figures.condition);
    return std::vector<std::string>(conditions.begin(), conditions.end());
}

std::vector<std::string> studySubjects(const StudyData& data) {
    std::set<std::string> subjects;
    for (const StudyRow& row : data.rows) subjects.insert(row.recording.subject);
    return std::vector<std::string>(subjects.begin(), subjects.end());
}
