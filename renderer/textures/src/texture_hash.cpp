/*
 * Computes 64-bit XXH3 hashes of a texture held in TMEM, of a raw TMEM range and of a path under a
 * pack index. The texture hash collects the byte ranges the texels occupy, feeds them to one
 * stream, then feeds palette bytes and the tile's parameters. Feeding texels also notes which
 * palette entries they use, so the palette must come second. The feeding order is part of the
 * result, and the version decides which bytes count.
 */
#include "opal/textures/texture_hash.hpp"

#define XXH_STATIC_LINKING_ONLY  // the streaming state on the stack
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Opal {

namespace {

// One streaming XXH3-64 state (seed 0) fed with little-endian numbers and TMEM ranges.
class HashStream {
public:
    HashStream() { XXH3_64bits_reset(&state); }
    void bytes(const void* data, std::size_t size) { XXH3_64bits_update(&state, data, size); }
    template <typename T>
    void number(T value) {
        // Shifting gives the same byte order on any host: a 16-bit 0x0140 goes in as 40 01. The
        // size of T sets how many bytes are fed, so changing a field's type changes the hash.
        std::uint8_t out[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); i++) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
        bytes(out, sizeof(T));
    }
    std::uint64_t digest() const { return XXH3_64bits_digest(&state); }

private:
    XXH3_state_t state;
};

struct Range {
    std::uint32_t begin;
    std::uint32_t end;
};

// The texel ranges of the first part of the stream, in the order they are emitted.
class TexelRanges {
public:
    explicit TexelRanges(std::uint32_t size) : size(size) {}
    // [a, b), clipped to the TMEM size this texture wraps at; empty ranges are left out.
    void emit(std::uint64_t a, std::uint64_t b) {
        b = std::min<std::uint64_t>(b, size);
        if (a < b) ranges.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    }
    std::vector<Range> ranges;

private:
    std::uint32_t size;
};

}  // namespace

