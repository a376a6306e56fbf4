// Where the tests of one build tree keep their scratch folders. Each build
// tree has a root of its own, so two trees testing at the same moment on one
// machine never meet in a folder: the root is named after the build folder
// (EEG_SCRATCH_TAG, set by tests/CMakeLists.txt), or is given whole in the
// environment as EEG_TEST_SCRATCH.
#pragma once

#include <cstdlib>
#include <filesystem>

#ifndef EEG_SCRATCH_TAG
#error "EEG_SCRATCH_TAG names the build tree; tests/CMakeLists.txt defines it"
#endif

inline std::filesystem::path scratchRoot() {
    const char* given = std::getenv("EEG_TEST_SCRATCH");
    if (given != nullptr && given[0] != '\0') return std::filesystem::path(given);
    return std::filesystem::temp_directory_path() / ("eeglab-" EEG_SCRATCH_TAG);
}
