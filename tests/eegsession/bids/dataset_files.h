// What a dataset holds, for the bids tests: every file and folder under it
// (hidden ones too) with its bytes, so that a failed add can be shown to leave
// it byte for byte as it was, and a digest listing for the golden file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace eegtest {

// Path (with '/', a folder ending in '/') to bytes; empty when `root` is missing.
std::map<std::string, std::string> datasetFiles(const std::filesystem::path& root);

// Writes `bytes` to `path`, making the folders on the way.
void writeMakingFolders(const std::filesystem::path& path, const std::string& bytes);

// The names in `folder` that begin with a dot: staging and lock files.
std::vector<std::string> hiddenNamesIn(const std::filesystem::path& folder);

// One line a file: its digest, two spaces and its path; folders left out.
std::string digestListing(const std::filesystem::path& root);

}  // namespace eegtest
