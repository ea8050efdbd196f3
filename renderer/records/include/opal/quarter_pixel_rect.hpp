#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Opal {

// A rectangle in the rasteriser's quarter pixels (10.2 fixed point), edges inclusive. The empty
// rectangle is inverted so that merging anything into it gives that thing; whole-pixel accessors
// say whether a partial pixel counts (partial = true rounds outwards, false floors).
struct QuarterPixelRect {
    std::int32_t ulx = std::numeric_limits<std::int32_t>::max();
    std::int32_t uly = std::numeric_limits<std::int32_t>::max();
    std::int32_t lrx = std::numeric_limits<std::int32_t>::min();
    std::int32_t lry = std::numeric_limits<std::int32_t>::min();

    QuarterPixelRect() = default;
    QuarterPixelRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry)
        : ulx(ulx), uly(uly), lrx(lrx), lry(lry) {}

    QuarterPixelRect& reset() {
        setEmpty();
        return *this;
    }
    void setEmpty() { *this = QuarterPixelRect(); }

    std::int32_t left(bool partial) const { return toPixels(ulx, partial); }
    std::int32_t top(bool partial) const { return toPixels(uly, partial); }
    std::int32_t right(bool partial) const { return toPixels(lrx, partial); }
    std::int32_t bottom(bool partial) const { return toPixels(lry, partial); }
    std::int32_t width(bool partialLeft, bool partialRight) const {
        return right(partialRight) - left(partialLeft);
    }
    std::int32_t height(bool partialTop, bool partialBottom) const {
        return bottom(partialBottom) - top(partialTop);
    }

    bool isNull() const { return lrx < ulx || lry < uly; }
    bool isEmpty() const { return isNull() || lrx == ulx || lry == uly; }
    bool contains(std::int32_t x, std::int32_t y) const {
        if (lrx < ulx) {
            return false;
        }
        return ulx <= x && x <= lrx && uly <= y && y <= lry;
    }
    bool containsRect(const QuarterPixelRect& other) const {
        return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
    }
    QuarterPixelRect& intersection(const QuarterPixelRect& other, QuarterPixelRect& result) const {
        if (isNull() || other.isNull()) {
            return result.reset();
        }
        result = {ulx > other.ulx ? ulx : other.ulx, uly > other.uly ? uly : other.uly,
                  lrx < other.lrx ? lrx : other.lrx, lry < other.lry ? lry : other.lry};
        return result;
    }
    void merge(const QuarterPixelRect& other) {
        ulx = ulx < other.ulx ? ulx : other.ulx;
        uly = uly < other.uly ? uly : other.uly;
        lrx = lrx > other.lrx ? lrx : other.lrx;
        lry = lry > other.lry ? lry : other.lry;
    }
    // The pixels it touches (partial ones included), scaled and rounded outwards to whole pixels.
    QuarterPixelRect& scaled(float sx, float sy, QuarterPixelRect& result) const {
        auto down = [](std::int32_t q, float s) {
            return static_cast<std::int32_t>(std::floor(static_cast<float>(q >> 2) * s)) * 4;
        };
        auto up = [](std::int32_t q, float s) {
            return static_cast<std::int32_t>(std::ceil(static_cast<float>(toPixels(q, true)) * s)) * 4;
        };
        result = {down(ulx, sx), down(uly, sy), up(lrx, sx), up(lry, sy)};
        return result;
    }

    bool operator==(const QuarterPixelRect&) const = default;

private:
    static std::int32_t toPixels(std::int32_t v, bool partial) {
        // Widened so that the +3 of a partial pixel cannot overflow at INT32_MAX.
        return static_cast<std::int32_t>((static_cast<std::int64_t>(v) + (partial ? 3 : 0)) >> 2);
    }
};

// A coordinate already in quarter pixels, truncated toward zero; one outside the 32-bit range
// (or not a number) becomes INT32_MIN.
inline std::int32_t toQuarterPixels(double v) {
    if (!(v >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          v <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

// toQuarterPixels(double(p) * 4.0) in float arithmetic: 4p is exact in float as in double (or
// infinite where the double is beyond the range anyway), and no float lies between 2^31 - 1 and 2^31.
inline std::int32_t quarterPixelsOf(float p) {
    const float v = p * 4.0f;
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

// toQuarterPixels(std::ceil(double(p)) * 4.0): the ceiling of a float is a float; a float of 2^23
// or more is whole already. (A zero's sign, which this may not keep, is lost in the truncation.)
inline std::int32_t ceilQuarterPixelsOf(float p) {
    // Without branches on the fraction (screen positions have fractions of any kind).
    const bool small = p > -8388608.0f && p < 8388608.0f;
    const float toward_zero = static_cast<float>(static_cast<std::int32_t>(small ? p : 0.0f));
    const float up = toward_zero + static_cast<float>(toward_zero < p);
    return quarterPixelsOf(small ? up : p);
}

}  // namespace Opal
