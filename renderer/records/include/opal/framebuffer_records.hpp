#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "opal/quarter_pixel_rect.hpp"
#include "rhi/render_interface.hpp"

// The framebuffer records the display-list interpreter makes and the frame renderer draws: the
// RDRAM window, framebuffers with their use tracking, the tiles and textures that copies of
// framebuffer regions become, the operations around a pair's draws and the TMEM regions loaded
// from framebuffers. The interpreter's framebuffer manager keeps them; each record belongs to the
// thread of its manager.
namespace Opal {

class FramebufferStorage;

// The emulated RDRAM as one host window: size readable and writable bytes from base, 32-bit words
// in host order. Every transfer clamps the ranges it reads or writes to the window.
struct RdramWindow {
    std::uint8_t* base = nullptr;
    std::uint64_t size = 0;

    // The part of [address, address + length) inside the window, as a length from address.
    std::uint64_t clampedLength(std::uint64_t address, std::uint64_t length) const {
        return address >= size ? 0 : (length < size - address ? length : size - address);
    }
};

// A rectangle of a framebuffer as a texture source; a 32-byte key hashed as raw bytes, so every
// unused byte is zero.
struct FramebufferTile {
    std::uint32_t address = 0;
    std::uint8_t siz = 0;
    std::uint8_t fmt = 0;
    std::uint8_t zero[2] = {0, 0};
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;   // exclusive
    std::uint32_t bottom = 0;  // exclusive
    std::uint32_t lineWidth = 0;
    std::uint32_t ditherPattern = 0;
};
static_assert(sizeof(FramebufferTile) == 32);

// What the frame renderer does to a framebuffer around a pair's draws: kind 1 draws RAM changes
// (a temporary texture), 2 copies a framebuffer region into a framebuffer texture, 3 reinterprets
// a framebuffer texture.
struct FramebufferOperation {
    std::uint32_t kind = 0;
    // Kinds 1 and 2: the framebuffer, and the temporary texture (1) or framebuffer texture (2).
    std::uint32_t address = 0;
    std::uint64_t textureId = 0;
    FramebufferTile tile;  // kind 2
    // Kind 3.
    std::uint64_t srcTextureId = 0;
    std::uint8_t srcSiz = 0;
    std::uint8_t srcFmt = 0;
    std::uint64_t dstTextureId = 0;
    std::uint8_t dstSiz = 0;
    std::uint8_t dstFmt = 0;
    bool ulScaleS = false;
    bool ulScaleT = false;
    std::array<std::int32_t, 2> texelShift{};
    std::array<std::int32_t, 2> texelMask{};
    std::uint64_t tlutHash = 0;
    std::uint32_t tlutFormat = 0;
};
// One framebuffer in RDRAM, [address, addressEnd), with its use tracking.
struct Framebuffer {
    std::uint32_t address = 0;
    std::uint32_t addressEnd = 0;
    std::uint8_t siz = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t usedHeight = 0;
    std::uint32_t loadedRows = 0;
    std::uint8_t fmt = 0;  // 5 marks a depth image
    std::int32_t usage = 0;
    std::uint64_t lastUseTag = 0;
    std::uint32_t cpuChangedBytes = 0;
    std::uint32_t trackedBytes = 0;
    std::uint64_t ramHash = 0;
    QuarterPixelRect drawRect;
    std::array<std::uint32_t, 4> ditherPatternCounts{};
    std::unordered_map<std::uint64_t, std::uint64_t> tileCopies;  // tile key hash -> texture id
    std::uint64_t tileCopiesFrame = 0;
    std::uint64_t tileCopiesTag = 0;
    bool widthChanged = false;
    bool sizChanged = false;
    bool overlapped = false;
    bool usedAsDepth = false;
    bool presented = false;
    // The GPU side of the RAM transfers, made by the frame renderer on first use; released with
    // the record.
    std::shared_ptr<FramebufferStorage> ramTransfer;

