// The live page's own files (page.html, watch.js, watch.css in this folder),
// built into the program by CMake, which writes their bytes into
// page_files.cpp in the build tree.
#pragma once

#include <cstddef>
#include <string>

struct PageFile {
    const char* path;  // as requested: "/", "/watch.js", "/watch.css"
    const char* contentType;
    const unsigned char* bytes;
    std::size_t size;
};

// The file served at `path`, or nullptr.
const PageFile* pageFile(const std::string& path);