std::uint64_t hashTMEM(const std::uint8_t* tmem, const TileDescriptor& tile, std::uint16_t width,
                       std::uint16_t height, std::uint32_t tlut, std::uint32_t version) {
    const bool rgba32 = tile.siz == 3 && tile.fmt == 0;
    const bool paletteInUse = tlut != 0;
    // Texel addresses wrap at 2048 when the upper half holds the rest of each 32-bit texel or the
    // palette.
    const bool halfTMEM = rgba32 || (version >= 3 && paletteInUse);
    const std::uint32_t T = halfTMEM ? 2048u : 4096u;
    const std::uint32_t mask = T - 1;
    const std::uint32_t effectiveSiz = rgba32 ? 2u : tile.siz;
    // Bytes per row: 32 texels of siz 2 give (32 << 2) >> 1 = 64. A single 4-bit texel would round
    // down to 0, hence the minimum.
    const std::uint32_t R = std::max<std::uint32_t>((std::uint32_t{width} << effectiveSiz) >> 1, 1u);
    const std::uint32_t S = std::uint32_t{tile.line} * 8u;
    const std::uint32_t A0 = (std::uint32_t{tile.tmem} * 8u) & mask;
    const std::uint32_t N = R + (std::uint32_t{height} - 1u) * S;

    TexelRanges texels(T);
    // A stride wider than the row leaves padding, which feeding row by row keeps out of the hash.
    if (version >= 2 && S > R) {
        for (std::uint32_t i = 0; i < height; i++) {
            std::uint32_t a = (A0 + i * S) & mask;
            std::uint32_t n = R;
            if (std::uint64_t{a} + n > T) {
                texels.emit(a, T);
                // With a = 4080, R = 32 and T = 4096, 16 bytes go in before the wrap and 16 after.
                // The cap at a keeps the second part from overlapping the first.
                n = std::min(n - (T - a), a);
                a = 0;
            }
            if ((i & 1u) != 0 && version >= 4) {
                // Whole 8-byte words are fed in place. The tail of an odd row starts in the upper
                // half of its word: 6 bytes feed offsets 0 to 1, then 4 to 7, while 2 bytes feed 4
                // to 5.
                const std::uint32_t k = n - n % 8u;
                texels.emit(a, std::uint64_t{a} + k);
                a += k;
                n -= k;
                if (n > 4) {
                    texels.emit(a, std::uint64_t{a} + n - 4);
                    texels.emit(std::uint64_t{a} + 4, std::uint64_t{a} + 8);
                } else if (n > 0) {
                    texels.emit(std::uint64_t{a} + 4, std::uint64_t{a} + 4 + n);
                }
            } else {
                texels.emit(a, std::uint64_t{a} + n);
            }
        }
    } else if (std::uint64_t{A0} + N > T) {
        texels.emit(A0, T);
        texels.emit(0, std::min(N - (T - A0), A0));
    } else {
        texels.emit(A0, std::uint64_t{A0} + N);
    }

    HashStream stream;
    const bool tracksPalette = version >= 5 && paletteInUse;
    std::array<std::uint8_t, 256> usedIndices{};
    auto emitTexels = [&](std::uint32_t a, std::uint32_t b) {
        stream.bytes(tmem + a, b - a);
        if (!tracksPalette) return;
        for (std::uint32_t p = a; p < b; p++) {
            if (tile.siz == 0) {
                usedIndices[tmem[p] & 0xFu] = 1;
                usedIndices[tmem[p] >> 4] = 1;
            } else {
                usedIndices[tmem[p]] = 1;
            }
        }
    };
    for (const Range& range : texels.ranges) emitTexels(range.begin, range.end);
    if (rgba32) {
        for (const Range& range : texels.ranges) emitTexels(range.begin + 2048, range.end + 2048);
    }

    if (paletteInUse) {
        // Palette 3 of a 4-bit tile starts at 2048 + 3 * 128 = 2432.
        const std::uint32_t P = 2048u + (tile.siz == 0 ? std::uint32_t{tile.palette} * 128u : 0u);
        auto emitPalette = [&](std::uint32_t a, std::uint32_t count) {
            const std::uint32_t b = std::min(a + count, kTMEMBytes);
            if (a < b) stream.bytes(tmem + a, b - a);
        };
        if (version < 5) {
            emitPalette(P, tile.siz == 0 ? 128u : 2048u);
        } else {
            // Runs of used entries go in as one range: the stream is the same.
            const std::uint32_t indices = tile.siz == 0 ? 16u : 256u;
            for (std::uint32_t index = 0; index < indices;) {
                if (usedIndices[index] == 0) {
                    index++;
                    continue;
                }
                std::uint32_t end = index + 1;
                while (end < indices && usedIndices[end] != 0) end++;
                // An entry spans 8 bytes, so used indices 2 and 3 feed P + 16 up to P + 32.
                emitPalette(P + 8u * index, 8u * (end - index));
                index = end;
            }
        }
    }

    // tile.tmem and tile.palette are not fed; they count only through the bytes they select.
    stream.number(width);
    stream.number(height);
    stream.number(tlut);
    stream.number(tile.line);
    stream.number(tile.siz);
    stream.number(tile.fmt);
    return stream.digest();
}

std::uint64_t hashTMEMRange(const std::uint8_t* tmem, std::uint16_t offset, std::uint16_t count) {
    HashStream stream;
    const std::uint32_t begin = std::min<std::uint32_t>(offset, kTMEMBytes);
    // The 32-bit sum cannot wrap at 65536. An offset past the end gives an empty range, but the
    // unclipped offset and count are still fed.
    const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t{offset} + count, kTMEMBytes);
    stream.bytes(tmem + begin, end - begin);
    stream.number(offset);
    stream.number(count);
    return stream.digest();
}

std::uint64_t hashPathWithPrefix(std::uint32_t packIndex, std::string_view relativePath) {
    HashStream stream;
    // Feeding the index first separates equal paths in different packs.
    stream.number(packIndex);
    stream.bytes(relativePath.data(), relativePath.size());
    return stream.digest();
}

}  // namespace Opal
