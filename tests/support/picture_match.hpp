#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// How a picture of the game (8-bit RGBA, row by row) compares with its reviewed golden, with the
// tolerances the cartridge's runs of the game need: a channel may lie a few steps from the
// golden's; a picture taken while the screen fades shows the golden at a lower brightness; a
// picture of a camera that eases toward its place may show an edge a fraction of a pixel away.
// Header-only.
namespace test {

struct PictureTolerance {
    int channel = 8;  // the largest difference of a colour channel from the golden's
    // The golden may be shown at a lower brightness, as the scene's fades show it: the colour
    // channels are compared with the golden scaled by the one factor that fits them best, which
    // must lie between least_fade and 1 / least_fade. The fade darkens only the game's own
    // picture: the framebuffer's columns that a widened picture shows beyond it stay at full
    // scale, so a channel the golden shows at full scale is left out of the fit and may lie
    // anywhere between its scaled value and full scale.
    bool fades = false;
    double least_fade = 0.5;
    // A pixel may lie anywhere within the colours of its golden's 3 x 3 neighbourhood (an edge a
    // fraction of a pixel away blends its two sides; a surface missing or moved by more than a
    // pixel still leaves pixels outside their neighbourhood's colours).
    bool shifted = false;
};

// The darkest and brightest value of one channel in the 3 x 3 neighbourhood of pixel (x, y).
struct ChannelRange {
    int lo = 255, hi = 0;
};
inline ChannelRange neighbourhood_range(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                        std::uint32_t height, std::int64_t x, std::int64_t y, std::size_t channel) {
    ChannelRange range;
    for (std::int64_t dy = -1; dy <= 1; dy++) {
        for (std::int64_t dx = -1; dx <= 1; dx++) {
            if (x + dx < 0 || y + dy < 0 || x + dx >= width || y + dy >= height) continue;
            const int v = rgba[static_cast<std::size_t>(((y + dy) * width + x + dx) * 4) + channel];
            range.lo = std::min(range.lo, v);
            range.hi = std::max(range.hi, v);
        }
    }
    return range;
}

struct PictureDifference {
    bool comparable = false;  // of the golden's size (and, when it fades, of a brightness in range)
    std::size_t off = 0;      // channels further from the golden than the tolerance
    int worst = 0;            // the largest difference of a channel
    double factor = 1.0;      // the fade's brightness factor (1 unless the tolerance fades)
    bool matches() const { return comparable && off == 0; }
};

inline PictureDifference compare_picture(const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& golden,
                                         std::uint32_t width, std::uint32_t height, const PictureTolerance& tolerance) {
    PictureDifference d;
    if (picture.size() != golden.size() || golden.size() != std::size_t{width} * height * 4) return d;
    const auto fitted = [&](std::size_t i) { return i % 4 != 3 && golden[i] != 255; };
    if (tolerance.fades) {
        double picture_dot_golden = 0.0, golden_dot_golden = 0.0;
        for (std::size_t i = 0; i < golden.size(); i++) {
            if (!fitted(i)) continue;
            picture_dot_golden += double(picture[i]) * golden[i];
            golden_dot_golden += double(golden[i]) * golden[i];
        }
        d.factor = golden_dot_golden > 0.0 ? picture_dot_golden / golden_dot_golden : 0.0;
        if (d.factor < tolerance.least_fade || d.factor > 1.0 / tolerance.least_fade) return d;
    }
    d.comparable = true;
    for (std::size_t i = 0; i < golden.size(); i++) {
        const double full = golden[i];
        const double scaled = i % 4 == 3 ? full : std::min(255.0, full * d.factor);
        const double value = picture[i];
        const double nearest =
            tolerance.fades && !fitted(i) && i % 4 != 3 ? std::clamp(value, std::min(scaled, full), full) : scaled;
        int difference = static_cast<int>(std::lround(std::abs(value - nearest)));
        if (difference > tolerance.channel && tolerance.shifted && i % 4 != 3) {
            const ChannelRange range = neighbourhood_range(golden, width, height, static_cast<std::int64_t>((i / 4) % width),
                                                           static_cast<std::int64_t>((i / 4) / width), i % 4);
            const int v = picture[i];
            difference = v < range.lo ? range.lo - v : v > range.hi ? v - range.hi : 0;
        }
        d.worst = std::max(d.worst, difference);
        d.off += difference > tolerance.channel ? 1 : 0;
    }
    return d;
}

}  // namespace test
