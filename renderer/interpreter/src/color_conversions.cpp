/*
 * Converts packed 16-bit depth and colour values to floats, packs float colours back into 32 bits,
 * and hashes render parameters. The functions keep no state and do not call one another.
 */
#include "opal/color_conversions.hpp"

#include <algorithm>

#include <xxhash.h>

namespace Opal {

float decodeDepth18(std::uint16_t z) {
    // The exponent e sets both step size and base, so precision grows towards 1. For 0xFFFC, e = 7
    // and m = 0x7FF give 0x7FF - 0x800 + 0x40000 = 262143, which is 1.0; the unsigned subtraction
    // may wrap, but the last addition undoes it.
    const std::uint32_t e = z >> 13;
    const std::uint32_t m = (z >> 2) & 0x7FF;
    const std::uint32_t value = (m << (6 - std::min(e, 6u))) - (0x40000u >> e) + 0x40000u;
    return static_cast<float>(value) / 262143.0f;
}

Color4 unpackRGBA5551(std::uint16_t v) {
    auto widen = [](std::uint32_t c5) { return static_cast<float>((c5 << 3) | (c5 >> 2)) / 255.0f; };
    return {widen((v >> 11) & 0x1F), widen((v >> 6) & 0x1F), widen((v >> 1) & 0x1F), (v & 1) ? 1.0f : 0.0f};
}

Color4 unpackRGBA32(std::uint32_t v) {
    return {static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f};
}

std::uint32_t packRGBA8(const Color4& c) {
    std::uint32_t packed = 0;
    for (float x : c) {
        // A NaN fails the first comparison and so becomes 255.
        float q = x * 255.0f;
        q = (q < 255.0f) ? q : 255.0f;
        q = (q > 0.0f) ? q : 0.0f;
        const auto i = static_cast<std::uint32_t>(q);
        // The factor just under 2 sends an exact half down: 127.5 packs as 127.
        const auto round = static_cast<std::uint32_t>((q - static_cast<float>(i)) * 1.99999988f);
        packed = (packed << 8) | ((i + round) & 0xFF);
    }
    return packed;
}

std::uint64_t shaderKeyHash(const RenderParams& params) { return XXH3_64bits(&params, sizeof(params)); }

}  // namespace Opal
