// The one way eegsession opens what it reads.
#include "session/input_file.h"

#include "frame/messages.h"

#ifdef _WIN32
#include "session/temporary_copy.h"
#endif

OpenFile openForReading(const std::filesystem::path& path) {
    OpenFile file(std::fopen(path.string().c_str(), "rb"));
    // A null handle is never passed to the closer, so a failed open needs no cleanup.
    if (!file) failOn(path.string(), "cannot open for reading: " + systemErrorText());
    return file;
}

std::string readWholeFile(const std::filesystem::path& path) {
    const OpenFile file = openForReading(path);
    std::string bytes;
    char piece[65536];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) bytes.append(piece, got);
    // fread returns 0 both at the end and on an error, so this check keeps a failed read from
    // passing as a shorter file.
    if (std::ferror(file.get()) != 0) failOn(path.string(), "cannot read: " + systemErrorText());
    return bytes;
}

#ifndef _WIN32

// Text and binary mode read the same bytes on these systems, so no copy is needed.
OpenFile openAsTheAnalyserReadsIt(const std::filesystem::path& path) { return openForReading(path); }

#else

namespace {

const int CTRL_Z = 0x1A;

// How many bytes come before the first Ctrl+Z, or -1 where none is.
long long bytesBeforeCtrlZ(std::FILE* file) {
    long long count = 0;
    // The count grows after each byte that is not Ctrl+Z: "ab" followed by one gives 2, and a file
    // that starts with one gives 0, hence an empty copy.
    for (int c = std::getc(file); c != EOF; c = std::getc(file), ++count) {
        if (c == CTRL_Z) return count;
    }
    return -1;
}

bool copyBytes(std::FILE* from, std::FILE* to, long long count) {
    char piece[4096];
    while (count > 0) {
        // The last piece is cut to what is left: 5000 bytes go as 4096 and then 904. A short read
        // or write fails the copy.
        const std::size_t size = count < 4096 ? static_cast<std::size_t>(count) : sizeof piece;
        if (std::fread(piece, 1, size, from) != size || std::fwrite(piece, 1, size, to) != size) {
            return false;
        }
        count -= static_cast<long long>(size);
    }
    // Flushing brings out write errors still held in the buffer, and C requires it or a reposition
    // before the stream is read.
    return std::fflush(to) == 0;
}

}  // namespace

OpenFile openAsTheAnalyserReadsIt(const std::filesystem::path& path) {
    OpenFile file = openForReading(path);
    const long long before = bytesBeforeCtrlZ(file.get());
    // The search moved the position, so both outcomes, returning the file or copying from it, need
    // it back at the start.
    std::rewind(file.get());
    if (before < 0) return file;
    OpenFile copy(openTemporaryCopy());
    if (!copy || !copyBytes(file.get(), copy.get(), before)) {
        failOn(path.string(), "cannot read: no temporary copy of what comes before its Ctrl+Z");
    }
    // The copy stands at its end after writing; the caller expects to read from byte 0.
    std::rewind(copy.get());
    return copy;
}

#endif
