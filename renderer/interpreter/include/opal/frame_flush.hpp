#pragma once

#include <cstdint>

#include "opal/frame_receivers.hpp"
#include "opal/frame_records.hpp"
#include "opal/render_params.hpp"

// The per-draw-call rules the full sync applies before publishing a frame (the receivers that
// render it are opal/frame_receivers.hpp's).
namespace Opal {

struct Workload;
struct WorkloadDrawData;

// Warning kinds a workload carries in developer mode.
inline constexpr std::uint32_t kWarningLoad = 0;
inline constexpr std::uint32_t kWarningTextureTile = 1;
inline constexpr std::uint32_t kWarningBlender = 2;

// The blender's fast-path approximation (0 none, 1 or 2) of an other mode; simple is false when
// the blender needs more than one pass-through or plain blend.
struct BlenderApproximation {
    std::uint32_t approximation = 0;
    bool simple = true;
};
BlenderApproximation approximateBlender(std::uint32_t otherModeLow, std::uint32_t otherModeHigh);

// The settings the render flags depend on.
struct RenderFlagOptions {
    bool threePointFiltering = true;
    bool scaleLOD = false;
    std::uint32_t upscale2DMode = 0;  // 0 none, 1 scaled rectangles only, 2 all
    bool highPrecisionColor = false;
    std::uint32_t msaaIndex = 0;
};

// The RenderParams flags of a draw call under projection type projectionType (the blender bits
// from approximation). tiles are the frame's tiles the call's tile range indexes.
std::uint32_t renderFlags(const DrawCall& call, std::uint32_t projectionType, const WorkloadDrawData& data,
                          std::uint32_t approximation, const RenderFlagOptions& options);

// How a reinterpreted tile copy is sampled: with the upper-left scale in s (ulScaleS), or, when
// a 2D rectangle steps n whole texels per pixel over a copy of larger pixels, at texel step -n
// from offset uls mod n (the upper-left fix). Otherwise step 0 and offset -1.
struct TileCopyTexelStep {
    bool ulScaleS = true;
    std::int32_t step = 0;
    std::int32_t offset = -1;
};
TileCopyTexelStep tileCopyTexelStep(const DrawCallTile& tile, std::int16_t rectDsdx, bool fixULS);

struct Workload;
// The flush's check of the frame's valid tiles: a tile copy that covers the sampled extent (the
// recorded texture coordinates, limited by a clamp) is used in place of raw TMEM, else the copy is
// dropped; raw TMEM over more than 4096 texels is measured again. Developer mode adds warnings of
// inverted clamps and of tiles that can sample past TMEM.
void checkTextureTiles(Workload& w, bool developer);

}  // namespace Opal
