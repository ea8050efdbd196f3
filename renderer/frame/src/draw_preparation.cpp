/*
 * Turns rectangles in quarter pixels into scissors, viewports and clear areas on the scaled render
 * target. Horizontally an edge is scaled by the placement's factor about an anchor, then by the
 * target's scale; vertically the scale alone applies. Scissor and viewport follow the same steps
 * but round differently, integers for the one and fractions kept for the other. The fill functions
 * choose the clear colour and decide whether the cleared area follows the stretched placement or
 * ignores it.
 */
#include "opal/draw_preparation.hpp"

#include <cmath>

namespace Opal {

namespace {

// The anchor of an edge: the centre, or the origin's point moved by ext towards the wide edge.
double integerAnchor(std::uint32_t fbWidth, std::uint16_t origin, float ext) {
    // With width 320 and origin 0 the anchor is 160 at ext 0, 80 at ext 0.5 and 0 at ext 1; origin
    // 512 stays at 160 whatever ext is.
    const std::int32_t half = static_cast<std::int32_t>(fbWidth / 2);
    if (origin >= kNoOrigin) return half;
    const double base = (1.0 - ext) * half;
    const std::uint32_t point = fbWidth * origin / 1024;
    return nearestPixel(point * static_cast<double>(ext) + base);
}

// Same blend as integerAnchor without rounding the result: a width of 321 without an origin gives
// 160.5 here and 160 there.
double floatAnchor(std::uint32_t fbWidth, std::uint16_t origin, float ext) {
    if (origin >= kNoOrigin) return fbWidth * 0.5;
    const double base = static_cast<double>(fbWidth / 2) * (1.0 - ext);
    return fbWidth * static_cast<double>(origin) / 1024.0 * ext + base;
}

// Drops the edge to a multiple of step, then shifts it by the whole part of offset: edge 107, step
// 4 and offset 2.5 give 104, then 102. A negative edge moves towards zero, because the remainder
// takes its sign. Step 0 skips the division.
std::int32_t snapAnchored(std::int32_t edge, std::int32_t step, float offset) {
    const std::int32_t remainder = step != 0 ? edge % step : 0;
    return edge - remainder - static_cast<std::int32_t>(offset);
}

}  // namespace

ScissorRect computeScissorRect(const QuarterPixelRect& rect, const HorizontalPlacement& p, std::uint16_t originLeft,
                               std::uint16_t originRight) {
    if (rect.isNull()) return {0, 0, 0, 0};
    const double aL = integerAnchor(p.fbWidth, originLeft, p.ext);
    const double aR = integerAnchor(p.fbWidth, originRight, p.ext);
    // Example without an origin: width 320, left edge 0, factor 0.75 and scale 4 give (-160 * 0.75
    // + 160) * 4 = 160. The left edge rounds down and the right edge up, so partly covered pixels
    // stay inside the scissor.
    std::int32_t left = static_cast<std::int32_t>(std::floor(((rect.left(true) - aL) * p.factor + aL) * p.scale[0]));
    std::int32_t right = static_cast<std::int32_t>(std::ceil(((rect.right(true) - aR) * p.factor + aR) * p.scale[0]));
    const std::int32_t top = nearestPixel(p.scale[1] * (rect.uly / 4.0));
    const std::int32_t bottom = nearestPixel(p.scale[1] * (rect.lry / 4.0));
    const std::int32_t step = nearestPixel(p.scale[1]);
    // Edges without an origin are centred and keep their position; just the anchored ones are
    // snapped and shifted.
    if (originLeft < kNoOrigin) left = snapAnchored(left, step, p.offset);
    if (originRight < kNoOrigin) right = snapAnchored(right, step, p.offset);
    return {left, top, right, bottom};
}

rhi::Viewport computeViewport(const QuarterPixelRect& rect, const HorizontalPlacement& p, std::uint16_t originLeft,
                              std::uint16_t originRight) {
    const double aL = floatAnchor(p.fbWidth, originLeft, p.ext);
    const double aR = floatAnchor(p.fbWidth, originRight, p.ext);
    double left = nearestPixel(((rect.left(true) - aL) * p.factor + aL) * p.scale[0]);
    double right = nearestPixel(((rect.right(true) - aR) * p.factor + aR) * p.scale[0]);
    const double top = nearestPixel(p.scale[1] * (rect.uly / 4.0));
    const double bottom = nearestPixel(p.scale[1] * (rect.lry / 4.0));
    // Uses the unrounded scale and the full offset, unlike the scissor: 107 with scale 4 and
    // offset 2.5 becomes 101.5, not 102.
    if (originLeft < kNoOrigin) left -= std::fmod(left, static_cast<double>(p.scale[1])) + p.offset;
    if (originRight < kNoOrigin) right -= std::fmod(right, static_cast<double>(p.scale[1])) + p.offset;
    rhi::Viewport viewport;
    viewport.x = static_cast<float>(left);
    viewport.y = static_cast<float>(top);
    viewport.width = static_cast<float>(right - left);
    viewport.height = static_cast<float>(bottom - top);
    viewport.minDepth = 0.0f;
    viewport.maxDepth = 1.0f;
    return viewport;
}

// The one percent margin keeps rounding differences between two nearly equal aspects from counting
// as wide.
bool isWidePresentation(float targetAspect, float gameAspect) { return targetAspect > gameAspect * 1.01f; }

// Stretches just the pairs whose shape is within ten percent of the game's aspect. At 4:3 shown as
// 16:9, a 320x240 pair gets 1.333, while a 64x64 pair is 25 percent off and keeps 1.
float horizontalStretch(const QuarterPixelRect& pairRect, float gameAspect, float targetAspect) {
    if (pairRect.isEmpty() || gameAspect <= 0.0f) return 1.0f;
    const float width = static_cast<float>(pairRect.lrx - pairRect.ulx) / 4.0f;
    const float height = static_cast<float>(pairRect.lry - pairRect.uly) / 4.0f;
    return std::fabs((width / height) / gameAspect - 1.0f) < 0.1f ? targetAspect / gameAspect : 1.0f;
}

// A non-zero highlight colour wins over everything else. Without a colour target the low 16 bits
// are a depth, returned in the first component; with one, colorSiz 3 reads all 32 bits and other
// sizes the low 16.
Color4 fillClearValue(std::uint32_t highlightColor, std::uint32_t fillColor, bool hasColorTarget,
                      std::uint8_t colorSiz) {
    if (highlightColor != 0) return unpackRGBA32(highlightColor);
    if (!hasColorTarget) return {decodeDepth18(static_cast<std::uint16_t>(fillColor & 0xFFFFu)), 0.0f, 0.0f, 0.0f};
    if (colorSiz == 3) return unpackRGBA32(fillColor);
    return unpackRGBA5551(static_cast<std::uint16_t>(fillColor & 0xFFFFu));
}

ScissorRect fillClearRect(const FillClear& c, const HorizontalPlacement& placement, float nativeWidth) {
    const QuarterPixelRect& f = c.fillRect;
    const QuarterPixelRect& pair = c.pairRect;
    HorizontalPlacement unstretched = placement;
    unstretched.factor = 1.0f;
    unstretched.offset = 0.0f;
    // A wide fill over most of the pair clears the full native width. Top and bottom still come
    // from the fill, so just the horizontal edges are replaced.
    if (c.wide && c.hasColorTarget && c.firstRectangleProjection && coversMostOf(f, pair) && c.scissor.containsRect(pair)) {
        ScissorRect rect = computeScissorRect(f, unstretched, c.originLeft, c.originRight);
        rect[0] = 0;
        rect[2] = nearestPixel(nativeWidth);
        return rect;
    }
    // A fill reaching both sides of the pair ignores the placement's factor and offset, which
    // would otherwise pull its edges in; a narrower one keeps them.
    const bool spansHorizontally = f.ulx <= pair.ulx && f.lrx >= pair.lrx;
    if (!spansHorizontally) return computeScissorRect(f, placement, c.originLeft, c.originRight);
    return computeScissorRect(f, unstretched, c.originLeft, c.originRight);
}

// Tests for at least four fifths of the width and of the height, in integers to avoid rounding:
// against a pair 1280 quarter pixels wide, 1024 passes and 1023 fails. It compares sizes and not
// positions; 64 bits keep the products from overflowing.
bool coversMostOf(const QuarterPixelRect& rect, const QuarterPixelRect& pair) {
    const std::int64_t pairWidth = std::int64_t{pair.lrx} - pair.ulx;
    const std::int64_t pairHeight = std::int64_t{pair.lry} - pair.uly;
    return (std::int64_t{rect.lrx} - rect.ulx) * 5 >= pairWidth * 4 &&
           (std::int64_t{rect.lry} - rect.uly) * 5 >= pairHeight * 4;
}

}  // namespace Opal
