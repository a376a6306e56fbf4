// A link inside the dataset that leads to another of its files is the
// dataset's own business; only where it ends decides.
#include "study/dataset_links.h"

#include "frame/messages.h"

namespace fs = std::filesystem;

namespace {

// Without a trailing separator, so that "ds/" and "ds" compare alike.
fs::path withoutTrailingSeparator(fs::path path) {
    path = path.lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

}  // namespace

bool liesWithin(const fs::path& inner, const fs::path& outer) {
    const fs::path a = withoutTrailingSeparator(inner);
    const fs::path b = withoutTrailingSeparator(outer);
    auto at = a.begin();
    for (auto it = b.begin(); it != b.end(); ++it, ++at) {
        if (at == a.end() || *at != *it) return false;
    }
    return true;
}

void refuseLinksOut(const fs::path& dataset, const fs::path& path) {
    const fs::path relative = path.lexically_relative(dataset);
    if (relative.empty() || *relative.begin() == "..") return;
    const fs::path root = resolvedPath(dataset);
    fs::path at = dataset;
    for (const fs::path& step : relative) {
        at /= step;
        if (!isLink(at)) continue;
        const fs::path target = resolvedPath(at);
        if (!liesWithin(target, root)) {
            failOn(at.string(), "is a link leading outside the dataset (to " + target.string() +
                                    "); the study reads only the dataset's own files");
        }
    }
}
