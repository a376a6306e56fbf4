// Walks a dataset in name order.
#include "dataset_files.h"

#include "process_runner.h"
#include "session_fixture.h"

namespace eegtest {

namespace fs = std::filesystem;

// The suffix keeps kinds apart in one map: "/" for a folder, "@" for a link, whose value is its
// target. A file replaced by a link therefore shows as a difference.
std::map<std::string, std::string> datasetFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    // A missing root must return here, as the iterator below would throw on it.
    if (!fs::exists(root, error)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        // Links are tested first because is_directory follows them, and a link to a folder would
        // pass for a folder.
        if (entry.is_symlink()) {
            files[name + "@"] = fs::read_symlink(entry.path()).generic_string();
        } else if (entry.is_directory()) {
            files[name + "/"] = "";
        } else {
            files[name] = readFile(entry.path());
        }
    }
    return files;
}

void writeMakingFolders(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    writeFile(path, bytes);
}

std::vector<std::string> hiddenNamesIn(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : namesIn(folder)) {
        if (name[0] == '.') hidden.push_back(name);
    }
    return hidden;
}

std::string digestListing(const fs::path& root) {
    std::string listing;
    for (const auto& file : datasetFiles(root)) {
        // Folders have no bytes to digest; links stay in, with the digest of their target's path.
        if (file.first.back() == '/') continue;
        listing += digestOf(file.second) + "  " + file.first + "\n";
    }
    return listing;
}

}  // namespace eegtest
