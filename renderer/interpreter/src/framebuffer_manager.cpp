/*
 * Tracks which RAM ranges hold rendered images, so that texture loads from those ranges can be
 * matched to GPU textures. getOrCreate records a framebuffer's shape and address range, the digest
 * methods compare its RAM content with a stored hash, and getTextureId hands out textures that are
 * recycled between frames. Texture memory is followed separately: addTileRegions records what a
 * load placed there, releaseTileRegions drops what was overwritten, and findOverlappingTile asks
 * whether a sampled range still comes from a framebuffer. That lookup relies on regions being
 * stored newest first.
 */
#include "opal/framebuffer_manager.hpp"

#include <algorithm>

#include <xxhash.h>

#include "opal/n64_memory.hpp"

#include "address_ranges.hpp"

namespace Opal {

namespace {

// Adding 31 and clearing the low five bits rounds up to a multiple of 32: 320 stays 320, 321
// becomes 352, and 0 stays 0.
std::uint32_t roundUp32(std::uint32_t v) { return (v + 31u) & ~31u; }

}  // namespace

// Hashes the raw bytes of the struct, so a field added to FramebufferTile changes the keys.
std::uint64_t hashKey32(const FramebufferTile& tile) { return XXH3_64bits(&tile, sizeof(tile)); }

// Sets only the fields a kind 2 operation carries; the others keep the defaults of
// FramebufferOperation.
FramebufferOperation makeFramebufferCopyOperation(std::uint64_t textureId, const FramebufferTile& tile) {
    FramebufferOperation op;
    op.kind = 2;
    op.address = tile.address;
    op.textureId = textureId;
    op.tile = tile;
    return op;
}

FramebufferOperation makeFramebufferReinterpretOperation(std::uint64_t srcTextureId, std::uint8_t srcSiz,
                                                         std::uint8_t srcFmt, std::uint64_t dstTextureId,
                                                         std::uint8_t dstSiz, std::uint8_t dstFmt, bool ulScaleS,
                                                         bool ulScaleT, std::array<std::int32_t, 2> texelShift,
                                                         std::array<std::int32_t, 2> texelMask,
                                                         std::uint64_t tlutHash, std::uint32_t tlutFormat) {
    FramebufferOperation op;
    op.kind = 3;
    op.srcTextureId = srcTextureId;
    op.srcSiz = srcSiz;
    op.srcFmt = srcFmt;
    op.dstTextureId = dstTextureId;
    op.dstSiz = dstSiz;
    op.dstFmt = dstFmt;
    op.ulScaleS = ulScaleS;
    op.ulScaleT = ulScaleT;
    op.texelShift = texelShift;
    op.texelMask = texelMask;
    op.tlutHash = tlutHash;
    op.tlutFormat = tlutFormat;
    return op;
}

void RamSnapshot::append(std::uint32_t tag, std::uint32_t address, const RdramWindow& rdram, std::uint32_t length) {
    // The sum is made in 64 bits so that it can't wrap before the size check. Growing to one and a
    // half times the need keeps a run of appends from reallocating each time.
    const std::uint64_t needed = static_cast<std::uint64_t>(bytesUsed) + length;
    if (bytes.size() < needed) bytes.resize(needed * 3 / 2);
    // Taken after the resize, which may have moved the buffer.
    std::uint8_t* out = bytes.data() + bytesUsed;
    const std::uint64_t inside = rdram.clampedLength(address, length);
    n64::readBytes(rdram.base, address, out, inside);
    // The part of the request outside RDRAM is zero filled, so an entry spans its full length and
    // holds no leftovers from earlier use of the buffer.
    std::fill(out + inside, out + length, std::uint8_t(0));
    entries.push_back({tag, address, bytesUsed, length});
    bytesUsed += length;
}

const RamSnapshot::Entry* RamSnapshot::find(std::uint32_t tag, std::uint32_t address) const {
    // Searches from the last appended entry backwards, so tags should be appended in rising order.
    // With entries tagged 3, 5 and 8 for one address, a search for tag 6 returns the one tagged 5.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->tag <= tag && it->address == address) return &*it;
    }
    return nullptr;
}

std::uint64_t trackedDigest(const Framebuffer& f, const RdramWindow& rdram) {
    const std::uint64_t length = rdram.clampedLength(f.address, f.trackedBytes);
    // An empty range is hashed through a null pointer, so no pointer is formed from an address
    // that may lie outside the window.
    return XXH3_64bits(length != 0 ? rdram.base + f.address : nullptr, length);
}

// Addresses without a framebuffer are ignored. Pointers obtained earlier from the find or collect
// methods dangle once their framebuffer is erased here.
void FramebufferManager::removeFramebuffers(const std::vector<std::uint32_t>& addresses) {
    for (std::uint32_t address : addresses) framebuffers.erase(address);
}

void FramebufferManager::resetTrackedRegions() {
    for (auto& [address, f] : framebuffers) {
        // With usedHeight at 0, the next getOrCreate of the same shape starts from its own height
        // instead of the old maximum, and checkRegionChanges skips the framebuffer until then.
        f.usedHeight = 0;
        f.ditherPatternCounts = {};
    }
}

