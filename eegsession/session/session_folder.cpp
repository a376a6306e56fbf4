// The session's folder and the agreement of its markers with its windows.
#include "session/session_folder.h"

#include <system_error>

#include "frame/messages.h"
#include "session/window_reader.h"

namespace fs = std::filesystem;

void requireSessionFolder(const fs::path& sessionDir) {
    // An empty path means the current folder; fs::status would report it as not found.
    if (sessionDir.empty()) return;
    std::error_code error;
    // Links are followed, so a link to a folder is accepted. A status that cannot be read is
    // reported as "is not a folder", because its type is neither not_found nor directory.
    const fs::file_type type = fs::status(sessionDir, error).type();
    if (type == fs::file_type::not_found) failOn(sessionDir.string(), "does not exist");
    if (type != fs::file_type::directory) failOn(sessionDir.string(), "is not a folder");
}

int requireWindowFiles(const fs::path& sessionDir, const std::string& verb) {
    requireSessionFolder(sessionDir);
    const int windows = countWindows(sessionDir);
    if (windows == 0) {
        // The message names the first window's path, so the user sees where it was looked for.
        failOn(windowPath(sessionDir, 1).string(),
               "not found: " + verb +
                   " needs the session folder, the one that holds window_files/");
    }
    return windows;
}

void refuseEarlierMarkers(const SessionFile& markers, std::size_t records, int windows) {
    // Without windows there is nothing to compare with, and the first test also keeps a negative
    // count from becoming huge in the cast. With 10 windows, 10 markers or fewer pass and 11 are
    // refused.
    if (windows <= 0 || records <= static_cast<std::size_t>(windows)) return;
    failOn(markers.path.string(),
           "holds " + std::to_string(records) + " markers but the session has " +
               std::to_string(windows) + (windows == 1 ? " window file" : " window files") +
               ": the file holds an earlier recording's markers too; move markers.txt aside "
               "before recording, or give --markers a file of this recording's markers");
}
