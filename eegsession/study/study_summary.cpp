// Subjects are the study's, in order, so every figure's vector of subject
// means lines up with every other's and a paired difference is taken
// element by element.
#include "study/study_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/json_text.h"
#include "formats/number_text.h"
#include "study/study_table.h"

// The order of the figures within each comparison in the differences table. Names starting with
// LOG_PREFIX get the power unit from figureUnit, and rowFigure must know each name here.
const std::vector<std::string> PAGE_FIGURES = {"rel_alpha", "log10_alpha", "rel_theta", "log10_theta",
                                               "rel_beta",  "log10_beta",  "high_pct"};

namespace {

const char* const NOT_AVAILABLE = "n/a";

// value may be meaningless when present is false; it is then never formatted.
std::string numberOr(bool present, double value) { return present ? numberText(value) : NOT_AVAILABLE; }

}  // namespace

std::string figureUnit(const std::string& figure) {
    if (figure == "high_pct") return "%";
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    if (figure.rfind(LOG_PREFIX, 0) == 0) return "log10 \xC2\xB5V\xC2\xB2";
    // The literal is split because a hex escape takes in as many hex digits as follow: written
    // together, \x93 would swallow the 45 and no longer be one byte.
    return "share of 1\xE2\x80\x93" "45 Hz power";
}

// Returns one entry per subject of the whole study, including those with no recording of this
// task, which get NaN. Equal length and order are what let pairedDifference match two of these
// vectors by index.
std::vector<double> subjectMeans(const StudyData& data, const std::string& figure, const std::string& task,
                                 const std::string& condition) {
    const std::vector<std::string> subjects = studySubjects(data);
    std::vector<double> sums(subjects.size(), 0.0);
    std::vector<long long> counts(subjects.size(), 0);
    for (const StudyRow& row : data.rows) {
        double value = 0.0;
        if (row.recording.task != task || row.figures.condition != condition || !rowFigure(row, figure, &value)) {
            continue;
        }
        // Needs the sorted order of studySubjects, and each row's subject among them, for the
        // position found to be the subject's own.
        const std::size_t s = static_cast<std::size_t>(
            std::lower_bound(subjects.begin(), subjects.end(), row.recording.subject) - subjects.begin());
        sums[s] += value;
        counts[s] += 1;
    }
    std::vector<double> means(subjects.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        if (counts[s] > 0) means[s] = sums[s] / static_cast<double>(counts[s]);
    }
    return means;
}

// Counts recordings, not subjects: a subject with two usable recordings under the condition adds 2
// here but a single mean in subjectMeans.
long long recordingsWith(const StudyData& data, const std::string& figure, const std::string& task,
                         const std::string& condition) {
    long long count = 0;
    for (const StudyRow& row : data.rows) {
        double value = 0.0;
        count += row.recording.task == task && row.figures.condition == condition && rowFigure(row, figure, &value);
    }
    return count;
}

std::vector<DifferenceRow> studyDifferences(const StudyData& data) {
    std::vector<DifferenceRow> rows;
    for (const std::string& task : studyTasks(data)) {
        const std::vector<std::string> conditions = taskConditions(data, task);
        // conditions[0] is the reference, so the loop starts at 1 and a task with a single
        // condition gives no rows. Three conditions give 2 * 7 = 14 rows, one per figure for each
        // of the two comparisons.
        for (std::size_t c = 1; c < conditions.size(); ++c) {
            for (const std::string& figure : PAGE_FIGURES) {
                // The reference's means go first and the condition's second. The order decides the
                // sign of the difference, which the dictionary describes as condition minus
                // reference.
                rows.push_back(DifferenceRow{task, conditions[c], conditions[0], figure,
                                             pairedDifference(subjectMeans(data, figure, task, conditions[0]),
                                                              subjectMeans(data, figure, task, conditions[c]))});
            }
        }
    }
    return rows;
}

std::string differencesTable(const StudyData& data) {
    std::string text = "task\tcondition\treference\tfigure\tn\tmean_difference\tci_low\tci_high\tcohen_dz\n";
    // The cells follow the order of the heading above, and differencesDictionary describes the
    // same names, so a change to a column touches all three. A comparison with no shared subject
    // still gets its row, with n 0 and n/a for the mean.
    for (const DifferenceRow& row : studyDifferences(data)) {
        const PairedDifference& d = row.difference;
        text += studyCell(row.task) + "\t" + studyCell(row.condition) + "\t" + studyCell(row.reference) +
                "\t" + row.figure + "\t" + std::to_string(d.subjects) + "\t" + numberOr(d.subjects >= 1, d.mean) +
                "\t" + numberOr(d.hasInterval, d.low) + "\t" + numberOr(d.hasInterval, d.high) + "\t" +
                numberOr(d.hasDz, d.dz) + "\n";
    }
    return text;
}

std::string differencesDictionary() {
    const struct {
        const char* name;
        const char* description;
    } columns[] = {
        {"task", "The task's label; conditions are compared within a task only"},
        {"condition", "The condition compared with the reference"},
        {"reference", "The task's first condition in protocol order (the median first onset, or --order)"},
        {"figure", "The figure compared: a column of study.tsv (rel_..., high_pct) or log10_<band>, the log10 of "
                   "the band's power in uV^2, each recording's figure averaged over the subject's recordings"},
        {"n", "The subjects that have the figure under both conditions"},
        {"mean_difference", "The mean over those subjects of the condition's figure minus the reference's"},
        {"ci_low", "The low end of its 95% confidence interval: mean - t(0.975, n - 1) * SD / sqrt(n), "
                   "Student's t; n/a with fewer than two subjects"},
        {"ci_high", "The high end of the same interval"},
        {"cohen_dz", "Cohen's d_z: the mean difference over the SD (n - 1) of the differences; n/a with fewer "
                     "than two subjects or differences that do not vary"}};
    std::vector<JsonMember> members;
    for (const auto& column : columns) {
        // jsonMember takes its value as finished JSON, so the inner object is written by hand with
        // its indentation, and jsonString quotes the description.
        members.push_back(jsonMember(column.name, "{\n    \"Description\": " + jsonString(column.description) + "\n  }"));
    }
    return jsonObject(members);
}