    std::uint32_t rowBytes() const { return (width << siz) >> 1; }
    bool usageConflicts(std::int32_t asked) const { return usage != 0 && usage != asked; }
    bool overlaps(std::uint32_t start, std::uint32_t end) const { return address < end && start < addressEnd; }
    void resetUsage() {
        usage = 0;
        drawRect.setEmpty();
    }
    void clearChangeFlags() { widthChanged = sizChanged = overlapped = false; }
    void accumulateDitherCounts(const std::array<std::uint32_t, 4>& counts) {
        for (std::size_t i = 0; i < 4; ++i) ditherPatternCounts[i] += counts[i];
    }
    std::uint32_t dominantDitherPattern() const {
        return static_cast<std::uint32_t>(std::max_element(ditherPatternCounts.begin(), ditherPatternCounts.end()) -
                                          ditherPatternCounts.begin());
    }
    // Whether [start, end) is a rectangle of this framebuffer; fills tile when it is.
    bool rangeOfAddress(std::uint32_t start32, std::uint32_t end, std::uint32_t tileWidth, std::uint32_t tileHeight,
                        FramebufferTile& tile) const {
        const std::uint64_t R = rowBytes();
        const std::uint32_t P = (1u << siz) >> 1;
        if (R == 0) {
            return false;
        }
        std::uint64_t start = start32;
        if (start < address) {
            start += (address - start + R - 1) / R * R;
        }
        const std::uint64_t clampEnd = std::min<std::uint64_t>(addressEnd, end);
        if (start >= addressEnd || start >= clampEnd) {
            return false;
        }
        const std::uint64_t offset = start - address;
        if (P == 0 || offset % P != 0) {
            return false;
        }
        const std::uint64_t top = offset / R;
        const std::uint64_t left = (offset % R) / P;
        std::uint64_t right = left + (tileWidth != 0 ? tileWidth : (R - offset % R) / P);
        std::uint64_t bottom;
        if (tileHeight != 0) {
            bottom = top + tileHeight;
        } else {
            const std::uint64_t n = std::max<std::uint64_t>(1, (end > start ? end - start : 0) / R);
            bottom = top + n;
            if (n > 1 && left != 0) {
                return false;
            }
        }
        right = std::min<std::uint64_t>(right, width);
        bottom = std::min<std::uint64_t>({bottom, height, (clampEnd - address + R - 1) / R});
        if (!(top < bottom && left < right)) {
            return false;
        }
        tile = {};
        tile.address = address;
        tile.siz = siz;
        tile.fmt = fmt;
        tile.left = static_cast<std::uint32_t>(left);
        tile.top = static_cast<std::uint32_t>(top);
        tile.right = static_cast<std::uint32_t>(right);
        tile.bottom = static_cast<std::uint32_t>(bottom);
        tile.lineWidth = tileWidth != 0 ? tileWidth : static_cast<std::uint32_t>(right - left);
        tile.ditherPattern = dominantDitherPattern();
        return true;
    }
};

// A framebuffer texture: its id, size and the frame it was handed out in (the display-list
// side's fields), then what the frame renderer's preparation fills: the GPU texture and how draws
// sample it.
struct FramebufferTexture {
    std::uint64_t id = 0;
    std::uint32_t allocatedWidth = 0;
    std::uint32_t allocatedHeight = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t frameTag = 0;
    std::unique_ptr<rhi::RenderTexture> texture;
    std::uint32_t address = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool ulScaleS = false;
    bool ulScaleT = false;
    std::array<std::int32_t, 2> texelShift{};
    std::array<std::int32_t, 2> texelMask{};
    std::array<std::uint32_t, 2> ditherOffset{};
    std::uint32_t ditherPattern = 0;
    float sampleScale = 1.0f;
    bool colourTargetGrown = false;
    bool depthTargetGrown = false;
    bool created = false;
    bool invalid = false;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
};

// TMEM words [tmemStart, tmemEnd) loaded from a framebuffer.
struct TileRegion {
    std::uint32_t tmemStart = 0;
    std::uint32_t tmemEnd = 0;
    FramebufferTile tile;
    std::uint64_t textureId = 0;
    bool active = false;
};

struct OverlappingTile {
    std::uint64_t textureId = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t lineWidth = 0;
    std::uint8_t siz = 0;
    std::uint8_t fmt = 0;
    bool reinterpret = false;
    bool overlap = false;
};

}  // namespace Opal
