// The temporary-then-rename output. Only regular files this object created
// are ever removed or renamed, and only onto a regular file or a free name.
#include "output/output_file.h"

#include <random>
#include <system_error>

#include "frame/messages.h"

namespace fs = std::filesystem;

namespace {

// More links than this on one path is a loop.
const int MAX_LINKS_FOLLOWED = 40;

// The link itself is looked at, not what it names, so a dangling link counts as taken. A status
// that cannot be read gives another type than not_found, and the name then counts as taken too.
bool isFreeName(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

// Also without following links: a symbolic link at this name is not a regular file here, even when
// it leads to one.
bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// A name beside `target` that nothing has: ".NAME.XXXXXXXX.tmp".
fs::path freeTemporaryName(const fs::path& target) {
    std::random_device seed;
    std::mt19937 random(seed());
    // The number lies between 0 and 99999999 and is not padded, so out.txt may get .out.txt.7.tmp.
    // After 100 taken names the search gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = std::to_string(random() % 100000000u);
        // Staying in the target's own folder lets the later rename work within one directory; a
        // rename across file systems would fail.
        fs::path candidate =
            target.parent_path() / ("." + target.filename().string() + "." + suffix + ".tmp");
        if (isFreeName(candidate)) return candidate;
    }
    // The empty path tells the constructor that no free name was found.
    return fs::path();
}

}  // namespace

namespace {

// Compares the files themselves, not the spelling of their paths. When the comparison fails, for
// example because the target does not exist yet, the answer is false.
bool isSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

}  // namespace

void refuseOutputOntoInputs(const fs::path& target, const std::vector<fs::path>& inputs,
                            const std::vector<fs::path>& inputFolders) {
    const fs::path finalTarget = followLinks(target);
    // A bare name such as out.txt has an empty parent path, which could not be compared with a
    // folder; "." stands for it.
    const fs::path folder =
        finalTarget.parent_path().empty() ? fs::path(".") : finalTarget.parent_path();
    for (const fs::path& input : inputs) {
        if (isSameFile(finalTarget, input)) {
            failOn(target.string(), "is one of the session's own files; not overwritten");
        }
    }
    for (const fs::path& inputFolder : inputFolders) {
        if (isSameFile(folder, inputFolder)) {
            failOn(target.string(), "is one of the session's own files; not overwritten");
        }
    }
}

std::FILE* summaryStreamFor(const fs::path& target) {
    // Where there is no /dev/stdout, nothing is equivalent to it.
    return isSameFile(target, "/dev/stdout") ? stderr : stdout;
}

fs::path followLinks(const fs::path& target) {
    fs::path path = target;
    for (int k = 0; k < MAX_LINKS_FOLLOWED; ++k) {
        std::error_code error;
        // The loop ends at the first path that is not a link, including one where nothing exists
        // yet, so a dangling link yields the name it points to.
        if (fs::symlink_status(path, error).type() != fs::file_type::symlink) return path;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return path;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// An existing target that is not a regular file, as its links lead to it
// (/dev/stdout leads through /proc to a pipe), is written straight through.
static bool isSomethingElse(const fs::path& target) {
    // Unlike symlink_status above, status follows links, so a link to a device or pipe is judged
    // by what it leads to.
    std::error_code error;
    const fs::file_type type = fs::status(target, error).type();
    return !error && type != fs::file_type::not_found && type != fs::file_type::regular;
}

// When a constructor throws, the destructor does not run, so failures in here go through failWith,
// which cleans up first.
OutputFile::OutputFile(const fs::path& target) : name_(target.string()) {
    if (isSomethingElse(target)) {
        finalTarget_ = target;
        stream_ = std::fopen(target.string().c_str(), "wb");
        if (stream_ == nullptr) failWith("cannot open for writing: " + systemErrorText());
        return;
    }
    finalTarget_ = followLinks(target);
    temporary_ = freeTemporaryName(finalTarget_);
    if (temporary_.empty()) failWith("cannot find a free name for a temporary file beside it");
    stream_ = std::fopen(temporary_.string().c_str(), "wb");
    if (stream_ == nullptr) {
        // The reason is taken before other calls can change the system's error. The name is
        // cleared because nothing was created under it, so discard() must not remove a file there.
        const std::string reason = systemErrorText();
        temporary_.clear();
        failWith("cannot write a temporary file beside it: " + reason);
    }
}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

void OutputFile::write(const void* bytes, std::size_t size) {
    if (size > 0 && std::fwrite(bytes, 1, size, stream_) != size) {
        failWith("cannot write: " + systemErrorText());
    }
}

void OutputFile::commit() {
    // The text of a flush error is kept before fclose, which may overwrite it. ferror also catches
    // an earlier write failure made directly through stream().
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const std::string flushError = flushed ? std::string() : systemErrorText();
    const bool closed = std::fclose(stream_) == 0;
    // Closed, even if fclose reported an error; null keeps discard() from closing it a second
    // time.
    stream_ = nullptr;
    if (!flushed || !closed) {
        failWith("cannot write: " + (flushed ? systemErrorText() : flushError));
    }
    if (!temporary_.empty()) {
        // The target may have changed since the constructor ran, so its type is checked again just
        // before the rename.
        if (!isFreeName(finalTarget_) && !isRegularFile(finalTarget_)) {
            failWith("is no longer a regular file; not replaced");
        }
        std::error_code error;
        fs::rename(temporary_, finalTarget_, error);
        if (error) failWith("cannot rename the temporary file onto it: " + error.message());
    }
    // Set last, so that leaving early by an exception still lets the temporary be removed.
    committed_ = true;
}

void OutputFile::failWith(const std::string& what) {
    discard();
    failOn(name_, what);
}

void OutputFile::discard() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    // When writing straight through, temporary_ is empty and the target is left alone.
    if (!temporary_.empty() && isRegularFile(temporary_)) {
        std::error_code error;
        fs::remove(temporary_, error);
    }
    temporary_.clear();
}
