// An output that is never left half-written. The bytes go to a temporary
// file beside the target, which is renamed onto the target only once it is
// complete and closed without error; until then (and on any failure, an
// exception or an interruption) the temporary is removed and an existing
// target stays as it was. A symbolic link is followed, and the temporary goes
// beside the file it finally names. An existing target that is not a regular
// file (a device such as /dev/full, a pipe) is written straight through and
// never renamed onto, replaced or removed: renaming onto /dev/full as root
// would replace the machine's device node.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class OutputFile {
  public:
    // Opens the temporary (or the device); throws SessionError naming
    // `target` as given when that is not possible.
    explicit OutputFile(const std::filesystem::path& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }

    // Writes `size` bytes; throws SessionError when the write fails.
    void write(const void* bytes, std::size_t size);

    // Flushes and closes, then renames the temporary onto the target; throws
    // SessionError when any of it fails (the temporary is removed then).
    void commit();

    // The target as given, for messages.
    const std::string& name() const { return name_; }

  private:
    [[noreturn]] void failWith(const std::string& what);
    void discard();

    std::string name_;
    std::filesystem::path finalTarget_;  // the target with every link followed
    std::filesystem::path temporary_;    // empty when writing straight through
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Throws SessionError naming `target` when it, its links followed, is one of
// `inputs` or a file inside one of `inputFolders`: the output would replace
// what it is made from.
void refuseOutputOntoInputs(const std::filesystem::path& target,
                            const std::vector<std::filesystem::path>& inputs,
                            const std::vector<std::filesystem::path>& inputFolders = {});

// Where a verb prints its summary line: standard output, unless the output
// itself goes there (-o /dev/stdout), so that the line never lands inside
// the file; then standard error.
std::FILE* summaryStreamFor(const std::filesystem::path& target);

// `target` with every symbolic link on it followed, also when the file the
// last link names does not exist yet.
std::filesystem::path followLinks(const std::filesystem::path& target);
