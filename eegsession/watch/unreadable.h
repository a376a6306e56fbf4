// The page's message for a session file that is there but cannot be read,
// the same for every follower: "cannot read PATH: permission denied".
#pragma once

#include <filesystem>
#include <string>

#include "watch/platform.h"

inline std::string cannotRead(const std::filesystem::path& path, const SharedFile& opened) {
    const bool kindNamed = opened.opening == Opening::NOT_REGULAR && opened.reason != "not a regular file";
    return "cannot read " + path.string() + ": " + opened.reason + (kindNamed ? ", not a regular file" : "");
}
