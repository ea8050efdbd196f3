#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An RGBA PNG of 8 or 16 bits per channel of the given texels (row-major, four channels each, a
// 16-bit channel as two bytes, most significant first), for tests that write image files, and
// the texels of such a file read back.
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

// The texels of a PNG that encode_png wrote (8 bits per channel, RGBA, every row unfiltered);
// nothing for any other PNG.
inline std::optional<std::vector<std::uint8_t>> decode_png(const std::vector<std::uint8_t>& png, std::uint32_t& width,
                                                           std::uint32_t& height) {
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               png[at + 3];
    };
    std::vector<std::uint8_t> packed;
    bool header = false;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(at);
        if (length > png.size() - at - 12) return std::nullopt;
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::size_t body = at + 8;
        if (type == "IHDR" && length == 13) {
            width = be32(body);
            height = be32(body + 4);
            header = png[body + 8] == 8 && png[body + 9] == 6 && png[body + 12] == 0;
        } else if (type == "IDAT") {
            packed.insert(packed.end(), png.begin() + static_cast<std::ptrdiff_t>(body),
                          png.begin() + static_cast<std::ptrdiff_t>(body + length));
        }
        at = body + length + 4;
    }
    if (!header || width == 0 || height == 0 || width > 16384 || height > 16384) return std::nullopt;
    const std::size_t row = std::size_t{width} * 4;
    std::vector<std::uint8_t> raw(height * (row + 1));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || rawSize != raw.size()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> rgba;
    rgba.reserve(height * row);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (raw[y * (row + 1)] != 0) return std::nullopt;
        rgba.insert(rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * (row + 1) + 1),
                    raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * (row + 1)));
    }
    return rgba;
}

}  // namespace test
