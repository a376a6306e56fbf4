// PNG's chunks (IHDR, PLTE, tRNS, IDAT, IEND), each with zlib's CRC-32,
// around the rows deflated by zlib.
#include "formats/png_image.h"

#include <zlib.h>

#include <new>

namespace {

// Level 6, zlib's own default: a day's spectrogram shrinks to a fraction at
// a few milliseconds; higher levels gain little on indexed pixels.
const int DEFLATE_LEVEL = 6;

void appendBigEndian(std::string* out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *out += static_cast<char>((value >> shift) & 0xFF);
}

void appendChunk(std::string* png, const char* type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    *png += typed;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.data()),
                            static_cast<uInt>(typed.size()));
    appendBigEndian(png, static_cast<std::uint32_t>(crc));
}

// The rows, each after its filter byte 0 (none: indexed colours gain nothing
// from the others), as one zlib stream.
std::string zlibDeflated(const IndexedImage& image) {
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        raw.append(row, row + image.width);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(&z[0]), &size,
                                 reinterpret_cast<const Bytef*>(raw.data()),
                                 static_cast<uLong>(raw.size()), DEFLATE_LEVEL);
    // Only a lack of memory can fail here: the buffer is compressBound's.
    if (status != Z_OK) throw std::bad_alloc();
    z.resize(size);
    return z;
}

std::string base64Of(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t k = 0; k < bytes.size(); k += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[k]) << 16;
        if (k + 1 < bytes.size()) group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[k + 1])) << 8;
        if (k + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[k + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += k + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += k + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

}  // namespace

std::string pngBytes(const IndexedImage& image) {
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    appendBigEndian(&header, static_cast<std::uint32_t>(image.width));
    appendBigEndian(&header, static_cast<std::uint32_t>(image.height));
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed colour
    appendChunk(&png, "IHDR", header);
    std::string palette;
    for (const std::uint32_t colour : image.palette) {
        palette += static_cast<char>((colour >> 16) & 0xFF);
        palette += static_cast<char>((colour >> 8) & 0xFF);
        palette += static_cast<char>(colour & 0xFF);
    }
    appendChunk(&png, "PLTE", palette);
    appendChunk(&png, "tRNS", std::string(1, '\0'));
    appendChunk(&png, "IDAT", zlibDeflated(image));
    appendChunk(&png, "IEND", "");
    return png;
}

std::string pngDataAddress(const IndexedImage& image) {
    return "data:image/png;base64," + base64Of(pngBytes(image));
}
