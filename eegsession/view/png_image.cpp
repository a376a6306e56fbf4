// PNG's chunks (IHDR, PLTE, tRNS, IDAT, IEND), each with its CRC-32, around
// a zlib stream of stored blocks with its Adler-32.
#include "view/png_image.h"

#include <algorithm>
#include <array>

namespace {

// Encodes an indexed image as a PNG and wraps it in a data address for use inside a page. pngBytes
// writes the signature and then the chunks in an order PNG requires: header, palette,
// transparency, pixels, end. appendChunk frames each with its length and checksum, while
// zlibStored packs the rows uncompressed, so the size follows the number of pixels. The checksum
// table is the only state kept between calls.
std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t crc32Of(const std::string& bytes) {
    // Built on the first call and reused for later chunks.
    static const std::array<std::uint32_t, 256> table = crcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string* out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *out += static_cast<char>((value >> shift) & 0xFF);
}

void appendChunk(std::string* png, const char* type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length before them.
    const std::string typed = type + data;
    *png += typed;
    appendBigEndian(png, crc32Of(typed));
}

// The rows, each after its filter byte 0, as zlib's stored blocks.
std::string zlibStored(const IndexedImage& image) {
    // Each row takes width + 1 bytes, and `pixels` must hold width * height entries, since the
    // rows are copied without a bounds test.
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        raw.append(row, row + image.width);
    }
    std::string z = "\x78\x01";
    // A stored block gives its length in 16 bits, so 70,000 bytes become blocks of 65,535 and
    // 4,465.
    const std::size_t most = 65535;
    std::size_t at = 0;
    // Runs at least once, so even an image without rows gets the final block that the stream
    // needs.
    do {
        const std::size_t size = std::min(most, raw.size() - at);
        const bool last = at + size == raw.size();
        // The lowest bit marks the last block; the other bits stay zero for the stored type.
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(size & 0xFF);
        z += static_cast<char>(size >> 8);
        // The length is repeated with its bits inverted, low byte first, as a check for the
        // reader.
        z += static_cast<char>(~size & 0xFF);
        z += static_cast<char>((~size >> 8) & 0xFF);
        z.append(raw, at, size);
        at += size;
    } while (at < raw.size());
    // The Adler-32 sums run over the unpacked bytes, not the blocks, and are reduced at each step
    // so they cannot overflow.
    std::uint32_t a = 1, b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(&z, (b << 16) | a);
    return z;
}

std::string base64Of(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes become four digits, and a short last group is filled up with equals signs: the
    // single byte 0x4D gives TQ==.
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
    // The length is given because the literal contains zero bytes and would otherwise end after
    // the second byte.
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed colour
    appendChunk(&png, "IHDR", header);
    std::string palette;
    for (const std::uint32_t colour : image.palette) {
        palette += static_cast<char>((colour >> 16) & 0xFF);
        palette += static_cast<char>((colour >> 8) & 0xFF);
        palette += static_cast<char>(colour & 0xFF);
    }
    appendChunk(&png, "PLTE", palette);
    // One alpha value of 0 makes palette entry 0 transparent; entries without a value stay opaque.
    appendChunk(&png, "tRNS", std::string(1, '\0'));
    appendChunk(&png, "IDAT", zlibStored(image));
    appendChunk(&png, "IEND", "");
    return png;
}

std::string pngDataAddress(const IndexedImage& image) {
    return "data:image/png;base64," + base64Of(pngBytes(image));
}
