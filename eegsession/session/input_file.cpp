// The one way eegsession opens what it reads.
#include "session/input_file.h"

#include "frame/messages.h"

OpenFile openForReading(const std::filesystem::path& path) {
    OpenFile file(std::fopen(path.string().c_str(), "rb"));
    if (!file) failOn(path.string(), "cannot open for reading: " + systemErrorText());
    return file;
}