// Makes the present RAM content the new reference for framebuffers used since resetTrackedRegions.
// It reports nothing; collectChangedRegions does the comparing.
void FramebufferManager::checkRegionChanges(const RdramWindow& rdram) {
    for (auto& [address, f] : framebuffers) {
        if (f.usedHeight != 0 && f.trackedBytes != 0) f.ramHash = trackedDigest(f, rdram);
    }
}

void FramebufferManager::collectChangedRegions(const RdramWindow& rdram, std::vector<Framebuffer*>& out, bool store) {
    out.clear();
    for (auto& [address, f] : framebuffers) {
        const std::uint64_t digest = trackedDigest(f, rdram);
        if (digest == f.ramHash) continue;
        out.push_back(&f);
        // Without store the old hash remains, so the same change is reported again by the next
        // call.
        if (store) f.ramHash = digest;
    }
}

void FramebufferManager::snapshotRegions(RamSnapshot& snapshot, const RdramWindow& rdram, std::uint32_t tag) {
    for (auto& [address, f] : framebuffers) snapshot.append(tag, f.address, rdram, f.trackedBytes);
}

Framebuffer& FramebufferManager::getOrCreate(std::uint32_t address, std::uint8_t siz, std::uint32_t width,
                                             std::uint32_t height) {
    Framebuffer& f = framebuffers[address];
    // Both flags compare against the previous shape, so they must be set before siz and width are
    // overwritten below.
    f.widthChanged = f.width != width;
    f.sizChanged = f.siz != siz;
    std::uint32_t rows = height;
    if (!f.widthChanged && !f.sizChanged) {
        // While the shape is unchanged the height only grows: after a use of 240 rows, a use of
        // 100 rows keeps 240. A changed shape starts over with the given height and no loaded
        // rows.
        rows = std::max(f.usedHeight, height);
    } else {
        f.loadedRows = 0;
    }
    f.height = f.usedHeight = rows;
    f.siz = siz;
    f.width = width;
    f.address = address;
    // Computed last because rowBytes must see the new siz and width. At address 0x100000 with 640
    // bytes per row and 240 rows the end is 0x125800; the 64-bit sum is capped instead of
    // wrapping.
    f.addressEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        0xFFFFFFFFull, static_cast<std::uint64_t>(address) + static_cast<std::uint64_t>(rows) * f.rowBytes()));
    return f;
}

Framebuffer* FramebufferManager::findFramebuffer(std::uint32_t address) {
    const auto it = framebuffers.find(address);
    return it != framebuffers.end() ? &it->second : nullptr;
}

Framebuffer* FramebufferManager::findMostRecentOverlapping(std::uint32_t start, std::uint32_t end) {
    Framebuffer* best = nullptr;
    for (auto& [address, f] : framebuffers) {
        // On equal lastUseTag the framebuffer visited later wins.
        if (rangesOverlap(f.address, f.addressEnd, start, end) && (best == nullptr || f.lastUseTag >= best->lastUseTag)) {
            best = &f;
        }
    }
    return best;
}

void FramebufferManager::markOverlapping(const Framebuffer& framebuffer, std::uint32_t start, std::uint32_t end) {
    for (auto& [address, f] : framebuffers) {
        if (&f != &framebuffer && rangesOverlap(f.address, f.addressEnd, start, end)) {
            f.overlapped = true;
        }
    }
}

// Reuses a texture only if it wasn't handed out in the current frame, so two calls within a frame
// never share one. Sizes are compared after rounding: a texture made for 320x240 is allocated as
// 320x256 and can serve 320x237 in a later frame.
std::uint64_t FramebufferManager::getTextureId(std::uint32_t width, std::uint32_t height) {
    for (auto& [id, t] : textures) {
        if (t.frameTag != frameCounter && t.allocatedWidth == roundUp32(width) &&
            t.allocatedHeight == roundUp32(height)) {
            t.width = width;
            t.height = height;
            t.frameTag = frameCounter;
            return id;
        }
    }
    std::uint64_t id = 1;
    // One above the highest id present, starting at 1, so 0 is never handed out.
    for (const auto& entry : textures) id = std::max(id, entry.first + 1);
    FramebufferTexture& t = textures[id];
    t.id = id;
    t.allocatedWidth = roundUp32(width);
    t.allocatedHeight = roundUp32(height);
    t.width = width;
    t.height = height;
    t.frameTag = frameCounter;
    return id;
}

void FramebufferManager::addTileRegions(std::uint32_t address, std::uint32_t tmemWord, std::uint32_t wordCount,
                                        std::uint32_t wordMask, bool upperHalfToo, bool active,
                                        std::vector<TileRegion*>* out) {
    // Only the start is masked; the end may run past the mask. The optional second region covers
    // the same words 256 higher.
    const std::uint32_t start = tmemWord & wordMask;
    for (std::uint32_t half = 0; half < (upperHalfToo ? 2u : 1u); ++half) {
        TileRegion region;
        region.tmemStart = start + 256 * half;
        region.tmemEnd = start + wordCount + 256 * half;
        region.tile.address = address;
        region.active = active;
        tileRegions.push_front(region);
        // Only the address and range are filled in here; through these pointers the caller can
        // complete the rest. They stay valid until the region is removed. The vector is appended
        // to, not cleared.
        if (out != nullptr) out->push_back(&tileRegions.front());
    }
}

