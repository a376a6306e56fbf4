// A small picture for the page as a PNG inside a data: address, so the page
// stays one self-contained file: an indexed-colour image (one byte a pixel,
// the palette's first colour transparent), deflated by zlib at a fixed level
// so that one zlib gives the same bytes on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width;
    int height;
    std::vector<std::uint8_t> pixels;     // row after row from the top, palette indices
    std::vector<std::uint32_t> palette;   // 0xRRGGBB, at most 256; entry 0 is transparent
};

// The PNG file's bytes.
std::string pngBytes(const IndexedImage& image);

// "data:image/png;base64,...".
std::string pngDataAddress(const IndexedImage& image);
