// A file of the session as the command line gives it: named by an option, or
// the verb's default name in SESSION_DIR.
#pragma once

#include <filesystem>

// A file named on the command line must open; a default one that does not
// exist is skipped with a note.
struct SessionFile {
    std::filesystem::path path;
    bool named;
};
