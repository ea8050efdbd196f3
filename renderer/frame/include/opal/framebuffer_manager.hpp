#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

// The CPU side of the frame renderer's framebuffer manager: the records of the framebuffers the
// display lists drew into, overlap and use tracking, the framebuffer textures that copies of
// framebuffer regions become, and the TMEM regions loaded from framebuffers. The manager holds no
// lock: each instance is used by the thread of its owner (the graphics state's on the Gfx Thread).
namespace Opal {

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

std::uint64_t hashKey32(const FramebufferTile& tile);

// What the frame renderer does to a framebuffer around a pair's draws: kind 1 draws RAM changes
// (a temporary texture), 2 copies a framebuffer region into a framebuffer texture, 3 reinterprets
// a framebuffer texture.
struct FramebufferOperation {
    std::uint32_t kind = 0;
    std::uint32_t address = 0;
    std::uint64_t textureId = 0;
    FramebufferTile tile;
};
FramebufferOperation makeFramebufferCopyOperation(std::uint64_t textureId, const FramebufferTile& tile);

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
    std::array<std::uint32_t, 4> ditherPatternCounts{};
    std::unordered_map<std::uint64_t, std::uint64_t> tileCopies;  // tile key hash -> texture id
    std::uint64_t tileCopiesFrame = 0;
    std::uint64_t tileCopiesTag = 0;
    bool widthChanged = false;
    bool sizChanged = false;
    bool overlapped = false;
    bool usedAsDepth = false;

    std::uint32_t rowBytes() const { return (width << siz) >> 1; }
    void clearChangeFlags() { widthChanged = sizChanged = overlapped = false; }
    void accumulateDitherCounts(const std::array<std::uint32_t, 4>& counts);
    std::uint32_t dominantDitherPattern() const;
    // Whether [start, end) is a rectangle of this framebuffer; fills tile when it is.
    bool rangeOfAddress(std::uint32_t start, std::uint32_t end, std::uint32_t tileWidth, std::uint32_t tileHeight,
                        FramebufferTile& tile) const;
};

// A framebuffer texture as the display-list side knows it: its id, size and the frame it was
// handed out in (the GPU texture itself belongs to the frame renderer's recording side).
struct FramebufferTexture {
    std::uint64_t id = 0;
    std::uint32_t allocatedWidth = 0;
    std::uint32_t allocatedHeight = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t frameTag = 0;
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

class FramebufferManager {
public:
    Framebuffer& getOrCreate(std::uint32_t address, std::uint8_t siz, std::uint32_t width, std::uint32_t height);
    Framebuffer* findFramebuffer(std::uint32_t address);
    Framebuffer* findMostRecentOverlapping(std::uint32_t start, std::uint32_t end);
    void markOverlapping(const Framebuffer& framebuffer, std::uint32_t start, std::uint32_t end);
    std::uint64_t nextTag() { return ++useCounter; }
    std::uint64_t currentFrameTag() const { return frameCounter; }
    void resetFrame() { ++frameCounter; }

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
    std::list<TileRegion> tileRegions;  // newest first; stable addresses for the loads' references
    std::uint64_t frameCounter = 0;
    std::uint64_t useCounter = 0;
};

}  // namespace Opal
