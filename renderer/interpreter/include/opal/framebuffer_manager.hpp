#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "opal/framebuffer_records.hpp"

// The display-list side of the framebuffer manager: the records of the framebuffers the display
// lists drew into (opal/framebuffer_records.hpp), overlap and use tracking, the tracking of CPU
// changes to their RAM, the framebuffer textures that copies of framebuffer regions become, and
// the TMEM regions loaded from framebuffers. The graphics state owns one manager; the frame
// renderer's GPU side (RAM transfers, the recording of operations: opal/framebuffer.hpp,
// opal/framebuffer_operations.hpp) works on the shared one. The manager holds no lock: each
// instance is used by the thread of its owner (the graphics state's on the Gfx Thread, the shared
// one on the workload and present threads).
namespace Opal {

std::uint64_t hashKey32(const FramebufferTile& tile);

FramebufferOperation makeFramebufferCopyOperation(std::uint64_t textureId, const FramebufferTile& tile);
FramebufferOperation makeFramebufferReinterpretOperation(std::uint64_t srcTextureId, std::uint8_t srcSiz,
                                                         std::uint8_t srcFmt, std::uint64_t dstTextureId,
                                                         std::uint8_t dstSiz, std::uint8_t dstFmt, bool ulScaleS,
                                                         bool ulScaleT, std::array<std::int32_t, 2> texelShift,
                                                         std::array<std::int32_t, 2> texelMask,
                                                         std::uint64_t tlutHash, std::uint32_t tlutFormat);

// The digest (XXH3-64) of a framebuffer's tracked RAM as it lies in the window (clamped to it).
std::uint64_t trackedDigest(const Framebuffer& framebuffer, const RdramWindow& rdram);

// Copies of RDRAM regions taken while a frame is built; tags are indices of the framebuffer pair
// being built, so find(t) gives the newest copy taken at or before pair t.
class RamSnapshot {
public:
    struct Entry {
        std::uint32_t tag = 0;
        std::uint32_t address = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    // Copies the window's bytes of [address, address + length) in the console's byte order;
    // bytes outside the window are stored as zero.
    void append(std::uint32_t tag, std::uint32_t address, const RdramWindow& rdram, std::uint32_t length);
    const Entry* find(std::uint32_t tag, std::uint32_t address) const;
    const std::uint8_t* data(const Entry& entry) const { return bytes.data() + entry.offset; }
    void clear() {
        bytesUsed = 0;
        entries.clear();
    }
    std::uint32_t used() const { return bytesUsed; }

private:
    std::uint32_t bytesUsed = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<Entry> entries;
};

class FramebufferManager {
public:
    Framebuffer& getOrCreate(std::uint32_t address, std::uint8_t siz, std::uint32_t width, std::uint32_t height);
    Framebuffer* findFramebuffer(std::uint32_t address);
    Framebuffer* findMostRecentOverlapping(std::uint32_t start, std::uint32_t end);
    void markOverlapping(const Framebuffer& framebuffer, std::uint32_t start, std::uint32_t end);
    std::uint64_t nextTag() { return ++useCounter; }
    std::uint64_t currentFrameTag() const { return frameCounter; }
    // Empties the reinterpretation cache and counts a frame (the owner releases its temporary
    // textures with it).
    void resetFrame() {
        reinterpretCache.clear();
        ++frameCounter;
    }
    // Erases the records at those addresses (absent ones are ignored) with their GPU transfers.
    void removeFramebuffers(const std::vector<std::uint32_t>& addresses);
    // Erases every record with its GPU transfers.
    void removeAllFramebuffers() { framebuffers.clear(); }
    void resetTrackedRegions();

    // CPU changes of framebuffer RAM: the digest of each framebuffer's tracked region.
    void checkRegionChanges(const RdramWindow& rdram);
    void collectChangedRegions(const RdramWindow& rdram, std::vector<Framebuffer*>& out, bool store);
    void snapshotRegions(RamSnapshot& snapshot, const RdramWindow& rdram, std::uint32_t tag);

    std::uint64_t getTextureId(std::uint32_t width, std::uint32_t height);
    // Records the TMEM words a framebuffer load occupies (and the same words 256 higher when
    // upperHalfToo); the new regions are listed in out when it is given.
    void addTileRegions(std::uint32_t address, std::uint32_t tmemWord, std::uint32_t wordCount, std::uint32_t wordMask,
                        bool upperHalfToo, bool active, std::vector<TileRegion*>* out);
    // Forgets the regions an ordinary load overwrites: words [start, start + count) wrapping at mask + 1.
    void releaseTileRegions(std::uint32_t start, std::uint32_t count, std::uint32_t mask);
    OverlappingTile findOverlappingTile(std::uint32_t tmemStart, std::uint32_t tmemEnd, std::uint32_t lineWidth,
                                        std::uint8_t siz, std::uint8_t fmt, bool checkOverlap,
                                        std::uint8_t palette) const;
    void resetTileRegions();

    std::unordered_map<std::uint32_t, Framebuffer> framebuffers;
    std::unordered_map<std::uint64_t, FramebufferTexture> textures;
    std::unordered_map<std::uint64_t, std::uint64_t> reinterpretCache;
    std::list<TileRegion> tileRegions;  // newest first; stable addresses for the loads' references
    std::uint64_t frameCounter = 0;
    std::uint64_t useCounter = 0;
};

}  // namespace Opal
