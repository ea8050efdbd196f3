#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include <rhi/render_types.hpp>

#include "opal/color_conversions.hpp"
#include "opal/quarter_pixel_rect.hpp"

// The placement rules the framebuffer renderer applies when it prepares a pair's draw calls:
// scissors and viewports in native pixels (with the wide-screen anchors of origins), the
// horizontal stretch of 2D elements, and the rectangle and value of fill-cycle clears. Pure
// functions of their arguments; any thread.
namespace Opal {

// An origin is a position in 1024ths of the framebuffer width (0 left edge, 512 centre, 1024
// right edge); this value means none.
inline constexpr std::uint16_t kNoOrigin = 2048;

// A native pixel position rounded to the nearest pixel, halves away from zero.
inline std::int32_t nearestPixel(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// Left, top, right, bottom in native pixels.
using ScissorRect = std::array<std::int32_t, 4>;

// Where elements of the console's picture land in a wider native target. scale is the native
// pixels per console pixel (x includes the aspect stretch); factor squeezes horizontally around
// the anchors; ext (0..1) moves anchored edges towards the wide edges; offset is the
// misalignment subtracted from anchored edges.
struct HorizontalPlacement {
    std::array<float, 2> scale{1.0f, 1.0f};
    std::uint32_t fbWidth = 320;
    float factor = 1.0f;
    float ext = 0.0f;
    float offset = 0.0f;
};

ScissorRect computeScissorRect(const QuarterPixelRect& rect, const HorizontalPlacement& placement,
                               std::uint16_t originLeft, std::uint16_t originRight);
rhi::Viewport computeViewport(const QuarterPixelRect& rect, const HorizontalPlacement& placement,
                              std::uint16_t originLeft, std::uint16_t originRight);

// The presented picture is wider than the game's.
bool isWidePresentation(float targetAspect, float gameAspect);
// The stretch S of 2D elements: targetAspect / gameAspect when the pair's rectangle has the
// game's aspect (within 10 %), else 1.
float horizontalStretch(const QuarterPixelRect& pairRect, float gameAspect, float targetAspect);

// What a fill-cycle draw call clears to: its highlight colour when set; else, without a colour
// target, its fill colour's low 16 bits as console depth (first float); else the fill colour as
// 32-bit RGBA for a 32-bit colour image, as RGBA5551 otherwise.
Color4 fillClearValue(std::uint32_t highlightColor, std::uint32_t fillColor, bool hasColorTarget,
                      std::uint8_t colorSiz);

// A fill-cycle clear's rectangle.
struct FillClear {
    QuarterPixelRect fillRect;    // the draw call's rectangle
    QuarterPixelRect scissor;     // the draw call's scissor
    QuarterPixelRect pairRect;    // the pair's rectangle
    std::uint16_t originLeft = kNoOrigin;
    std::uint16_t originRight = kNoOrigin;
    bool wide = false;
    bool hasColorTarget = true;
    bool firstRectangleProjection = false;  // the draw call's projection is the pair's first, of rectangles
};
// nativeWidth W is the target width (fbWidth x scale x); placement carries the stretch factor
// inv and the misalignment used when the clear does not span the pair horizontally.
ScissorRect fillClearRect(const FillClear& clear, const HorizontalPlacement& placement, float nativeWidth);

// rect is at least four fifths as wide and as high as pair: the elements over most of the
// picture, which a wide presentation draws across the whole target width.
bool coversMostOf(const QuarterPixelRect& rect, const QuarterPixelRect& pair);

}  // namespace Opal
