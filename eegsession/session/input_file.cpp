// The one way eegsession opens what it reads.
#include "session/input_file.h"

#include "frame/messages.h"

OpenFile openForReading(const std::filesystem::path& path) {
    OpenFile file(std::fopen(path.string().c_str(), "rb"));
    if (!file) failOn(path.string(), "cannot open for reading: " + systemErrorText());
    return file;
}

std::string readWholeFile(const std::filesystem::path& path) {
    const OpenFile file = openForReading(path);
    std::string bytes;
    char piece[65536];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) bytes.append(piece, got);
    if (std::ferror(file.get()) != 0) failOn(path.string(), "cannot read: " + systemErrorText());
    return bytes;
}
