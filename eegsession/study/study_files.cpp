// The files go through the bids verb's staging: made in its hidden folder,
// flushed, the list of moves written, then moved in, so that a kill or a
// power loss at any point leaves the old files or, once the next run has
// finished the moves, the new ones, never some of each.
#include "study/study_files.h"

#include <new>
#include <vector>

#include "bids/staging.h"
#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "study/study_page.h"
#include "study/study_table.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<std::string, std::string>> studyFiles(const StudyData& data, const StudyOutput& output) {
    try {
        return {{"dataset_description.json", derivativeDescription(output.sourceUrl)},
                {"study.tsv", studyTable(data)},
                {"study.json", studyDictionary(data)},
                {"study.html", renderStudyPage(data, output.datasetName)}};
    } catch (const std::bad_alloc&) {
        failOn(output.folder.string(), "there is not enough memory to make the study's files; nothing written");
    }
}

}  // namespace

void writeStudyFiles(const StudyData& data, const StudyOutput& output) {
    const std::vector<std::pair<std::string, std::string>> files = studyFiles(data, output);
    Staging staging(output.folder);
    for (const auto& file : files) {
        OutputFile staged(staging.stagedPath(file.first));
        staged.write(file.second.data(), file.second.size());
        staged.commit();
    }
    stopIfInterrupted();
    staging.commit({}, {});
}
