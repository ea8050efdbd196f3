/*
 * Interprets raw video interface register values: where the displayed framebuffer starts, how
 * large it is, and where its image lands in an output window. The register methods decode packed
 * bit fields on demand and change nothing, so they can be called in any order. The history keeps
 * two independent rings of three entries, one of register snapshots and one of update counts, and
 * derives a refresh rate from the latter. The viewport function combines the decoded size with the
 * visible area to fit the picture into the output while keeping its proportions.
 */
#include "opal/video_interface.hpp"

#include <algorithm>
#include <cmath>

namespace Opal {

namespace {

// The low two status bits select the pixel type: 0 and 1 give no picture data, 2 is 16-bit colour
// and 3 is 32-bit colour.
constexpr std::uint32_t kTypeMask = 3;
constexpr std::uint32_t kGammaBit = 1u << 3;
constexpr std::uint32_t kSerrateBit = 1u << 6;

// The start and end registers pack two 10-bit positions into one word, the start in the upper
// half. For example, 0x002501FF decodes to a start of 37 and an end of 511.
std::uint32_t startField(std::uint32_t w) { return (w >> 16) & 0x3FF; }
std::uint32_t endField(std::uint32_t w) { return w & 0x3FF; }
// Keeps the 12-bit scale and the 12-bit offset above it, so that differences in the unused bits do
// not count as a change of display area.
std::uint32_t scaleBits(std::uint32_t w) { return w & 0x0FFF0FFF; }

}  // namespace

// Compares decoded fields rather than whole words, and leaves out origin, status and current line.
// Swapping between two buffers of the same shape therefore still counts as the same area.
bool VideoInterfaceRegisters::sameDisplayArea(const VideoInterfaceRegisters& other) const {
    return width == other.width && startField(hStart) == startField(other.hStart) &&
           endField(hStart) == endField(other.hStart) && startField(vStart) == startField(other.vStart) &&
           endField(vStart) == endField(other.vStart) && scaleBits(xScale) == scaleBits(other.xScale) &&
           scaleBits(yScale) == scaleBits(other.yScale);
}

bool VideoInterfaceRegisters::isVisible() const { return (status & kTypeMask) != 0 && startField(hStart) != 0; }

// The result is a size code and not a byte count: 2 stands for 16 bits and 3 for 32 bits. Types
// without picture data give 0.
std::uint8_t VideoInterfaceRegisters::pixelSize() const {
    const std::uint32_t type = status & kTypeMask;
    return type >= 2 ? static_cast<std::uint8_t>(type) : 0;
}

// Steps back from the scan-out origin to the start of the buffer, on the basis that scan-out
// begins one line in, or two lines in on the odd field of an interlaced picture. With a width of
// 320, 16-bit pixels and an origin of 0x100280, the excess is 640 bytes and the result is
// 0x100000.
std::uint32_t VideoInterfaceRegisters::framebufferAddress() const {
    const std::uint32_t type = status & kTypeMask;
    if (type < 2) {
        return origin;
    }
    const std::uint64_t bytesPerPixel = type == 2 ? 2 : 4;
    const std::uint64_t lines = ((status & kSerrateBit) != 0 && (current & 1) != 0) ? 2 : 1;
    // The product is formed in 64 bits so that an extreme width cannot wrap around before the
    // comparison below.
    const std::uint64_t excess = lines * width * bytesPerPixel;
    // An origin smaller than the excess is returned unchanged, because the unsigned subtraction
    // would otherwise wrap to a huge address.
    return origin < excess ? origin : static_cast<std::uint32_t>(origin - excess);
}

FramebufferSize VideoInterfaceRegisters::framebufferSize() const {
    // Also protects the division by width further down.
    if (width == 0) {
        return {};
    }
    std::uint32_t w = width;
    // An interlaced picture may set its width to two real lines so that each field skips the
    // other's lines. The width is halved when it is clearly more than the pixels actually sampled
    // per line. With a width of 640, a horizontal span of 640 and a scale of 0x200, xs is 2 and
    // 320 pixels are sampled; 640 / 1.875 is about 341, so the width becomes 320.
    if ((status & kSerrateBit) != 0) {
        const auto h = static_cast<float>(static_cast<std::int32_t>(endField(hStart)) -
                                          static_cast<std::int32_t>(startField(hStart)));
        const float xs = 1024.0f / static_cast<float>(xScale & 0xFFF);
        if (static_cast<float>(w) / 1.875f > h / xs) {
            w = width >> 1;
        }
    }
    const auto v = static_cast<float>(static_cast<std::int32_t>(endField(vStart)) -
                                      static_cast<std::int32_t>(startField(vStart)));
    // Vertical positions count half lines, hence the extra factor of two. A span of 37 to 511 with
    // a scale of 0x400 gives 474 / 2 = 237 lines. A halved width doubles the line count, since
    // each register line then spans two real ones.
    const float ys = 2.0f * 1024.0f / static_cast<float>(yScale & 0xFFF);
    const float lines = v / ((static_cast<float>(w) / static_cast<float>(width)) * ys);
    // A field that ends before it starts, or a zero scale, describes no area.
    if (!std::isfinite(lines) || lines <= 0.0f) {
        return {};
    }
    long height = std::lroundf(lines);
    if (w == 0 || height == 0) {
        return {};
    }
    // Rounds up to a multiple of four lines, which absorbs the few lines that games crop at the
    // edges. Heights 236 to 239 all give 240, while 240 itself gives 244, because lroundf rounds
    // halves away from zero.
    height = 4 * std::lroundf(static_cast<float>(height + 2) * 0.25f);
    return {w, static_cast<std::uint32_t>(height), 0, 0};
}

float VideoInterfaceRegisters::gamma() const { return (status & kGammaBit) != 0 ? 1.0f / 2.2f : 1.0f; }

// The index moves before the write, so currentIndex designates the newest entry and the oldest of
// the three is overwritten.
void VideoInterfaceHistory::push(const VideoInterfaceRegisters& registers, std::uint32_t framebufferWidth) {
    currentIndex = (currentIndex + 1) % 3;
    entries[currentIndex] = {registers, framebufferWidth};
}

// Uses its own index, so counts may be pushed at a different pace from register snapshots.
void VideoInterfaceHistory::pushUpdateCount(std::uint32_t count) {
    countIndex = (countIndex + 1) % 3;
    updateCounts[countIndex] = count;
}

// Reports a rate only when the last three counts agree and are not zero; otherwise 0 means that no
// steady rate is known. The division is integral: a count of 2 gives 30 and 3 gives 20, while a
// count above 60 also ends up as 0.
std::uint32_t VideoInterfaceHistory::measuredRefreshRate() const {
    if (updateCounts[0] == 0 || updateCounts[0] != updateCounts[1] || updateCounts[1] != updateCounts[2]) {
        return 0;
    }
    return 60 / updateCounts[0];
}

// Scales the picture by a single factor and centres it, leaving bars on the sides that do not fit.
// A 320x240 source at scale 1 and divisor 1 in a 1920x1080 output gets the factor 4.5; a full
// visible area then spans x from 240 to 1680 and y from 0 to 1080.
void computeVideoOutputViewport(std::uint32_t outputWidth, std::uint32_t outputHeight,
                                const VideoInterfaceRegisters& registers, std::array<float, 2> scale,
                                std::uint32_t divisor, bool useVISize, rhi::Viewport& viewport, rhi::Rect& scissor) {
    // Worked in double: a tiny resolution scale on a wide framebuffer would otherwise fall into
    // float's denormals and the placement would overshoot the output.
    double srcW = 320.0;
    double srcH = 240.0;
    if (useVISize) {
        const FramebufferSize size = registers.framebufferSize();
        srcW = static_cast<double>(size.width);
        srcH = static_cast<double>(size.height);
    }
    // A divisor of zero is treated as one, so it cannot turn the target size into infinity.
    const double d = static_cast<double>(divisor == 0 ? 1 : divisor);
    const double tW = static_cast<double>(scale[0]) * srcW / d;
    const double tH = static_cast<double>(scale[1]) * srcH / d;
    const auto oW = static_cast<double>(outputWidth);
    const auto oH = static_cast<double>(outputHeight);
    // Picks the tighter dimension: a target narrower than the output is limited by height, any
    // other by width.
    const double f = (tW / tH < oW / oH) ? oH / tH : oW / tW;
    const VisibleArea area = registers.visibleArea();
    // The visible area is given in fractions of the source. Each edge is converted to target
    // pixels, measured from the picture's centre, scaled, then moved to the output's centre.
    const double ux = ((area.x * srcW) * (tW / srcW) - tW / 2.0) * f + oW / 2.0;
    const double uy = ((area.y * srcH) * (tH / srcH) - tH / 2.0) * f + oH / 2.0;
    const double lx = (((area.x + area.width) * srcW) * (tW / srcW) - tW / 2.0) * f + oW / 2.0;
    const double ly = (((area.y + area.height) * srcH) * (tH / srcH) - tH / 2.0) * f + oH / 2.0;
    viewport = {static_cast<float>(ux), static_cast<float>(uy), static_cast<float>(lx - ux), static_cast<float>(ly - uy),
                0.0f, 1.0f};
    // Absurd registers can put an edge out of int range: it is held at the range's ends (the caller
    // clamps the scissor to the output), and a NaN edge becomes 0.
    auto round = [](double v) {
        if (std::isnan(v)) return 0;
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
    };
    // The scissor holds the two corners, unlike the viewport, which holds a corner and a size.
    // Rounding the edges themselves keeps adjoining areas from drifting apart.
    scissor = {round(ux), round(uy), round(lx), round(ly)};
}

}  // namespace Opal
