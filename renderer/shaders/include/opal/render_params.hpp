#pragma once

// The key of a raster shader: the RDP's combiner and other-mode words with the draw's render
// flags. The display-list interpreter computes it per draw call, the raster shaders read it (as
// specialisation constants or per draw from a buffer, in this same layout) and the raster
// shader cache stores pipelines under the digest of its 20 bytes.

#include <cstdint>

namespace Opal {

struct RenderParams {
    std::uint32_t ccL = 0;    // SetCombine's first word, opcode in bits 24-31
    std::uint32_t ccH = 0;    // SetCombine's second word
    std::uint32_t omL = 0;    // other-mode low word
    std::uint32_t omH = 0;    // other-mode high word
    std::uint32_t flags = 0;  // RenderFlags

    friend bool operator==(const RenderParams&, const RenderParams&) = default;
};
static_assert(sizeof(RenderParams) == 20);

// The bits of RenderParams::flags.
namespace RenderFlags {
inline constexpr std::uint32_t kRectangle = 1u << 0;
inline constexpr std::uint32_t kNoDepthClip = 1u << 1;
inline constexpr std::uint32_t kCulling = 1u << 2;
inline constexpr std::uint32_t kSmoothShading = 1u << 3;
inline constexpr std::uint32_t kPlainBilinear = 1u << 4;
inline constexpr std::uint32_t kBlenderModeShift = 5;  // two bits: emulation mode 0, 1 or 2
inline constexpr std::uint32_t kDynamicTiles = 1u << 7;
inline constexpr std::uint32_t kRawTMEM = 1u << 8;
inline constexpr std::uint32_t kTile0CmsShift = 9;  // two bits each: cms, cmt of tile 0, then tile 1
inline constexpr std::uint32_t kTile0CmtShift = 11;
inline constexpr std::uint32_t kTile1CmsShift = 13;
inline constexpr std::uint32_t kTile1CmtShift = 15;
inline constexpr std::uint32_t kUsesTexel0 = 1u << 17;
inline constexpr std::uint32_t kUsesTexel1 = 1u << 18;
inline constexpr std::uint32_t kTile0SamplerShift = 19;  // four bits each
inline constexpr std::uint32_t kTile1SamplerShift = 23;
inline constexpr std::uint32_t kUpscaled = 1u << 27;
inline constexpr std::uint32_t kScaleLOD = 1u << 28;
inline constexpr std::uint32_t kHighPrecisionColor = 1u << 29;
inline constexpr std::uint32_t kMultisampleShift = 30;  // two bits: 0, 1, 2, 3 for 1, 2, 4, 8 samples
}  // namespace RenderFlags

}  // namespace Opal
