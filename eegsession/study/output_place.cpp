// The rules are judged on the resolved paths, so a link or a "../" cannot
// take the files where a plain path could not; the lock is a FileLock, as
// the bids verb locks its dataset, and the staging is that verb's too.
#include "study/output_place.h"

#include <string>

#include "bids/json_text.h"
#include "bids/staging.h"
#include "frame/command_line.h"
#include "frame/messages.h"
#include "study/dataset_links.h"
#include "study/recording_events.h"

namespace fs = std::filesystem;

namespace {

const char* const STUDY_LOCK = ".eegsession-study.lock";
const char* const DERIVATIVES = "derivatives";

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Inside the dataset, the files go into a folder of derivatives/, never
// among the raw data nor over the dataset's own files.
void refuseInsideDataset(const fs::path& dataset, const fs::path& folder) {
    const fs::path root = resolvedPath(dataset);
    const fs::path place = resolvedPath(folder);
    if (!liesWithin(place, root)) return;
    const fs::path relative = place.lexically_relative(root);
    auto step = relative.begin();
    const bool inDerivatives = step != relative.end() && *step == DERIVATIVES && ++step != relative.end() &&
                               !step->empty() && *step != ".";
    if (inDerivatives) return;
    throw CommandLineError{"the output folder " + quoted(folder) + " lies inside the dataset " + quoted(dataset) +
                           "; the study writes outside the dataset or into a folder under its derivatives/"};
}

// A folder that holds a raw dataset (or one whose description says nothing
// of its type) is somebody's data, not a place for a study.
void refuseRawDataset(const fs::path& folder) {
    const fs::path description = folder / "dataset_description.json";
    std::error_code error;
    if (!fs::is_regular_file(description, error)) return;
    std::string what;
    std::string type = "\"raw\"";
    for (const JsonMember& member : readJsonObject(readStudyText(description), &what).value_or(std::vector<JsonMember>{})) {
        if (member.key == "DatasetType") type = member.valueText;
    }
    if (type != "\"raw\"") return;
    throw CommandLineError{"the output folder " + quoted(folder) +
                           " holds a raw BIDS dataset (its dataset_description.json); the study writes into a "
                           "folder of its own or of a derivative"};
}

// derivatives/ and the study's folder in it are written into; through a
// link they would take the files elsewhere.
void refuseLinksOnTheWay(const fs::path& dataset, const fs::path& folder) {
    const fs::path relative = folder.lexically_normal().lexically_relative(dataset.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return;
    fs::path at = dataset;
    for (const fs::path& step : relative) {
        if (step.empty() || step == ".") continue;
        at /= step;
        if (isLink(at)) failOnLink(at);
    }
}

}  // namespace

StudyFolder::StudyFolder(const fs::path& dataset, const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(dataset, error)) {
        refuseLinksOnTheWay(dataset, folder);
        refuseInsideDataset(dataset, folder);
    }
    refuseRawDataset(folder);
    for (fs::path missing = folder.lexically_normal(); !missing.empty() && !fs::exists(missing, error);
         missing = missing.parent_path()) {
        if (!missing.has_filename()) continue;
        made_.push_back(missing);
    }
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        failOn(folder.string(), "cannot be made a folder: " + error.message());
    }
    lock_ = FileLock::tryTake(folder / STUDY_LOCK);
    if (!lock_) {
        failOn(folder.string(), "another study is writing into this folder; try again once it has ended");
    }
    clearDeadStagings(folder);
}

StudyFolder::~StudyFolder() {
    lock_.reset();
    if (kept_) return;
    std::error_code error;
    for (const fs::path& folder : made_) fs::remove(folder, error);  // only while empty
}
