// PNG decoding for the browser test: chunks, zlib (the test links it; the
// program does not) and the five scanline filters.
#include "png_picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Turns the bytes of a whole PNG file into a size, a number of distinct colours and a number of
// pixels off the commonest colour. summarisePng walks the chunks, joins the compressed pieces,
// inflates them in one call, has unfilter restore the bytes in place and only then counts colours.
// The order matters, because width, height and pixel size from the header chunk fix the buffer
// that the inflated data must fill exactly. Each early exit returns through failed, which drops
// what was read so far.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    }
    return value;
}

PictureSummary failed(const std::string& problem) {
    PictureSummary summary{};
    summary.problem = problem;
    return summary;
}

// Picks the neighbour nearest to left + up - upLeft, with ties going to left, then up, as the PNG
// standard orders them. With 10, 20 and 15 the estimate is 15, so upLeft is returned.
int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

// Undoes the filter of each scanline in place; false on an unknown filter.
bool unfilter(std::vector<unsigned char>* data, std::size_t rows, std::size_t rowBytes,
              std::size_t pixelBytes) {
    for (std::size_t row = 0; row < rows; ++row) {
        // Each row is stored as one filter byte followed by rowBytes of data, hence the stride of
        // rowBytes + 1.
        unsigned char* line = data->data() + row * (rowBytes + 1);
        const unsigned char* previous = row == 0 ? nullptr : line - (rowBytes + 1);
        const int filter = line[0];
        if (filter > 4) return false;
        for (std::size_t k = 1; k <= rowBytes; ++k) {
            // Looks back one whole pixel, so red is predicted from red. That byte is already
            // restored, as the row runs left to right.
            const int left = k > pixelBytes ? line[k - pixelBytes] : 0;
            const int up = previous != nullptr ? previous[k] : 0;
            const int upLeft = previous != nullptr && k > pixelBytes ? previous[k - pixelBytes] : 0;
            const int predictions[5] = {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
            // The sum wraps at 256, as the format asks: 200 + 100 is stored as 44.
            line[k] = static_cast<unsigned char>(line[k] + predictions[filter]);
        }
    }
    return true;
}

}  // namespace

PictureSummary summarisePng(const std::string& bytes) {
    // 33 bytes hold the signature (8) and a header chunk of 13 data bytes with its 12 bytes of
    // framing.
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return failed("no PNG signature");
    }
    PictureSummary summary{};
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::string compressed;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) return failed("a chunk runs past the end");
        if (type == "IHDR") {
            summary.width = bigEndian(bytes, at + 8);
            summary.height = bigEndian(bytes, at + 12);
            bitDepth = static_cast<unsigned char>(bytes[at + 16]);
            colourType = static_cast<unsigned char>(bytes[at + 17]);
            interlace = static_cast<unsigned char>(bytes[at + 20]);
        } else if (type == "IDAT") {
            // One zlib stream may be cut anywhere between chunks, so the pieces are joined before
            // inflating.
            compressed += bytes.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Without a header chunk bitDepth stays 0 and ends here too.
    if (bitDepth != 8 || (colourType != 2 && colourType != 6) || interlace != 0) {
        return failed("not an 8-bit RGB or RGBA picture without interlacing");
    }
    const std::size_t pixelBytes = colourType == 6 ? 4 : 3;
    const std::size_t rowBytes = summary.width * pixelBytes;
    std::vector<unsigned char> data(summary.height * (rowBytes + 1));
    uLongf size = static_cast<uLongf>(data.size());
    // size goes in as the room available and comes back as the bytes written, so a stream that
    // ends early is caught by the second test.
    if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        size != data.size()) {
        return failed("the picture data does not inflate to its size");
    }
    if (!unfilter(&data, summary.height, rowBytes, pixelBytes)) return failed("an unknown filter");
    std::map<std::uint32_t, std::uint64_t> colours;
    for (std::size_t row = 0; row < summary.height; ++row) {
        const unsigned char* pixel = data.data() + row * (rowBytes + 1) + 1;
        for (std::size_t x = 0; x < summary.width; ++x, pixel += pixelBytes) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(pixel[0]) << 16 |
                                      static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[2];
            // At 4096 colours new ones are no longer entered, but known ones still count; pixels
            // left out fall under pixelsOffBackground below.
            if (colours.size() < 4096 || colours.count(rgb) != 0) ++colours[rgb];
        }
    }
    std::uint64_t background = 0;
    for (const auto& colour : colours) background = std::max(background, colour.second);
    summary.pixelsOffBackground =
        static_cast<std::uint64_t>(summary.width) * summary.height - background;
    summary.distinctColours = colours.size();
    summary.decoded = true;
    return summary;
}