// The mask must be a power of two minus one. A region that is only partly overwritten is removed
// whole.
void FramebufferManager::releaseTileRegions(std::uint32_t start, std::uint32_t count, std::uint32_t mask) {
    const std::uint32_t first = start & mask;
    const std::uint64_t size = static_cast<std::uint64_t>(mask) + 1;
    const std::uint64_t words = std::min<std::uint64_t>(count, size);
    // The overwritten words as at most two ranges, the second one after a wrap.
    const std::uint64_t end1 = std::min<std::uint64_t>(first + words, size);
    // With mask 511, start 500 and count 20, the ranges are 500 to 512 and 0 to 8. Without a wrap
    // the second range is empty.
    const std::uint64_t end2 = first + words > size ? first + words - size : 0;
    tileRegions.remove_if([&](const TileRegion& r) {
        return rangesOverlap(r.tmemStart, r.tmemEnd, first, end1) || rangesOverlap(r.tmemStart, r.tmemEnd, 0, end2);
    });
}

OverlappingTile FramebufferManager::findOverlappingTile(std::uint32_t tmemStart, std::uint32_t tmemEnd,
                                                        std::uint32_t lineWidth, std::uint8_t siz, std::uint8_t fmt,
                                                        bool checkOverlap, std::uint8_t palette) const {
    const bool wide = siz == 3 && fmt == 0;
    OverlappingTile result;
    for (const TileRegion& region : tileRegions) {
        if (!result.overlap && region.active && rangesOverlap(region.tmemStart, region.tmemEnd, tmemStart, tmemEnd)) {
            result.overlap = true;
        }
        const FramebufferTile& t = region.tile;
        // The newest region that contains the whole sampled range and has a non-empty rectangle
        // decides the result; older ones are not tried after it.
        if (!(t.top < t.bottom && t.left < t.right && region.tmemStart <= tmemStart && tmemEnd <= region.tmemEnd)) {
            continue;
        }
        bool reinterpret;
        if (t.siz == 1) {
            reinterpret = true;
        } else if (t.siz == 2 && siz == 2 && ((t.fmt == 0 && fmt == 5) || (t.fmt == 5 && fmt == 0))) {
            reinterpret = false;
        } else {
            reinterpret = t.fmt != fmt;
        }
        std::uint64_t w = t.right - t.left;
        std::uint64_t l = t.lineWidth;
        // Each step of siz doubles the texel size, so a different siz is accepted only if the line
        // widths agree after scaling. A region of siz 2 and line width 320 read as siz 1 with 640
        // doubles w and l. Otherwise the result carries no texture, only the overlap flag.
        if (l != lineWidth || t.siz != siz) {
            if (l < lineWidth && t.siz > siz && (l << (t.siz - siz)) == lineWidth) {
                w <<= (t.siz - siz);
                l <<= (t.siz - siz);
            } else if (l > lineWidth && siz > t.siz && (static_cast<std::uint64_t>(lineWidth) << (siz - t.siz)) == l) {
                w >>= (siz - t.siz);
                l >>= (siz - t.siz);
            } else {
                return result;
            }
            reinterpret = true;
        }
        if (wide) {
            // These texels are split across both halves of texture memory, so the matching upper
            // region, 256 words higher, must still be present and come from the same texture.
            const bool upper = std::any_of(tileRegions.begin(), tileRegions.end(), [&](const TileRegion& r) {
                return r.textureId == region.textureId && r.tmemStart == region.tmemStart + 256 &&
                       r.tmemEnd == region.tmemEnd + 256;
            });
            if (!upper) return result;
        }
        result.textureId = region.textureId;
        result.width = static_cast<std::uint32_t>(w);
        result.height = t.bottom - t.top;
        result.lineWidth = static_cast<std::uint32_t>(l);
        result.siz = t.siz;
        result.fmt = t.fmt;
        result.reinterpret = reinterpret;
        return result;
    }
    if (checkOverlap && !result.overlap) {
        // Checks the upper half that the sample may also read. For siz 0 only the selected palette
        // counts: palette 3 gives words 304 to 320.
        std::uint32_t start = 256, end = 512;
        if (wide) {
            start = tmemStart + 256;
            end = tmemEnd + 256;
        } else if (siz == 0) {
            start = (palette + 16u) * 16u;
            end = start + 16;
        }
        for (const TileRegion& region : tileRegions) {
            if (region.active && rangesOverlap(region.tmemStart, region.tmemEnd, start, end)) {
                result.overlap = true;
                break;
            }
        }
    }
    return result;
}

void FramebufferManager::resetTileRegions() {
    // Inactive regions no longer raise the overlap flag but can still be matched to their texture.
    for (TileRegion& r : tileRegions) r.active = false;
}

}  // namespace Opal
