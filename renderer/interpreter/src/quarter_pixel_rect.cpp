/*
 * Tests and scales rectangles whose corners are in quarter pixels, with all four edges counted as
 * inside.
 */
#include "opal/quarter_pixel_rect.hpp"

#include <algorithm>
#include <cmath>

namespace Opal {

bool QuarterPixelRect::contains(std::int32_t x, std::int32_t y) const {
    if (lrx < ulx) {
        return false;
    }
    return ulx <= x && x <= lrx && uly <= y && y <= lry;
}

bool QuarterPixelRect::containsRect(const QuarterPixelRect& other) const {
    return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
}

// Left and top round down, right and bottom up: a left edge of 10 at scale 1.5 gives floor(2 *
// 1.5) * 4 = 12. The four values are ready before result is written, so it may be this rectangle.
QuarterPixelRect& QuarterPixelRect::scaled(float sx, float sy, QuarterPixelRect& result) const {
    auto down = [](std::int32_t q, float s) {
        return static_cast<std::int32_t>(std::floor(static_cast<float>(q >> 2) * s)) * 4;
    };
    auto up = [](std::int32_t q, float s) {
        return static_cast<std::int32_t>(std::ceil(static_cast<float>(toPixels(q, true)) * s)) * 4;
    };
    result = {down(ulx, sx), down(uly, sy), up(lrx, sx), up(lry, sy)};
    return result;
}

}  // namespace Opal
