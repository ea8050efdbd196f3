#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "opal/quarter_pixel_rect.hpp"
#include "rhi/render_interface.hpp"

// The record side of the frame renderer's framebuffer manager: the records of the framebuffers
// the display lists drew into, overlap and use tracking, the tracking of CPU changes to their RAM,
// the framebuffer textures that copies of framebuffer regions become, and the TMEM regions loaded
// from framebuffers. It is compiled into the display-list interpreter, whose graphics state owns a
// manager; the GPU side (RAM transfers, the recording of operations) is the frame renderer's
// (opal/framebuffer.hpp, opal/framebuffer_operations.hpp) and reaches the records through the
// members below. The manager holds no lock: each instance is used by the thread of its owner (the
// graphics state's on the Gfx Thread, the shared one on the workload and present threads).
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

std::uint64_t hashKey32(const FramebufferTile& tile);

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
FramebufferOperation makeFramebufferCopyOperation(std::uint64_t textureId, const FramebufferTile& tile);
FramebufferOperation makeFramebufferReinterpretOperation(std::uint64_t srcTextureId, std::uint8_t srcSiz,
                                                         std::uint8_t srcFmt, std::uint64_t dstTextureId,
                                                         std::uint8_t dstSiz, std::uint8_t dstFmt, bool ulScaleS,
                                                         bool ulScaleT, std::array<std::int32_t, 2> texelShift,
                                                         std::array<std::int32_t, 2> texelMask,
                                                         std::uint64_t tlutHash, std::uint32_t tlutFormat);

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
    void accumulateDitherCounts(const std::array<std::uint32_t, 4>& counts);
    std::uint32_t dominantDitherPattern() const;
    // Whether [start, end) is a rectangle of this framebuffer; fills tile when it is.
    bool rangeOfAddress(std::uint32_t start, std::uint32_t end, std::uint32_t tileWidth, std::uint32_t tileHeight,
                        FramebufferTile& tile) const;
};

// The digest (XXH3-64) of a framebuffer's tracked RAM as it lies in the window (clamped to it).
std::uint64_t trackedDigest(const Framebuffer& framebuffer, const RdramWindow& rdram);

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
