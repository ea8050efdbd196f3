#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

// An RGBA PNG of 8 or 16 bits per channel of the given texels (row-major, four channels each, a
// 16-bit channel as two bytes, most significant first), for tests that write image files.
// Header-only; the including target links zlib.
namespace test {

inline std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& rgba, int bitsPerChannel = 8) {
    using Bytes = std::vector<std::uint8_t>;
    const auto put32 = [](Bytes& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const std::size_t row = std::size_t{width} * 4 * (bitsPerChannel / 8);
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgba.begin() + y * row, rgba.begin() + (y + 1) * row);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&](const char* type, const Bytes& body) {
        put32(out, static_cast<std::uint32_t>(body.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    };
    Bytes header;
    put32(header, width);
    put32(header, height);
    // Bit depth, RGBA, deflate, no filter, no interlace.
    header.insert(header.end(), {static_cast<std::uint8_t>(bitsPerChannel), 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

}  // namespace test
