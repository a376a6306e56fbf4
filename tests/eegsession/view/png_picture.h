// Decoding the PNG pictures headless Chromium writes (8-bit RGB or RGBA, not
// interlaced), far enough to tell whether a picture shows anything: its size,
// its background colour and how many pixels and colours differ from it.
#pragma once

#include <cstdint>
#include <string>

struct PictureSummary {
    bool decoded;
    std::string problem;  // why not, when not decoded
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t pixelsOffBackground;  // pixels not of the most common colour
    std::uint64_t distinctColours;      // counted up to 4096
};

PictureSummary summarisePng(const std::string& bytes);
