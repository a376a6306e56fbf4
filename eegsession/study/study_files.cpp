#include "study/study_files.h"

#include <memory>
#include <vector>

#include "frame/interruption.h"
#include "frame/messages.h"
#include "output/output_file.h"
#include "study/study_page.h"
#include "study/study_summary.h"
#include "study/study_table.h"

namespace fs = std::filesystem;

void writeStudyFiles(const StudyData& data, const StudyOutput& output) {
    std::error_code error;
    fs::create_directories(output.folder, error);
    if (error || !fs::is_directory(output.folder, error)) {
        failOn(output.folder.string(), "cannot be made a folder: " + error.message());
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"dataset_description.json", derivativeDescription(output.sourceUrl)},
        {"study.tsv", studyTable(data)},
        {"study.json", studyDictionary(data)},
        {"study-differences.tsv", differencesTable(data)},
        {"study-differences.json", differencesDictionary()},
        {"study.html", renderStudyPage(data, output.datasetName)}};
    std::vector<std::unique_ptr<OutputFile>> outputs;
    for (const auto& file : files) {
        outputs.push_back(std::make_unique<OutputFile>(output.folder / file.first));
        outputs.back()->write(file.second.data(), file.second.size());
    }
    stopIfInterrupted();
    for (const auto& file : outputs) file->commit();
}
